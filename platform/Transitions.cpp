/*
 * Runs two kinds of widget transition: a card flip between two snapshots, and an opacity fade. The
 * flip paints on an overlay child that covers the container and deletes itself at the end. The
 * fade drives setAlpha() from an animation that is a named child of the widget, and that name is
 * how a later fade finds and stops the one still running.
 */
#include "platform/Transitions.h"

#include "platform/Animations.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace kvr::Transitions {

namespace {

// Paints the turning card over the container while a flip runs.
class FlipOverlay : public QWidget {
public:
    FlipOverlay(QWidget* container, QPixmap before, QPixmap after)
        : QWidget(container), m_before(std::move(before)), m_after(std::move(after)) {
        setObjectName(QStringLiteral("FlipOverlay"));
        setGeometry(container->rect());
        raise();
        show();
    }
    void setProgress(qreal t) {
        m_progress = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Behind the card shows what lies behind the container.
        const QWidget* behind = parentWidget()->parentWidget();
        p.fillRect(rect(), behind ? behind->palette().window() : palette().window());
        // The first half turns the old face away, the second brings the new one in.
        const bool firstHalf = m_progress < 0.5;
        // The angle runs from 0 to 90 degrees, then jumps to -90 and runs back to 0, so the new
        // face is never seen mirrored. At 0.25 it is 45, at 0.75 it is -45.
        const qreal angle = firstHalf ? m_progress * 180 : m_progress * 180 - 180;
        QTransform t;
        // Moving the origin to the middle and back makes the card turn about its vertical centre
        // line, not its left edge.
        t.translate(width() / 2.0, height() / 2.0);
        t.rotate(angle, Qt::YAxis);
        t.translate(-width() / 2.0, -height() / 2.0);
        p.setTransform(t);
        p.drawPixmap(0, 0, firstHalf ? m_before : m_after);
    }

private:
    QPixmap m_before, m_after;
    qreal m_progress = 0;
};

QGraphicsOpacityEffect* effectOf(const QWidget* w) {
    return qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
}

const char* const FadeName = "kvrFade";

} // namespace

void flipFromLeft(QWidget* container, int durationMs, const std::function<void()>& change) {
    if (!Animations::enabled() || !container->isVisible()) {
        change();
        return;
    }
    // Both pictures are taken before the overlay exists, or it would appear in them. The container
    // already has its new content underneath while the overlay plays the turn.
    const QPixmap before = container->grab();
    change();
    const QPixmap after = container->grab();
    auto* overlay = new FlipOverlay(container, before, after);
    auto* anim = new QVariantAnimation(overlay);
    anim->setDuration(durationMs);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(anim, &QVariantAnimation::valueChanged, overlay,
                     [overlay](const QVariant& v) { overlay->setProgress(v.toReal()); });
    QObject::connect(anim, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

qreal alpha(const QWidget* w) {
    if (w->isHidden())
        return 0;
    // A widget hidden by setAlpha(0) may still carry an effect with its last opacity, which is why
    // the hidden test comes first.
    const auto* e = effectOf(w);
    return e ? e->opacity() : 1.0;
}

void setAlpha(QWidget* w, qreal a) {
    a = std::clamp(a, 0.0, 1.0);
    if (a >= 1.0) {
        w->setGraphicsEffect(nullptr); // full opacity needs no offscreen pass
    } else if (a > 0) {
        auto* e = effectOf(w);
        if (!e) {
            e = new QGraphicsOpacityEffect(w);
            w->setGraphicsEffect(e);
        }
        e->setOpacity(a);
    }
    w->setVisible(a > 0);
}

void fade(QWidget* w, qreal to, int durationMs, std::function<void()> done) {
    // Stopping the old fade first lets its done run before the new one starts, and the new one
    // then begins from the alpha reached so far.
    if (auto* running = w->findChild<QVariantAnimation*>(QLatin1String(FadeName), Qt::FindDirectChildrenOnly))
        running->stop(); // runs its done, then deletes itself
    if (!Animations::enabled() || durationMs <= 0) {
        setAlpha(w, to);
        if (done)
            done();
        return;
    }
    const qreal from = alpha(w);
    // Fading in starts from a visible but transparent widget.
    if (from <= 0)
        setAlpha(w, 0.001);
    auto* anim = new QVariantAnimation(w);
    anim->setObjectName(QLatin1String(FadeName));
    anim->setDuration(durationMs);
    anim->setStartValue(std::max(from, 0.001));
    anim->setEndValue(to);
    QObject::connect(anim, &QVariantAnimation::valueChanged, w, [w](const QVariant& v) {
        // A value of 0 would hide the widget in mid-animation; the final alpha is set when the
        // animation stops.
        if (v.toReal() > 0)
            setAlpha(w, v.toReal());
    });
    // stateChanged is used because finished is not emitted when stop() cuts an animation short,
    // and done has to run in both cases.
    QObject::connect(anim, &QAbstractAnimation::stateChanged, w,
                     [w, anim, to, done = std::move(done)](QAbstractAnimation::State now) {
                         if (now != QAbstractAnimation::Stopped)
                             return;
                         // Deletion is deferred, so the stopped animation is still a child for a
                         // while. Without its name, a fade started from done cannot find it.
                         anim->setObjectName(QString());
                         // Cut short, the widget keeps the alpha it had reached.
                         if (anim->currentTime() >= anim->duration())
                             setAlpha(w, to);
                         if (done)
                             done();
                     });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kvr::Transitions
