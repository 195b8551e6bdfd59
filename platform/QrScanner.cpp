/*
 * Takes frames from the media module's camera feed and has a pool thread look for a code in them,
 * one at a time. The feed calls onFrame(), which hands an image to the worker; the worker posts
 * its text back to the application's thread, where onRead() either frees the reader for the next
 * frame or stops it and emits decoded(). Stopping is final: start() does nothing afterwards.
 */
#include "platform/QrScanner.h"

#include "platform/Log.h"
#include "platform/Media.h"
#include "platform/QrCode.h"
#include "platform/media/MediaModule.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

namespace kvr {

QrScanner::QrScanner(QObject* parent) : QObject(parent), m_module(Media::module()) {
    if (!m_module)
        return;
    CameraCallbacks callbacks;
    callbacks.frame = [this] { onFrame(); };
    callbacks.failed = [this](const QString& text) {
        qCWarning(lcUi) << "camera failed:" << text;
        Q_EMIT unavailable();
    };
    m_feed.reset(m_module->createCamera(std::move(callbacks), false));
}

QrScanner::~QrScanner() = default;

bool QrScanner::hasCamera() {
    const MediaModule* module = Media::module();
    return module && module->hasCamera();
}

void QrScanner::start() {
    if (m_stopped)
        return;
    // Posted rather than emitted directly, so a caller that connects right after start() still
    // hears it.
    if (!m_feed || !m_feed->start())
        QTimer::singleShot(0, this, [this] { Q_EMIT unavailable(); });
}

void QrScanner::stop() {
    m_stopped = true;
    if (m_feed)
        m_feed->stop();
}

bool QrScanner::isCameraActive() const {
    return m_feed && m_feed->isActive();
}

void QrScanner::setScanArea(const QSize& viewSize, const QRect& box) {
    m_viewSize = viewSize;
    m_box = box;
}

bool QrScanner::hasTorch() const {
    return m_feed && m_feed->hasTorch();
}

bool QrScanner::setTorch(bool on) {
    if (!hasTorch())
        return false;
    m_feed->setTorch(on);
    return true;
}

QObject* QrScanner::videoSink() const {
    return m_feed ? m_feed->sink() : nullptr;
}

void QrScanner::paintLastFrame(QPainter* painter, const QRectF& target) const {
    if (m_feed)
        m_feed->paintLastFrame(painter, target);
}

void QrScanner::onFrame() {
    if (m_stopped)
        return;
    Q_EMIT frameChanged();
    // One frame in flight: the camera runs faster than the reader.
    if (m_busy)
        return;
    const QRect area = m_box.isEmpty() ? QRect() : QrCode::frameArea(m_feed->frameSize(), m_viewSize, m_box);
    // A box that lies wholly outside the frame reads nothing. Passed on, its empty area would mean
    // the whole frame.
    if (!m_box.isEmpty() && area.isEmpty())
        return;
    m_busy = true;
    ++m_framesRead;
    // Qt converts frames on the thread that owns its graphics: here. The
    // answer is posted to the application object, which outlives us, and the
    // pointer is read back on this thread only.
    const QImage image = m_feed->frameImage();
    QPointer<QrScanner> self = this;
    // Copied so that the worker need not touch this object, which may be destroyed while it reads.
    const MediaModule* module = m_module;
    QThreadPool::globalInstance()->start([self, module, image, area] {
        const QString text = module->readCode(image, area);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (self)
                    self->onRead(text);
            },
            Qt::QueuedConnection);
    });
}
void QrScanner::onRead(const QString& text) {
    // Cleared first, so that a frame without a code lets the next one be read. An answer that
    // arrives after stop() is dropped.
    m_busy = false;
    if (m_stopped || text.isNull())
        return;
    // Comes before the signal, so the slots find the scanner already stopped and no second text
    // can follow.
    stop();
    Q_EMIT decoded(text);
}

} // namespace kvr
