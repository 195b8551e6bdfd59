// What a label shows as drawn: whether its text fits the label's own
// rectangle, and whether that rectangle lies inside its parent.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace kvr::test {

// Empty when the label's text fits its rectangle in its own font, else what does not fit.
inline QString unfit(const QLabel* label) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    const int room = label->contentsRect().width();
    if (needed <= room)
        return {};
    return QStringLiteral("\"%1\" needs %2 pt, has %3").arg(label->text()).arg(needed).arg(room);
}

// Whether w's frame lies wholly inside its parent.
inline bool insideParent(const QWidget* w) {
    return w->parentWidget() && w->parentWidget()->rect().contains(w->geometry());
}

}  // namespace kvr::test
