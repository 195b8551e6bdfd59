#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

namespace kvr {

// Height of a text in systemFont(fontSize) wrapped at word boundaries within
// width, with no limit. WrappedLabel draws with the same font and flags, so a
// row measured with it never cuts its text.
int heightForString(const QString& text, qreal fontSize, int width);

// A multi-line plain text drawn top-left, wrapped as heightForString measures.
class WrappedLabel : public QWidget {
    Q_OBJECT
public:
    WrappedLabel(QWidget* parent, qreal fontSize, const QColor& color);
    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

} // namespace kvr
