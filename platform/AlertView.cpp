/*
 * Builds an alert from its texts and buttons, spreads it over the parent window and reports which
 * button was pressed. show() creates the child widgets, enters the alert in a shared list and puts
 * it on top; paintEvent() then draws the backdrop, the box and the dividing lines from the
 * children's geometry. pressButton() ends the alert: it leaves the list, hides, tells its
 * listeners and is deleted later. Call show() once for an alert, as each call builds another box.
 */
#include "platform/AlertView.h"

#include "platform/Application.h"
#include "platform/TextBlock.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kvr {

namespace {
// Weak pointers, because an alert can also be destroyed along with its window, without passing
// through pressButton(). visibleAlerts() skips the entries that have become null.
QList<QPointer<AlertView>>& alerts() {
    static QList<QPointer<AlertView>> list;
    return list;
}

constexpr int kMinBoxWidth = 270;
constexpr int kMaxBoxWidth = 335; // 20 points clear of a 375-point window's sides
constexpr int kTextInset = 16;

// The message: still a plain-text label to whoever reads it, painted from a
// layout made once, which breaks a word too long for a line instead of
// letting the sides cut it.
class MessageLabel : public QLabel {
public:
    MessageLabel(QWidget* parent, const QString& text, int maxWidth, int maxHeight) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setFont(systemFont(13));
        setText(text);
        // Comes after setFont(), since the layout is measured with font().
        m_block.setText(text, font(), maxWidth, maxHeight);
    }
    QSize textSize() const { return m_block.size(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::black);
        p.setClipRect(rect());
        // Centres the text as a block when the title or the minimum width has made the box wider
        // than the message needs.
        m_block.draw(&p, QPoint((width() - m_block.size().width()) / 2, 0));
    }

private:
    TextBlock m_block;
};
} // namespace

// The key window of this moment becomes the parent, so the alert covers it and is destroyed with
// it.
AlertView::AlertView(const QString& title, const QString& message, const QStringList& buttons, Callback callback,
                     int tag)
    : QWidget(Application::shared()->keyWindow()), m_title(title), m_message(message), m_buttons(buttons),
      m_callback(std::move(callback)), m_tag(tag) {
    setObjectName(QStringLiteral("AlertView"));
    setAttribute(Qt::WA_DeleteOnClose);
}

AlertView* AlertView::showMessage(const QString& message, Callback callback) {
    auto* a = new AlertView(QStringLiteral("提示"), message, {QStringLiteral("确定")}, std::move(callback));
    a->show();
    return a;
}

void AlertView::build() {
    QWidget* win = parentWidget();
    // Done first, because the box is centred at the end from the size set here.
    if (win)
        setGeometry(win->rect());
    // As wide as the text needs, so a short sentence stays on one line.
    const int maxBoxW = win ? std::min(kMaxBoxWidth, win->width() - 40) : kMaxBoxWidth;
    const int maxTextW = maxBoxW - 2 * kTextInset;
    auto* box = new QWidget(this);
    // paintEvent() looks the box up by this name and draws neither the box nor its lines without
    // it.
    box->setObjectName(QStringLiteral("AlertBox"));
    const QString title = boundedText(m_title);
    auto* msg = new MessageLabel(box, boundedText(m_message), maxTextW, win ? win->height() - 160 : 480);
    msg->setObjectName(QStringLiteral("AlertMessage"));
    const QFont titleFont = systemFont(17, true);
    const int titleW = QFontMetrics(titleFont).horizontalAdvance(title);
    // The wider of title and message decides: a text of 200 needs 232 with its insets and is
    // raised to 270, while one of 303 fills the largest box of 335.
    const int boxW = std::clamp(std::max(titleW, msg->textSize().width()) + 2 * kTextInset, kMinBoxWidth, maxBoxW);
    auto* titleLabel =
        makeLabel(box, QRect(kTextInset, 18, boxW - 2 * kTextInset, 22), title, 17, Qt::black, Qt::AlignCenter);
    titleLabel->setFont(titleFont);
    titleLabel->setObjectName(QStringLiteral("AlertTitle"));
    // An empty message takes no height, so the buttons then start at 44 + 0 + 18 = 62.
    const int msgH = m_message.isEmpty() ? 0 : msg->textSize().height();
    msg->setGeometry(kTextInset, 44, boxW - 2 * kTextInset, msgH);
    const int buttonsTop = 44 + msgH + 18;
    // At least 1, so that an alert without buttons still keeps one row of space at its bottom.
    const int n = std::max<qsizetype>(1, m_buttons.size());
    // One or two buttons share a row, more are stacked. In a box 270 wide, two buttons start at 0
    // and 135; three take the full width in rows of 44, which adds 132 to the height.
    const bool sideBySide = n <= 2;
    const int bh = 44;
    for (int i = 0; i < m_buttons.size(); ++i) {
        auto* b = new Button(box);
        b->setObjectName(QStringLiteral("AlertButton%1").arg(i));
        b->setTitle(m_buttons[i]);
        b->setTitleColor(QColor(0, 122, 255));
        // The last of several buttons is bold; a single one is not.
        b->setTitleFont(systemFont(17, i == m_buttons.size() - 1 && n > 1));
        if (sideBySide)
            b->setGeometry(i * boxW / n, buttonsTop, boxW / n, bh);
        else
            b->setGeometry(0, buttonsTop + i * bh, boxW, bh);
        connect(b, &Button::clicked, this, [this, i] { pressButton(i); });
    }
    const int boxH = buttonsTop + (sideBySide ? bh : bh * n);
    box->setGeometry((width() - boxW) / 2, (height() - boxH) / 2, boxW, boxH);
}

void AlertView::show() {
    build();
    alerts().append(this);
    if (auto* win = qobject_cast<Window*>(parentWidget()))
        win->addOverlay(this);
    // Needs the class name: a plain show() would call this method again without end.
    QWidget::show();
    raise();
}

void AlertView::pressButton(int index) {
    // Another press can arrive before the deferred deletion; only the first one counts.
    if (m_done)
        return;
    m_done = true;
    // Leaves the list and the screen before anyone is told, so that a listener which asks for
    // visibleAlerts() or shows another alert no longer meets this one.
    alerts().removeAll(this);
    hide();
    // Moved to a local, so what the callback captured is released on return and not only when the
    // alert is deleted.
    Callback cb = std::move(m_callback);
    Q_EMIT dismissed(index);
    if (cb)
        cb(index);
    // Deferred, because the button whose click led here is a child of this alert and is still
    // handling that click.
    deleteLater();
}

QList<AlertView*> AlertView::visibleAlerts() {
    QList<AlertView*> out;
    for (const auto& a : alerts())
        if (a)
            out.append(a);
    return out;
}

void AlertView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
    if (auto* box = findChild<QWidget*>(QStringLiteral("AlertBox"))) {
        QPainterPath path;
        path.addRoundedRect(QRectF(box->geometry()), 12, 12);
        p.fillPath(path, QColor(248, 248, 248));
        p.setPen(QColor(0, 0, 0, 40));
        const QRect g = box->geometry();
        const auto buttons = box->findChildren<Button*>();
        if (!buttons.isEmpty()) {
            // Button positions are relative to the box, so the box's corner is added to them. The
            // first button's top is where the row or stack begins.
            const int y = g.top() + buttons.first()->geometry().top();
            p.drawLine(g.left(), y, g.right(), y);
            // A button that starts right of the box's edge gets a line on its left. Stacked
            // buttons all start at 0 and get none.
            for (auto* b : buttons)
                if (b->geometry().left() > 0)
                    p.drawLine(g.left() + b->geometry().left(), y, g.left() + b->geometry().left(), g.bottom());
        }
    }
}

} // namespace kvr
