#include "platform/AlertView.h"

#include "platform/Application.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kvr {

namespace {
QList<QPointer<AlertView>>& alerts() {
    static QList<QPointer<AlertView>> list;
    return list;
}
} // namespace

AlertView::AlertView(const QString& title, const QString& message, const QStringList& buttons,
                     Callback callback, int tag)
    : QWidget(Application::shared()->keyWindow()),
      m_title(title), m_message(message), m_buttons(buttons), m_callback(std::move(callback)), m_tag(tag) {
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
    if (win)
        setGeometry(win->rect());
    const int boxW = 270;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("AlertBox"));
    auto* title = makeLabel(box, QRect(16, 18, boxW - 32, 22), m_title, 17, Qt::black, Qt::AlignCenter);
    title->setFont(systemFont(17, true));
    title->setObjectName(QStringLiteral("AlertTitle"));
    auto* msg = makeLabel(box, QRect(16, 44, boxW - 32, 10), m_message, 13, Qt::black, Qt::AlignCenter);
    msg->setObjectName(QStringLiteral("AlertMessage"));
    msg->setWordWrap(true);
    const int msgH = m_message.isEmpty() ? 0 : msg->heightForWidth(boxW - 32);
    msg->setFixedHeight(std::max(0, msgH));
    const int buttonsTop = 44 + msgH + 18;
    const int n = std::max<qsizetype>(1, m_buttons.size());
    const bool sideBySide = n <= 2;
    const int bh = 44;
    for (int i = 0; i < m_buttons.size(); ++i) {
        auto* b = new Button(box);
        b->setObjectName(QStringLiteral("AlertButton%1").arg(i));
        b->setTitle(m_buttons[i]);
        b->setTitleColor(QColor(0, 122, 255));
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
    QWidget::show();
    raise();
}

void AlertView::pressButton(int index) {
    if (m_done)
        return;
    m_done = true;
    alerts().removeAll(this);
    hide();
    Callback cb = std::move(m_callback);
    Q_EMIT dismissed(index);
    if (cb)
        cb(index);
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
            const int y = g.top() + buttons.first()->geometry().top();
            p.drawLine(g.left(), y, g.right(), y);
            for (auto* b : buttons)
                if (b->geometry().left() > 0)
                    p.drawLine(g.left() + b->geometry().left(), y, g.left() + b->geometry().left(), g.bottom());
        }
    }
}

} // namespace kvr
