#include "platform/Widgets.h"

#include "platform/Images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

namespace kvr {

QFont systemFont(qreal pointSize, bool bold) {
    QFont f;
    // One point is one logical pixel in this window.
    f.setPixelSize(qRound(pointSize));
    f.setBold(bold);
    return f;
}

void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void setBackgroundColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(c.alpha() > 0);
}

QWidget* makeView(QWidget* parent, const QRect& frame, const QColor& background) {
    auto* v = new QWidget(parent);
    v->setGeometry(frame);
    setBackgroundColor(v, background);
    return v;
}

namespace {

bool isBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
        || c == QChar(0x85) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// QLabel has no hook on setText, so the text is made one line where it is drawn.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override {
        const QString shown = text();
        if (wordWrap() || std::none_of(shown.begin(), shown.end(), isBreak)) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        drawFrame(&p);
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), oneLineText(shown), foregroundRole());
    }
};

} // namespace

QString oneLineText(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (isBreak(c))
            c = QLatin1Char(' ');
    return line;
}

QLabel* makeLabel(QWidget* parent, const QRect& frame, const QString& text, qreal fontSize,
                  const QColor& color, Qt::Alignment align) {
    auto* l = new OneLineLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setGeometry(frame);
    l->setFont(systemFont(fontSize));
    l->setAlignment(align);
    setTextColor(l, color);
    return l;
}

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(systemFont(15));
}

void Button::setTitle(const QString& t) {
    setText(t);
    update();
}

void Button::setTitleColor(const QColor& c) {
    // Rows set their state again every second; only a change is drawn.
    if (c == m_titleColor)
        return;
    m_titleColor = c;
    update();
}

void Button::setTitleFont(const QFont& f) {
    setFont(f);
}

void Button::setBackgroundColor(const QColor& c) {
    m_background = c;
    update();
}

void Button::setCornerRadius(qreal r) {
    m_radius = r;
    update();
}

void Button::setImage(const QPixmap& p) {
    m_image = p;
    update();
}

void Button::setImageName(const QString& name) {
    m_imageName = name;
    setImage(Images::named(name));
}

void Button::setImageInsets(const QMargins& m) {
    m_insets = m;
    update();
}

QColor Button::shownBackground() const {
    if (!isEnabled() && m_background.alpha() > 0)
        return disabledColor();
    return m_background;
}

QSize Button::sizeHint() const {
    const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(std::max(44, t.width() + 16), std::max(30, t.height() + 8));
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bg = shownBackground();
    if (bg.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, bg);
    }
    if (!m_image.isNull()) {
        const QRect r = rect().marginsRemoved(m_insets);
        QSize s = m_image.deviceIndependentSize().toSize().scaled(r.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(r.center() - QPoint(s.width() / 2, s.height() / 2), s), m_image);
    }
    if (!text().isEmpty()) {
        QColor c = m_titleColor;
        if (isDown())
            c.setAlpha(128);
        p.setPen(c);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        resignFirstResponder();
        Q_EMIT returnPressed2();
    });
}

void TextField::setPlaceholder(const QString& p, const QColor& color) {
    setPlaceholderText(p);
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, color);
    setPalette(pal);
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setKeyboardType(KeyboardType t) {
    switch (t) {
    case KeyboardType::NumberPad:
        setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case KeyboardType::Ascii:
        setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
        break;
    default:
        setInputMethodHints(Qt::ImhNone);
    }
}

void TextField::setClearButtonMode(ClearButtonMode mode) {
    m_clearMode = mode;
    setClearButtonEnabled(mode == ClearButtonMode::Always || (mode == ClearButtonMode::WhileEditing && hasFocus()));
}

void TextField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (m_clearMode == ClearButtonMode::WhileEditing)
        setClearButtonEnabled(true);
}

void TextField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (m_clearMode == ClearButtonMode::WhileEditing)
        setClearButtonEnabled(false);
}

void TextField::setUserInteractionEnabled(bool on) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    setReadOnly(!on);
}

void TextField::resignFirstResponder() {
    if (hasFocus())
        clearFocus();
}

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = track.height() / 2;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? Colors::green() : Colors::separator());
    } else {
        p.setPen(QPen(QColor(229, 229, 234), 1.5));
        p.setBrush(Qt::white);
    }
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(const QPixmap& p) {
    m_image = p;
    update();
}

void ImageView::setImageName(const QString& name) {
    m_name = name;
    setImage(Images::named(name));
}

void ImageView::setHighlightedImage(const QPixmap& p) {
    m_highlightedImage = p;
    update();
}

void ImageView::setHighlightedImageName(const QString& name) {
    m_highlightedName = name;
    setHighlightedImage(Images::named(name));
}

void ImageView::setHighlighted(bool h) {
    m_highlighted = h;
    update();
}

void ImageView::setContentMode(ContentMode m) {
    m_mode = m;
    update();
}

void ImageView::setCornerRadius(qreal r) {
    m_radius = r;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    const QPixmap& img = (m_highlighted && !m_highlightedImage.isNull()) ? m_highlightedImage : m_image;
    if (img.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (m_mode == ContentMode::ScaleToFill) {
        p.drawPixmap(rect(), img);
        return;
    }
    QSize s = img.size().scaled(size(), m_mode == ContentMode::AspectFit ? Qt::KeepAspectRatio
                                                                         : Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRect(rect().center() - QPoint(s.width() / 2, s.height() / 2), s), img);
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(e);
}

} // namespace kvr
