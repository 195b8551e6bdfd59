/*
 * Shortens long texts and lays a text out as centred lines that can be painted repeatedly.
 * setText() does the measuring and leaves a layout and a count of kept lines; lines() and draw()
 * go by that count, so before the first setText() they touch no layout.
 */
#include "platform/TextBlock.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace kvr {

QString boundedText(const QString& text) {
    if (text.size() <= kMaxShownChars)
        return text;
    qsizetype cut = kMaxShownChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}

TextBlock::TextBlock() = default;
TextBlock::~TextBlock() = default;

void TextBlock::setText(const QString& text, const QFont& font, int maxWidth, int maxHeight) {
    m_text = text;
    m_layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_lineCount = 0;
    qreal y = 0, width = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(maxWidth);
        if (m_lineCount > 0 && y + line.height() > maxHeight)
            break;
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
        ++m_lineCount;
    }
    m_layout->endLayout();
    // The widest line is known only now: in a width of 100, a line of 60 moves to x = 20.
    for (int i = 0; i < m_lineCount; ++i) {
        QTextLine line = m_layout->lineAt(i);
        line.setPosition(QPointF((width - line.naturalTextWidth()) / 2, line.position().y()));
    }
    m_size = QSize(int(std::ceil(width)), int(std::ceil(y)));
}

QStringList TextBlock::lines() const {
    QStringList out;
    for (int i = 0; i < m_lineCount; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        out << m_text.mid(line.textStart(), line.textLength());
    }
    return out;
}

void TextBlock::draw(QPainter* p, const QPoint& topLeft) const {
    for (int i = 0; i < m_lineCount; ++i)
        m_layout->lineAt(i).draw(p, topLeft);
}

} // namespace kvr
