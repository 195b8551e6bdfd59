/*
 * Lays tabs side by side and keeps an indicator picture over the selected one. A tap runs
 * clickButtonAtIndex, which first changes the selection and then emits the signal, so listeners
 * already read the new selectedIndex(). The indicator is made at the first selection; later ones
 * glide it across and change its picture on arrival.
 */
#include "map/SlideMenuPrice.h"

#include "platform/Animations.h"
#include "platform/Images.h"
#include "platform/Widgets.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPropertyAnimation>

namespace kvr {

namespace {

// Paints its picture in the strip and its title in the band below. Setting the selected flag
// doesn't repaint, so whoever changes it must call update() too.
class TabButton : public QAbstractButton {
public:
    TabButton(const SlideMenuItem& item, int stripHeight, QWidget* parent)
        : QAbstractButton(parent), m_item(item), m_stripHeight(stripHeight) {
        setText(item.title);
        setCheckable(false);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(systemFont(12));
    }
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), m_stripHeight), Qt::white);
        // A tab without a selected picture keeps its normal one, and then only the title's colour
        // marks it.
        const QString name =
            selected && !m_item.selectedBackground.isEmpty() ? m_item.selectedBackground : m_item.normalBackground;
        if (!name.isEmpty()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRect(0, 0, width(), m_stripHeight), Images::named(name));
        }
        p.setFont(font());
        p.setPen(selected ? Colors::green() : QColor(151, 151, 151));
        p.drawText(QRect(0, m_stripHeight, width(), SlideMenuPrice::TitleBand), Qt::AlignCenter, text());
    }

private:
    SlideMenuItem m_item;
    int m_stripHeight;
};

} // namespace

SlideMenuPrice::SlideMenuPrice(const QList<SlideMenuItem>& items, int stripHeight, const QString& indicatorPattern,
                               QWidget* parent)
    : QWidget(parent), m_stripHeight(stripHeight), m_indicatorPattern(indicatorPattern) {
    // Left edge of the next tab: widths of 80 and 100 put the tabs at 0 and 80 and make the widget
    // 180 wide.
    int x = 0;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new TabButton(items[i], stripHeight, this);
        b->setObjectName(QStringLiteral("menuItem%1").arg(i));
        b->setGeometry(x, 0, items[i].width, stripHeight + TitleBand);
        // The index is captured by value, since the loop variable is gone by the time of a tap.
        connect(b, &QAbstractButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons.append(b);
        x += items[i].width;
    }
    resize(x, stripHeight + TitleBand);
}

void SlideMenuPrice::clickButtonAtIndex(int index) {
    if (index < 0 || index >= count())
        return;
    changeButtonStateAtIndex(index);
    Q_EMIT didSlideMenuClickedButtonAtIndex(index);
}

void SlideMenuPrice::changeButtonStateAtIndex(int index) {
    if (index < 0 || index >= count())
        return;
    m_selected = index;
    for (int i = 0; i < count(); ++i) {
        // The cast holds because the constructor puts nothing but TabButton objects in this list.
        static_cast<TabButton*>(m_buttons[i])->selected = i == index;
        m_buttons[i]->update();
    }
    if (m_indicatorPattern.isEmpty())
        return;
    const QRect target(m_buttons[index]->x(), 0, m_buttons[index]->width(), m_stripHeight);
    // Pictures count from 1 and tabs from 0, so tab 0 takes picture 1.
    const QString picture = m_indicatorPattern.arg(index + 1);
    if (!m_indicator) {
        m_indicator = new ImageView(this);
        m_indicator->setObjectName(QStringLiteral("indicatorImageView"));
        // Taps go through to the tab beneath.
        m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The first selection has no earlier place to glide from, so the indicator appears on the
        // tab at once.
        m_indicator->setGeometry(target);
        m_indicator->setImageName(picture);
        m_indicator->show();
        return;
    }
    m_indicator->raise();
    // A glide still under way is stopped, or two animations would pull at the same geometry.
    // Stopped early it doesn't emit finished, so the picture of the tab passed over isn't set.
    if (m_move)
        m_move->stop();
    if (!Animations::enabled()) {
        m_indicator->setGeometry(target);
        m_indicator->setImageName(picture);
        return;
    }
    // No start value is given, so the glide begins wherever the indicator is now, even halfway
    // between two tabs.
    auto* anim = new QPropertyAnimation(m_indicator, "geometry", this);
    anim->setDuration(IndicatorMs);
    anim->setEndValue(target);
    QPointer<ImageView> indicator = m_indicator;
    connect(anim, &QPropertyAnimation::finished, this, [indicator, picture] {
        if (indicator)
            indicator->setImageName(picture);
    });
    // The animation deletes itself when it stops, and the QPointer then turns null, so the test
    // above never meets a dangling pointer.
    m_move = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kvr
