#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPixmap>

namespace kvr {

// The system's colours, (r, g, b) out of 255.
namespace Colors {
inline QColor green() {
    return QColor(30, 170, 55);
}
inline QColor background() {
    return QColor(244, 244, 244);
}
inline QColor separator() {
    return QColor(232, 232, 232);
}
inline QColor secondaryText() {
    return QColor(153, 153, 153);
}
inline QColor primaryText() {
    return QColor(51, 51, 51);
}
inline QColor orange() {
    return QColor(255, 127, 0);
}
} // namespace Colors

QFont systemFont(qreal pointSize, bool bold = false);

// A plain view with an opaque background.
QWidget* makeView(QWidget* parent, const QRect& frame, const QColor& background);

// Labels never interpret their text: server texts are shown as they are,
// on one line unless word wrap is turned on, where a line break (\n, \r,
// U+2028, U+2029) shows as a space rather than a second line over the next row.
QLabel* makeLabel(QWidget* parent, const QRect& frame, const QString& text, qreal fontSize, const QColor& color,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
void setTextColor(QWidget* w, const QColor& c);
// The text as one line: every line or paragraph break a space.
QString oneLineText(const QString& text);
void setBackgroundColor(QWidget* w, const QColor& c);

// A text that may not fit ends in "…" (or loses its middle): the label shows
// it elided to its width, again after each resize of a label from makeLabel;
// the whole text stays readable through wholeText().
void setElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode = Qt::ElideRight);
// The same for a wrapping label: at most maxLines lines at its width, the
// last ending in "…" when more would follow.
void setElidedLines(QLabel* label, const QString& text, int maxLines);
// What was given to setElidedText or setElidedLines, else the label's text.
QString wholeText(const QLabel* label);

// Money and counts never lose a digit. The label takes `frame` when its text
// fits; a longer text widens it away from its alignment (to the left when it
// is right-aligned, else to the right) as far as the edge `growTo`, an x in
// the parent; beyond that its font shrinks until the text fits. Call after
// each change of text or frame.
void fitWholeText(QLabel* label, const QRect& frame, int growTo);

// A button drawn like the phone's: an optional filled, rounded background, an
// image inside insets and a centred title. Disabled buttons turn grey.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    void setTitle(const QString& t);
    QString title() const { return text(); }
    void setTitleColor(const QColor& c);
    void setTitleFont(const QFont& f);
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return m_background; }
    void setCornerRadius(qreal r);
    void setImage(const QPixmap& p);
    void setImageName(const QString& name);
    QString imageName() const { return m_imageName; }
    void setImageInsets(const QMargins& m);
    // A line around the button, inside its frame, following its corners.
    void setBorder(qreal width, const QColor& color);
    qreal borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    // Where the title sits (centred by default), kept `inset` points from the
    // edge it is aligned to.
    void setTitleAlignment(Qt::Alignment alignment, int inset = 0);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    // The colour a disabled button turns to.
    static QColor disabledColor() { return QColor(232, 232, 232); }
    // The background as shown now, after the disabled rule.
    QColor shownBackground() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_background = Qt::transparent;
    QColor m_titleColor = Qt::white;
    qreal m_radius = 0;
    QPixmap m_image;
    QString m_imageName;
    QMargins m_insets;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
    Qt::Alignment m_titleAlignment = Qt::AlignCenter;
    int m_titleInset = 0;
};

// An on/off switch drawn like the phone's (51 × 31): a checkable button whose
// toggled() reports every change of its value.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(51, 31); }

protected:
    void paintEvent(QPaintEvent*) override;
};

enum class KeyboardType { Default, Ascii, NumberPad };
// When a field offers its clear button (only ever while it holds text).
enum class ClearButtonMode { Never, WhileEditing, Always };

// A one-line text field with the phone's options.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    void setPlaceholder(const QString& p, const QColor& color = QColor(199, 199, 205));
    void setSecureTextEntry(bool secure);
    void setKeyboardType(KeyboardType t);
    void setClearButtonMode(ClearButtonMode mode);
    ClearButtonMode clearButtonMode() const { return m_clearMode; }
    // A field that does not accept touches shows its text but cannot be edited.
    void setUserInteractionEnabled(bool on);
    void resignFirstResponder();

Q_SIGNALS:
    void returnPressed2();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    ClearButtonMode m_clearMode = ClearButtonMode::Never;
};

enum class ContentMode { ScaleToFill, AspectFit, AspectFill };

// An image view with an optional highlighted image (shown while highlighted).
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setImage(const QPixmap& p);
    void setImageName(const QString& name);
    QString imageName() const { return m_name; }
    QPixmap image() const { return m_image; }
    void setHighlightedImage(const QPixmap& p);
    void setHighlightedImageName(const QString& name);
    void setHighlighted(bool h);
    bool isHighlighted() const { return m_highlighted; }
    void setContentMode(ContentMode m);
    // Rounds the picture's corners (the view's own frame).
    void setCornerRadius(qreal r);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QPixmap m_image, m_highlightedImage;
    QString m_name, m_highlightedName;
    bool m_highlighted = false;
    ContentMode m_mode = ContentMode::ScaleToFill;
    qreal m_radius = 0;
};

} // namespace kvr
