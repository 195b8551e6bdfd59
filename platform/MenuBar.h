#pragma once
#include <QList>
#include <QString>
#include <QWidget>

namespace kvr {

class Button;

struct MenuBarItem {
    QString title;
    int width = 0;
    // Drawn under the marked item's title; without one a green line is.
    QString pointerImage;
};

// A horizontal row of titles, one of them marked (green, underlined). A tap
// marks the item and reports its index; the host can also mark one itself.
class MenuBar : public QWidget {
    Q_OBJECT
public:
    explicit MenuBar(QWidget* parent = nullptr);

    void setItems(const QList<MenuBarItem>& items);
    int count() const { return int(m_items.size()); }
    int selectedIndex() const { return m_selected; }
    // Marks an item without reporting it.
    void setSelectedIndex(int index);
    // The area the marked item's underline takes.
    QRect underlineRect() const;

Q_SIGNALS:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override { restyle(); }

private:
    void restyle();
    QList<MenuBarItem> m_items;
    QList<Button*> m_buttons;
    int m_selected = 0;
};

} // namespace kvr
