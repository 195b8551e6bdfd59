// What a widget shows as drawn: whether a label's text fits its own
// rectangle, whether that rectangle lies inside its parent, thin lines at
// twice the scale.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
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

// The widget drawn at twice the scale on black, so a half-point line is one whole pixel.
inline QImage drawnTwice(QWidget* w) {
    QImage image(w->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    QPainter painter(&image);
    w->render(&painter);
    return image;
}

// Whether w's frame lies wholly inside its parent.
inline bool insideParent(const QWidget* w) {
    return w->parentWidget() && w->parentWidget()->rect().contains(w->geometry());
}

} // namespace kvr::test
