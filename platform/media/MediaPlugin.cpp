// The media module: QtMultimedia's camera and audio output and the QR codec behind the
// MediaModule interface.
#include "platform/media/MediaModule.h"
#include "platform/media/QrCodec.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCamera>
#include <QImageCapture>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace kvr {

Q_LOGGING_CATEGORY(lcMediaModule, "kvr.media")

namespace {

// Frames flow from the sink into m_last, which the painting and reading methods use. Camera,
// session and still capture are built by the first start() that finds a camera and are kept across
// stop(), so their pointers are null until then.
class Feed : public QObject, public CameraFeed {
public:
    Feed(CameraCallbacks callbacks, bool stills) : m_callbacks(std::move(callbacks)), m_stills(stills) {
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            // Stored before the callback runs, so frameImage() called from it already gives this
            // frame. Invalid frames leave the previous one in place.
            m_last = frame;
            if (m_callbacks.frame)
                m_callbacks.frame();
        });
    }
    // Members such as the sink go before QObject deletes its children, the camera among them, so
    // the camera is stopped here while sink and callbacks still exist.
    ~Feed() override {
        if (m_camera)
            m_camera->stop();
    }

    bool start() override {
        // A later start() resumes the same camera; building it again would connect the signals
        // twice.
        if (m_camera) {
            m_camera->start();
            return true;
        }
        if (QMediaDevices::videoInputs().isEmpty())
            return false;
        m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setVideoSink(&m_sink);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
            if (m_callbacks.failed)
                m_callbacks.failed(text);
        });
        // Without stills m_capture stays null, and capture() then returns false.
        if (m_stills) {
            m_capture = new QImageCapture(this);
            m_session->setImageCapture(m_capture);
            connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& img) {
                if (m_callbacks.shot)
                    m_callbacks.shot(img);
            });
            connect(m_capture, &QImageCapture::errorOccurred, this,
                    [this](int, QImageCapture::Error, const QString& text) {
                        if (m_callbacks.failed)
                            m_callbacks.failed(text);
                    });
        }
        m_camera->start();
        return true;
    }
    void stop() override {
        if (m_camera)
            m_camera->stop();
    }
    bool isActive() const override { return m_camera && m_camera->isActive(); }
    bool hasTorch() const override { return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn); }
    void setTorch(bool on) override {
        if (hasTorch())
            m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }
    // The sink is a member, so it is const in this const method, while callers need a QObject they
    // can change.
    QObject* sink() const override { return const_cast<QVideoSink*>(&m_sink); }
    QSize frameSize() const override { return m_last.size(); }
    QImage frameImage() const override { return m_last.isValid() ? m_last.toImage() : QImage(); }
    void paintLastFrame(QPainter* painter, const QRectF& target) const override {
        if (!m_last.isValid())
            return;
        // paint() is not const, so it works on a copy, which shares the frame's data. Expanding
        // fills the target and crops the rest: a 640 × 480 frame in a 320 × 480 target loses 160
        // pixels at each side.
        QVideoFrame frame = m_last;
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
        frame.paint(painter, target, options);
    }
    bool capture() override {
        if (!m_capture || !m_capture->isReadyForCapture())
            return false;
        // True only means the request was made; the picture or the error arrives later through the
        // signals connected in start().
        m_capture->capture();
        return true;
    }

private:
    CameraCallbacks m_callbacks;
    bool m_stills;
    QVideoSink m_sink;
    QVideoFrame m_last;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QImageCapture* m_capture = nullptr;
};

} // namespace

class MediaPlugin : public QObject, public MediaModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KVR_MEDIA_MODULE_IID)
    Q_INTERFACES(kvr::MediaModule)
public:
    bool hasCamera() const override { return !QMediaDevices::videoInputs().isEmpty(); }
    CameraFeed* createCamera(CameraCallbacks callbacks, bool stills) override {
        // The feed has no parent, so the caller owns it and must delete it.
        return new Feed(std::move(callbacks), stills);
    }
    QString readCode(const QImage& frame, const QRect& area) const override { return QrCodec::readIn(frame, area); }
    QImage makeCode(const QString& text, int side) const override { return QrCodec::make(text, side); }

    bool play(int sampleRate, const QByteArray& pcm16, QObject* owner) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // Ownership is a chain: the owner deletes the sink, and the sink its buffer. The buffer
        // holds the samples, so the caller need not keep them, and the sink reads from it until it
        // runs dry.
        auto* sink = new QAudioSink(device, format, owner);
        auto* source = new QBuffer(sink);
        source->setData(pcm16);
        source->open(QIODevice::ReadOnly);
        connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            // Idle: everything was played. Stopped: the device failed or went away.
            if (state == QAudio::IdleState || state == QAudio::StoppedState) {
                // An underrun is how a buffer that has been played to its end shows up, so it is
                // not logged as a failure.
                if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError)
                    qCInfo(lcMediaModule) << "audio output failed:" << sink->error();
                // Disconnected first, because stop() changes the state and would enter this
                // handler again. The sink is in the middle of emitting its own signal, so it may
                // only be deleted later.
                sink->disconnect();
                sink->stop();
                sink->deleteLater();
            }
        });
        sink->start(source);
        // Covers a start that fails without a state change to run the handler above. If the
        // handler did run, a second deleteLater() does no harm.
        if (sink->error() != QAudio::NoError && sink->state() == QAudio::StoppedState) {
            qCInfo(lcMediaModule) << "audio output could not start:" << sink->error();
            sink->deleteLater();
        }
        return true;
    }
};

} // namespace kvr

#include "MediaPlugin.moc"
