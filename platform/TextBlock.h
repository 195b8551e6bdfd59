#pragma once
#include <QFont>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;
class QTextLayout;

namespace kvr {

// Toasts and alerts show server texts, which may be of any length: at most
// this many characters are shown, then "…".
constexpr int kMaxShownChars = 500;
QString boundedText(const QString& text);

// A text laid out once, for painting many times: lines centred, wrapped at
// word boundaries, a word longer than a line broken anywhere (never cut off
// at the sides), lines below maxHeight dropped (the first line always stays).
class TextBlock {
public:
    TextBlock();
    ~TextBlock();

    void setText(const QString& text, const QFont& font, int maxWidth, int maxHeight);
    QString text() const { return m_text; }
    // Width of the widest line and height of the kept lines, rounded up.
    QSize size() const { return m_size; }
    // The kept lines' texts, in order.
    QStringList lines() const;
    void draw(QPainter* p, const QPoint& topLeft) const;

private:
    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
    int m_lineCount = 0;
    QSize m_size;
};

} // namespace kvr
