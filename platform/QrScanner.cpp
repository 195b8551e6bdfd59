#include "platform/QrScanner.h"

#include "platform/Log.h"
#include "platform/QrCode.h"

#include <QCamera>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThreadPool>
#include <QTimer>
#include <QVideoSink>

namespace kvr {

QrScanner::QrScanner(QObject* parent) : QObject(parent), m_sink(new QVideoSink(this)) {
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QrScanner::onFrame);
}

QrScanner::~QrScanner() = default;

bool QrScanner::hasCamera() {
    return !QMediaDevices::videoInputs().isEmpty();
}

void QrScanner::start() {
    if (m_stopped)
        return;
    if (!hasCamera()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT unavailable(); });
        return;
    }
    m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        qCWarning(lcUi) << "camera failed:" << text;
        Q_EMIT unavailable();
    });
    m_camera->start();
}

void QrScanner::stop() {
    m_stopped = true;
    if (m_camera)
        m_camera->stop();
}

bool QrScanner::isCameraActive() const {
    return m_camera && m_camera->isActive();
}

void QrScanner::setScanArea(const QSize& viewSize, const QRect& box) {
    m_viewSize = viewSize;
    m_box = box;
}

bool QrScanner::hasTorch() const {
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QrScanner::setTorch(bool on) {
    if (!hasTorch())
        return false;
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    return true;
}

void QrScanner::onFrame(const QVideoFrame& frame) {
    if (m_stopped || !frame.isValid())
        return;
    m_lastFrame = frame;
    Q_EMIT frameChanged();
    // One frame in flight: the camera runs faster than the reader.
    if (m_busy)
        return;
    const QRect area = m_box.isEmpty() ? QRect() : QrCode::frameArea(frame.size(), m_viewSize, m_box);
    if (!m_box.isEmpty() && area.isEmpty())
        return;
    m_busy = true;
    ++m_framesRead;
    // Qt converts frames on the thread that owns its graphics: here. The
    // answer is posted to the application object, which outlives us, and the
    // pointer is read back on this thread only.
    const QImage image = frame.toImage();
    QPointer<QrScanner> self = this;
    QThreadPool::globalInstance()->start([self, image, area] {
        const QString text = QrCode::decodeIn(image, area);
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
    m_busy = false;
    if (m_stopped || text.isNull())
        return;
    stop();
    Q_EMIT decoded(text);
}

} // namespace kvr
