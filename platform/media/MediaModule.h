#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <QtPlugin>

#include <functional>

class QObject;
class QPainter;

namespace kvr {

// The default camera's frames, shown and read on request.
class CameraFeed {
public:
    virtual ~CameraFeed() = default;
    // Starts the default camera; false when the machine has none.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual bool hasTorch() const = 0;
    virtual void setTorch(bool on) = 0;
    // Where the frames arrive (a QVideoSink); tests put their own frames into it.
    virtual QObject* sink() const = 0;
    virtual QSize frameSize() const = 0;
    // The latest frame converted out of the camera's format; null before the first.
    virtual QImage frameImage() const = 0;
    // The latest frame filling `target`, centred; nothing before the first.
    virtual void paintLastFrame(QPainter* painter, const QRectF& target) const = 0;
    // A still picture, delivered to CameraCallbacks::shot; false when none can be taken now.
    virtual bool capture() = 0;
};

struct CameraCallbacks {
    // Each valid frame, after it became the latest.
    std::function<void()> frame;
    std::function<void(const QString& why)> failed;
    std::function<void(const QImage&)> shot;
};

// The media and code-reading libraries live in a module of their own, loaded on the
// first scan, camera shot or spoken prompt: linked into the client they would be
// mapped at every start.
class MediaModule {
public:
    virtual ~MediaModule() = default;
    virtual bool hasCamera() const = 0;
    // Stills are taken only by a feed made with `stills`.
    virtual CameraFeed* createCamera(CameraCallbacks callbacks, bool stills) = 0;
    // The QR code's text inside `area` of `frame` (empty area: the whole frame), null when
    // none reads. Safe on any thread.
    virtual QString readCode(const QImage& frame, const QRect& area) const = 0;
    virtual QImage makeCode(const QString& text, int side) const = 0;
    // Plays 16-bit mono samples on the default output, released when played; false where
    // there is no output. `owner` ends the playing with it.
    virtual bool play(int sampleRate, const QByteArray& pcm16, QObject* owner) = 0;
};

} // namespace kvr

#define KVR_MEDIA_MODULE_IID "org.kvr.MediaModule/1.0"
Q_DECLARE_INTERFACE(kvr::MediaModule, KVR_MEDIA_MODULE_IID)
