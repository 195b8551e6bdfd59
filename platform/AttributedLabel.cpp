/*
 * Draws one line of text in which stretches can have a font and colour of their own, and shrinks
 * it when the widget is too narrow. Measuring and painting run the same layout routine over the
 * stored text and ranges, so the size hint and the drawn line agree. The layout is rebuilt on each
 * call; the setters just store state and ask for a repaint or a new size.
 */
#include "platform/AttributedLabel.h"

#include <QPainter>
#include <QTextLayout>

namespace kvr {

namespace {

// Lays the text out on one line with each range's format.
void layOut(QTextLayout& layout, const QString& text, const QFont& font, const QList<AttributedLabel::Range>& ranges) {
    layout.setText(text);
    layout.setFont(font);
    QList<QTextLayout::FormatRange> formats;
    for (const AttributedLabel::Range& r : ranges) {
        QTextLayout::FormatRange f;
        f.start = r.start;
        f.length = r.length;
        f.format.setFont(r.font);
        f.format.setForeground(r.color);
        formats.append(f);
    }
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
}

} // namespace

AttributedLabel::AttributedLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The ranges go because their offsets count into the old text, so set the text first and add
// ranges afterwards.
void AttributedLabel::setText(const QString& text) {
    m_text = text;
    m_ranges.clear();
    updateGeometry();
    update();
}

void AttributedLabel::setTextColor(const QColor& c) {
    m_color = c;
    update();
}

void AttributedLabel::setAlignment(Qt::Alignment a) {
    m_align = a;
    update();
}

// Both ends are clamped to the text and an empty result is not stored: in 5 characters, start -2
// with length 4 keeps characters 0 and 1, and start 3 with length 10 keeps 3 and 4.
void AttributedLabel::addRange(int start, int length, const QFont& font, const QColor& color) {
    const int from = std::clamp(start, 0, int(m_text.size()));
    const int to = std::clamp(start + std::max(0, length), from, int(m_text.size()));
    if (to > from)
        m_ranges.append({from, to - from, font, color});
    updateGeometry();
    update();
}

// Does not stop at the first hit, so the range added last wins.
QFont AttributedLabel::fontAt(int i) const {
    QFont f = font();
    for (const Range& r : m_ranges)
        if (i >= r.start && i < r.start + r.length)
            f = r.font;
    return f;
}

QColor AttributedLabel::colorAt(int i) const {
    QColor c = m_color;
    for (const Range& r : m_ranges)
        if (i >= r.start && i < r.start + r.length)
            c = r.color;
    return c;
}

QSize AttributedLabel::sizeHint() const {
    QTextLayout layout;
    layOut(layout, m_text, font(), m_ranges);
    const QTextLine line = layout.lineAt(0);
    // Rounded up, so a widget of exactly this width still draws at scale 1.
    return line.isValid() ? QSize(qCeil(line.naturalTextWidth()), qCeil(line.height())) : QSize();
}

qreal AttributedLabel::drawnScale() const {
    const int natural = sizeHint().width();
    return natural > width() && natural > 0 ? qreal(width()) / natural : 1.0;
}

void AttributedLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    layOut(layout, m_text, font(), m_ranges);
    const QTextLine line = layout.lineAt(0);
    if (!line.isValid())
        return;
    const qreal scale = drawnScale();
    // The painter is scaled below, so alignment works in unscaled units: text 200 wide in a widget
    // of 150 gives scale 0.75 and w = 200.
    const qreal w = width() / scale, h = height() / scale;
    QPointF at(0, 0);
    if (m_align & Qt::AlignHCenter)
        at.setX((w - line.naturalTextWidth()) / 2);
    else if (m_align & Qt::AlignRight)
        at.setX(w - line.naturalTextWidth());
    if (m_align & Qt::AlignVCenter)
        at.setY((h - line.height()) / 2);
    else if (m_align & Qt::AlignBottom)
        at.setY(h - line.height());
    QPainter p(this);
    p.scale(scale, scale);
    p.setPen(m_color);
    layout.draw(&p, at);
}

void AttributedLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(e);
}

} // namespace kvr
