/*
 * Builds and paints the basic controls of the screens: labels, buttons, text fields, switches and
 * images. Labels carry the most logic: the whole text, elide mode, line limit and base font size
 * are kept as dynamic properties, and the shown text or font is worked out from them. Labels from
 * makeLabel also elide again when resized, as long as their text is still the one the eliding
 * produced. Buttons and image views mostly store what their setters get and ask for a repaint, and
 * paintEvent then decides what shows from that state.
 */
#include "platform/Widgets.h"

#include "platform/Images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace kvr {

QFont systemFont(qreal pointSize, bool bold) {
    QFont f;
    // One point is one logical pixel in this window.
    f.setPixelSize(qRound(pointSize));
    f.setBold(bold);
    return f;
}

// Widget classes read different palette roles: labels WindowText, line edits Text, buttons
// ButtonText. Setting all three lets one call serve them all, and as no colour group is named, a
// disabled widget keeps the colour too.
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
    // With a fully transparent colour the fill is switched off and the parent shows through.
    w->setAutoFillBackground(c.alpha() > 0);
}

QWidget* makeView(QWidget* parent, const QRect& frame, const QColor& background) {
    auto* v = new QWidget(parent);
    v->setGeometry(frame);
    setBackgroundColor(v, background);
    return v;
}

namespace {

// Covers the Unicode breaks as well as the ASCII ones. It judges single characters, so "\r\n"
// counts as two breaks unless the caller joins the pair first.
bool isBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
           || c == QChar(0x85) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// An invalid value here means that the label's text was not elided, or was replaced since.
const char* const WholeTextKey = "kvrWholeText";
const char* const ElideModeKey = "kvrElideMode";
const char* const BaseFontKey = "kvrBaseFontSize";
// Unset or 0 means a single line.
const char* const MaxLinesKey = "kvrMaxLines";

// The text wrapped as a label wraps it (at words, else anywhere), cut to
// maxLines lines joined by '\n', the last elided when text remains.
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines) {
    // Blank lines before or after the text would only take the lines it has.
    QString forced = text.trimmed();
    // Joined first, or the loop below would make two separators of the pair and so a blank line.
    forced.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    // QTextLayout breaks at LineSeparator, not at '\n'.
    for (QChar& c : forced)
        if (isBreak(c))
            c = QChar::LineSeparator;
    QTextLayout layout(forced, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2 the first line is stored as wrapped, the size is then 1, and the second
        // line takes the rest; with maxLines 1 the first line already does.
        if (lines.size() == maxLines - 1) {
            // The last line shown takes everything left, elided to the width.
            const bool more = line.textStart() + line.textLength() < forced.size();
            QString rest = forced.mid(line.textStart());
            const QFontMetrics fm(font);
            QString last =
                fm.elidedText(QString(rest).replace(QChar::LineSeparator, QLatin1Char(' ')), Qt::ElideRight, width);
            // Take maxLines 1 and a wide label for "ab", a break, "cd". Joined by a blank they fit
            // as "ab cd" without an ellipsis, so head becomes "ab" and the label shows "ab…".
            if (more && !last.endsWith(QChar(0x2026))) {
                // The line fits, but a break in the text cut off what follows.
                QString head = rest.section(QChar::LineSeparator, 0, 0);
                // Ends at the latest with an empty head, which leaves the ellipsis alone.
                while (!head.isEmpty() && fm.horizontalAdvance(head + QChar(0x2026)) > width)
                    head.chop(1);
                last = head + QChar(0x2026);
            }
            lines << last;
            break;
        }
        // The separator that ends a line belongs to its text; it is dropped because join() adds
        // the break again.
        lines << forced.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

// Measures with the label's present font and width, so both should be set before the text; a later
// font change does not elide again. With a line limit the mode is not used, and the end of the
// last line is what gets cut.
QString elided(const QLabel* label, const QString& text, Qt::TextElideMode mode) {
    const int lines = label->property(MaxLinesKey).toInt();
    if (lines > 0)
        return elidedLines(text, label->font(), label->contentsRect().width() - 1,
                           lines); // a pixel to spare for the label's own wrap
    return label->fontMetrics().elidedText(oneLineText(text), mode, label->contentsRect().width());
}

// QLabel has no hook on setText, so the text is made one line where it is drawn.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    // What setElidedText showed last.
    QString m_lastElided;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Elided again from the whole text, unless a plain setText replaced it since.
        const QVariant whole = property(WholeTextKey);
        if (!whole.isValid())
            return;
        const auto mode = Qt::TextElideMode(property(ElideModeKey).toInt());
        // Someone called setText directly. The stored text is dropped, or a later resize would
        // bring the old one back.
        if (text() != m_lastElided) {
            setProperty(WholeTextKey, QVariant());
            return;
        }
        // Must stay equal to the label's text, since the test above tells by it whether the text
        // is still ours.
        m_lastElided = elided(this, whole.toString(), mode);
        setText(m_lastElided);
    }

    void paintEvent(QPaintEvent* e) override {
        const QString shown = text();
        // Wrapping labels keep their breaks, which the lines made by elidedLines() depend on.
        if (wordWrap() || std::none_of(shown.begin(), shown.end(), isBreak)) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        // QLabel::paintEvent is skipped on this path, so the frame has to be drawn here.
        drawFrame(&p);
        // Only the drawing is on one line; text() still returns the breaks.
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), oneLineText(shown), foregroundRole());
    }
};

} // namespace

// Replaces one for one, so the length stays the same and "\r\n" becomes two blanks.
QString oneLineText(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (isBreak(c))
            c = QLatin1Char(' ');
    return line;
}

// The limit is set first because setElidedText() reads it through elided(). It stays on the label,
// so later setElidedText() calls wrap to it as well. Word wrap is not switched on here; without it
// a label from makeLabel paints the lines as one.
void setElidedLines(QLabel* label, const QString& text, int maxLines) {
    label->setProperty(MaxLinesKey, maxLines);
    setElidedText(label, text);
}

void setElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode) {
    label->setProperty(WholeTextKey, text);
    label->setProperty(ElideModeKey, int(mode));
    const QString shown = elided(label, text, mode);
    // Other QLabels have no such field and no resize hook, so their text stays as elided now until
    // the next call.
    if (auto* own = dynamic_cast<OneLineLabel*>(label))
        own->m_lastElided = shown;
    label->setText(shown);
}

// Gives the text before eliding, but only while the label still shows the elided form; after a
// plain setText() the shown text is the whole one. For a label not from makeLabel there is nothing
// to compare, so the stored text wins whenever it is set.
QString wholeText(const QLabel* label) {
    const QVariant whole = label->property(WholeTextKey);
    if (whole.isValid()) {
        const auto* own = dynamic_cast<const OneLineLabel*>(label);
        if (!own || own->m_lastElided == label->text())
            return whole.toString();
    }
    return label->text();
}

// Widens the label towards growTo until its text fits on one line, and shrinks the font only when
// that room is not enough. Right-aligned labels grow to the left and keep their right edge, the
// others grow to the right.
void fitWholeText(QLabel* label, const QRect& frame, int growTo) {
    QVariant base = label->property(BaseFontKey);
    // The first call remembers the font size and later calls start from it. Otherwise a label that
    // shrank once would never get its size back. A size set by setFont() in between is replaced by
    // the remembered one.
    if (!base.isValid()) {
        // pixelSize() is -1 for a font whose size was set in points.
        base = label->font().pixelSize() > 0 ? label->font().pixelSize() : qRound(label->font().pointSizeF());
        label->setProperty(BaseFontKey, base);
    }
    QFont font = label->font();
    font.setPixelSize(base.toInt());
    const QString text = oneLineText(label->text());
    const QMargins margins = label->contentsMargins();
    // Counts what surrounds the text too: the contents margins, and margin() once for each side.
    const auto needed = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(text) + margins.left() + margins.right() + label->margin() * 2;
    };
    const bool leftwards = label->alignment() & Qt::AlignRight;
    // QRect::right() is left + width - 1, hence the + 1. For a frame at x 100 with width 50,
    // growTo 200 gives 200 - 100 = 100 pixels of room; leftwards, growTo 60 gives 150 - 60 = 90.
    const int room = leftwards ? frame.right() + 1 - std::min(growTo, frame.left())
                               : std::max(growTo, frame.right() + 1) - frame.left();
    // Never narrower than the frame. With 100 pixels of room, a text of 70 gets a width of 70,
    // while one of 120 gets 100 and a smaller font.
    const int width = std::clamp(needed(font), frame.width(), std::max(room, frame.width()));
    // The smallest size still reads; a text longer than even that is a fault upstream.
    while (needed(font) > width && font.pixelSize() > 6)
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
    label->setGeometry(leftwards ? frame.right() + 1 - width : frame.left(), frame.top(), width, frame.height());
}

QLabel* makeLabel(QWidget* parent, const QRect& frame, const QString& text, qreal fontSize, const QColor& color,
                  Qt::Alignment align) {
    auto* l = new OneLineLabel(parent);
    // QLabel would otherwise guess the format and could take a text with tags in it for markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setGeometry(frame);
    l->setFont(systemFont(fontSize));
    l->setAlignment(align);
    setTextColor(l, color);
    return l;
}

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    // Pressing the button does not give it the keyboard focus.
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

// Kept in a field instead of the palette, because paintEvent fills a rounded shape with it.
void Button::setBackgroundColor(const QColor& c) {
    m_background = c;
    update();
}

void Button::setBorder(qreal width, const QColor& color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

// The inset counts from the left or right edge, whichever the title is aligned to; a centred title
// ignores it.
void Button::setTitleAlignment(Qt::Alignment alignment, int inset) {
    // Without a vertical flag drawText would put the title at the top.
    m_titleAlignment = (alignment & Qt::AlignVertical_Mask) ? alignment : alignment | Qt::AlignVCenter;
    m_titleInset = inset;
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

// Only a button with a visible background takes the disabled colour, so a plain text button does
// not get a box when disabled.
QColor Button::shownBackground() const {
    if (!isEnabled() && m_background.alpha() > 0)
        return disabledColor();
    return m_background;
}

// Leaves 8 pixels on each side and 4 above and below, with a floor of 44 by 30: a title 20 wide
// gives 44, one 60 wide gives 76.
QSize Button::sizeHint() const {
    const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(std::max(44, t.width() + 16), std::max(30, t.height() + 8));
}

// Paints from back to front: background, border, image, then the title over them all.
void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bg = shownBackground();
    if (bg.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, bg);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // Drawn inside the frame, so a 0.5-pt line is not cut in half by it.
        const qreal half = m_borderWidth / 2;
        p.setPen(QPen(isEnabled() ? m_borderColor : disabledColor(), m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius, m_radius);
    }
    if (!m_image.isNull()) {
        const QRect r = rect().marginsRemoved(m_insets);
        // Fits the image into what the insets leave, growing or shrinking it but keeping its
        // proportions.
        QSize s = m_image.deviceIndependentSize().toSize().scaled(r.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(r.center() - QPoint(s.width() / 2, s.height() / 2), s), m_image);
    }
    if (!text().isEmpty()) {
        QColor c = m_titleColor;
        // While pressed, the title is drawn at about half opacity, whatever alpha its colour had.
        if (isDown())
            c.setAlpha(128);
        p.setPen(c);
        p.setFont(font());
        QRect titleRect = rect();
        // The right edge of a QRect is inclusive: with width 100 and inset 10 it is 89, which
        // leaves 10 pixels free.
        if (m_titleAlignment & Qt::AlignLeft)
            titleRect.setLeft(m_titleInset);
        else if (m_titleAlignment & Qt::AlignRight)
            titleRect.setRight(width() - 1 - m_titleInset);
        p.drawText(titleRect, int(m_titleAlignment), text());
    }
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus is given up before the signal, so a handler of returnPressed2 can move it to another
    // field and it stays there.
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

// The hints only steer an input method. No validator is set here, so NumberPad does not keep other
// characters out of text().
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

// For WhileEditing this settles the present state only; the two focus handlers below keep it up to
// date.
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

// Switching off takes all three: the mouse goes through to what lies beneath, the Tab key passes
// the field by, and read-only stops typing in a field that already has the focus.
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
    // QAbstractButton does the toggling and its signals; this class only draws the state.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the outline is not cut off at the widget's edge.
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
    // The knob keeps 2 pixels from the track all round. In a widget of 51 by 31 the track runs
    // from 0.5 to 50.5 and is 30 high, so the knob is 26 wide and starts at 2.5 when off and at
    // 22.5 when on.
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
    // Without a highlighted image, a highlighted view goes on showing the normal one.
    const QPixmap& img = (m_highlighted && !m_highlightedImage.isNull()) ? m_highlightedImage : m_image;
    if (img.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The clip follows the widget, not the picture: an AspectFit image that does not reach the
        // corners keeps its own square ones.
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (m_mode == ContentMode::ScaleToFill) {
        p.drawPixmap(rect(), img);
        return;
    }
    // An image of 200 by 100 in a view of 50 by 50 becomes 50 by 25 with AspectFit. Otherwise it
    // becomes 100 by 50, is centred, and loses 25 pixels on each side.
    QSize s = img.size().scaled(size(), m_mode == ContentMode::AspectFit ? Qt::KeepAspectRatio
                                                                         : Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRect(rect().center() - QPoint(s.width() / 2, s.height() / 2), s), img);
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
    // Letting go outside the view cancels the tap.
    if (rect().contains(e->position().toPoint()))
        Q_EMIT tapped();
    // The base class ignores the event, so the parent gets the release as well.
    QWidget::mouseReleaseEvent(e);
}

} // namespace kvr
