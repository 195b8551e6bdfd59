/*
 * Draws a dark rounded box with a turning arc, and a line of text if there is one, over the key
 * window. The static calls share one widget through a weak pointer: show() creates it, or replaces
 * it when the key window has changed, and dismiss() only stops and hides it, so the next show()
 * can use it again. Without a key window show() does nothing.
 */
#include "platform/ActivityOverlay.h"

#include "platform/Application.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace kvr {

namespace {

class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ActivityOverlay"));
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(1000);
        // A loop count of -1 repeats the one-second turn until stop().
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toInt();
            update();
        });
    }
    void setText(const QString& t) {
        m_text = t;
        update();
    }
    QString text() const { return m_text; }
    void start() { m_spin->start(); }
    void stop() { m_spin->stop(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is 80 by 80 without text, and 120 by 100 with it to make room for the line under
        // the arc.
        const int w = m_text.isEmpty() ? 80 : 120, h = m_text.isEmpty() ? 80 : 100;
        const QRectF box((width() - w) / 2.0, (height() - h) / 2.0, w, h);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, QColor(0, 0, 0, 190));
        QPen pen(Qt::white, 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF arc(box.center().x() - 16, box.top() + 22, 32, 32);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so the minus
        // sign makes the arc turn clockwise: at angle 90 it starts at -1440, which is six o'clock.
        p.drawArc(arc, -m_angle * 16, 270 * 16);
        if (!m_text.isEmpty()) {
            p.setFont(systemFont(14));
            p.drawText(QRectF(box.left(), arc.bottom() + 8, w, 24), Qt::AlignCenter, m_text);
        }
    }

private:
    QVariantAnimation* m_spin;
    QString m_text;
    int m_angle = 0;
};

QPointer<OverlayWidget>& overlay() {
    // The window owns the widget as its parent; this pointer turns null when the window takes the
    // widget with it.
    static QPointer<OverlayWidget> o;
    return o;
}

} // namespace

void ActivityOverlay::show(const QString& text) {
    Window* win = Application::shared()->keyWindow();
    if (!win)
        return;
    auto& o = overlay();
    if (!o || o->parentWidget() != win) {
        // Removes the overlay of an earlier key window; with none yet, deleting null does nothing.
        delete o.data();
        o = new OverlayWidget(win);
        win->addOverlay(o);
    }
    // Set at each showing, as the window may have changed its size since the last one.
    o->setGeometry(win->rect());
    o->setText(text);
    o->show();
    o->raise();
    o->start();
}

void ActivityOverlay::dismiss() {
    if (auto& o = overlay()) {
        // Hiding alone would leave the animation ticking unseen.
        o->stop();
        o->hide();
    }
}

bool ActivityOverlay::isVisible() {
    return overlay() && overlay()->isVisible();
}

QString ActivityOverlay::text() {
    // After a dismissal this is still the last text shown, because the hidden widget keeps it.
    return overlay() ? overlay()->text() : QString();
}

} // namespace kvr
