/*
 * Measures and draws word-wrapped text with the same font and wrap flag, so that a height computed
 * beforehand matches what is painted later.
 */
#include "platform/WrappedLabel.h"

#include "platform/Widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <limits>

namespace kvr {

int heightForString(const QString& text, qreal fontSize, int width) {
    const QFontMetrics fm(systemFont(fontSize));
    // Half of the int range leaves the height practically unlimited without overflowing the
    // rectangle's arithmetic; a zero or negative width counts as 1.
    return fm.boundingRect(QRect(0, 0, std::max(1, width), std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, text)
        .height();
}

WrappedLabel::WrappedLabel(QWidget* parent, qreal fontSize, const QColor& color) : QWidget(parent) {
    setFont(systemFont(fontSize));
    setTextColor(this, color);
}

void WrappedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
}

} // namespace kvr
