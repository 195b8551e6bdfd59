/*
 * Lays out a tappable row by hand from its current size. The constructor creates the title and
 * lines with empty rectangles, and resizeEvent() gives them their geometry. anchorRight(), which
 * showArrow() also uses, records a widget and places it at once; later resizes place it again from
 * the same record.
 */
#include "app/core/KVRRowButton.h"

#include <QResizeEvent>

namespace kvr {

KVRRowButton::KVRRowButton(QWidget* parent, const QString& title, int topLineInset)
    : Button(parent), m_topLineInset(topLineInset) {
    setBackgroundColor(Qt::white);
    m_title = makeLabel(this, QRect(), title, 16, Colors::primaryText());
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_topLine = makeView(this, QRect(), Colors::separator());
    m_bottomLine = makeView(this, QRect(), Colors::separator());
    for (QWidget* line : {m_topLine, m_bottomLine})
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KVRRowButton::showArrow() {
    auto* arrow = new ImageView(this);
    arrow->setObjectName(QStringLiteral("rowArrow"));
    arrow->setImageName(QStringLiteral("list_arrow"));
    arrow->resize(10, 15);
    anchorRight(arrow, 15);
}

void KVRRowButton::anchorRight(QWidget* w, int rightGap, int top) {
    w->setParent(this);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // setParent() hides a widget, so it has to be shown again.
    w->show();
    m_anchors.append({w, rightGap, top});
    place(m_anchors.last());
}

// In a row of 375 by 44, the 10 by 15 arrow with a gap of 15 lands at x = 375 - 15 - 10 = 350 and
// y = (44 - 15) / 2 = 14.
void KVRRowButton::place(const Anchor& a) {
    // The QPointer reads null once the widget was deleted elsewhere; its record stays in the list
    // and is skipped.
    if (!a.widget)
        return;
    const QSize s = a.widget->size();
    a.widget->move(width() - a.rightGap - s.width(), a.top >= 0 ? a.top : (height() - s.height()) / 2);
}

void KVRRowButton::resizeEvent(QResizeEvent* e) {
    Button::resizeEvent(e);
    const int w = width(), h = height();
    m_title->setGeometry(15, 0, w - 15, h);
    // Half a point drawn as one pixel row.
    m_topLine->setGeometry(m_topLineInset, 0, w - m_topLineInset, 1);
    m_bottomLine->setGeometry(0, h - 1, w, 1);
    for (const Anchor& a : m_anchors)
        place(a);
    m_topLine->raise();
    m_bottomLine->raise();
}

} // namespace kvr
