#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QPropertyAnimation;

namespace kvr {

class ImageView;

struct SlideMenuItem {
    QString title;
    int width = 0;
    QString normalBackground;   // picture behind the tab
    QString selectedBackground; // while selected; the normal one when empty
};

// The fee calculator's tab strip: tabs side by side, each a picture with its
// title 30 points below the middle (so the widget is 30 points taller than
// the strip), the selected title green. An indicator picture lies over the
// selected tab and glides to the next one; once there it shows that tab's
// picture (indicatorPattern's %1 = index + 1). The tabs always fit the strip,
// so it never scrolls.
class SlideMenuPrice : public QWidget {
    Q_OBJECT
public:
    SlideMenuPrice(const QList<SlideMenuItem>& items, int stripHeight, const QString& indicatorPattern,
                   QWidget* parent = nullptr);

    // The titles' white band under the strip, clear of the indicator.
    static constexpr int TitleBand = 20;
    static constexpr int IndicatorMs = 350;

    int count() const { return int(m_buttons.size()); }
    int selectedIndex() const { return m_selected; }
    QAbstractButton* button(int index) const { return m_buttons.value(index); }
    // Null until a tab was first selected.
    ImageView* indicator() const { return m_indicator; }

    // As if the member had tapped that tab: it is selected and reported.
    void clickButtonAtIndex(int index);
    // Selects the tab and moves the indicator, without reporting it.
    void changeButtonStateAtIndex(int index);

Q_SIGNALS:
    void didSlideMenuClickedButtonAtIndex(int index);

private:
    QList<QAbstractButton*> m_buttons;
    int m_stripHeight;
    QString m_indicatorPattern;
    int m_selected = -1;
    ImageView* m_indicator = nullptr;
    QPointer<QPropertyAnimation> m_move;
};

} // namespace kvr
