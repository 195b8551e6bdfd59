/*
 * Paints a toast: white text on a dark rounded box. Setting the message lays it out and resizes
 * the widget around it, while rotation, scale and alpha are just stored and take effect at the
 * next paint.
 */
#include "platform/DMCAlertView.h"

#include "platform/Widgets.h"

#include <QPainter>
#include <QPainterPath>

namespace kvr {

DMCAlertView::DMCAlertView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DMCAlertView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The message is laid out with this font, so it has to be set before the text.
    setFont(systemFont(13));
}

void DMCAlertView::setMessageText(const QString& text) {
    m_message.setText(boundedText(text), font(), 160, 200);
    adjust();
}

// Text 100 by 16 gives a text area of 100 by 21 in a widget of 140 by 46; the largest widget is
// 200 by 230.
void DMCAlertView::adjust() {
    const int w = std::min(160, m_message.size().width());
    const int h = std::min(200, m_message.size().height());
    m_messageRect = QRect(20, 15, w, h + 5);
    resize(w + 40, h + 30);
    update();
}

void DMCAlertView::setRotation(qreal r) {
    m_rotation = r;
    update();
}

void DMCAlertView::setScale(qreal s) {
    m_scale = s;
    update();
}

void DMCAlertView::setAlpha(qreal a) {
    m_alpha = a;
    update();
}

void DMCAlertView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(m_alpha, 0.0, 1.0));
    // The box cannot grow past its own frame here, so larger scales draw at full size.
    const qreal s = std::min<qreal>(m_scale, 1.0);
    // Moving the origin to the centre and back makes the box turn and shrink about its middle.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_rotation * 180.0 / M_PI);
    p.scale(s, s);
    p.translate(-width() / 2.0, -height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, QColor(0, 0, 0, 204));
    p.setPen(Qt::white);
    p.setClipRect(m_messageRect);
    m_message.draw(&p, m_messageRect.topLeft());
}

} // namespace kvr
