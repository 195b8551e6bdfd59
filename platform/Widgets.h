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
inline QColor green() { return QColor(30, 170, 55); }
inline QColor background() { return QColor(244, 244, 244); }
inline QColor separator() { return QColor(232, 232, 232); }
inline QColor secondaryText() { return QColor(153, 153, 153); }
inline QColor primaryText() { return QColor(51, 51, 51); }
inline QColor orange() { return QColor(255, 127, 0); }
} // namespace Colors

QFont systemFont(qreal pointSize, bool bold = false);

// A plain view with an opaque background.
QWidget* makeView(QWidget* parent, const QRect& frame, const QColor& background);

// Labels never interpret their text: server texts are shown as they are,
// on one line unless word wrap is turned on, where a line break (\n, \r,
// U+2028, U+2029) shows as a space rather than a second line over the next row.
QLabel* makeLabel(QWidget* parent, const QRect& frame, const QString& text, qreal fontSize,
                  const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
void setTextColor(QWidget* w, const QColor& c);
// The text as one line: every line or paragraph break a space.
QString oneLineText(const QString& text);
void setBackgroundColor(QWidget* w, const QColor& c);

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
