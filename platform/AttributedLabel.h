#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

namespace kvr {

// A one-line label whose text carries ranges of their own font and colour
// (a large orange figure inside a sentence). Laid out with QTextLayout format
// ranges: the text is never read as markup.
class AttributedLabel : public QWidget {
    Q_OBJECT
public:
    struct Range {
        int start = 0;
        int length = 0;
        QFont font;
        QColor color;
    };

    explicit AttributedLabel(QWidget* parent = nullptr);

    // The text in the label's own font and colour; earlier ranges are dropped.
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextColor(const QColor& c);
    QColor textColor() const { return m_color; }
    void setAlignment(Qt::Alignment a);

    // A range of the text in its own font and colour; later ranges win where
    // they overlap. Parts outside the text are cut off.
    void addRange(int start, int length, const QFont& font, const QColor& color);
    const QList<Range>& ranges() const { return m_ranges; }

    // What the character at index i is drawn with.
    QFont fontAt(int i) const;
    QColor colorAt(int i) const;

    QSize sizeHint() const override;
    // The text is never cut: wider than the label, it is drawn smaller by
    // this factor (1 when it fits).
    qreal drawnScale() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_text;
    QColor m_color = Qt::black;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    QList<Range> m_ranges;
};

} // namespace kvr
