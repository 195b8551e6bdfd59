#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>

class QPainter;

namespace kvr {

class CameraFeed;
class MediaModule;

// The camera's QR reader. Frames come from the default camera into a video
// sink (tests put frames into the same sink), both in the media module, which
// the first scanner loads; each frame that arrives while
// no other is being read goes to a worker thread, which reads only the part
// inside the scan area (QrCode::decodeIn). The first text read is delivered
// once, on the main thread, and the reader stops for good; frames that come
// while one is being read are dropped.
class QrScanner : public QObject {
    Q_OBJECT
public:
    explicit QrScanner(QObject* parent = nullptr);
    ~QrScanner() override;

    // Whether the machine offers a camera at all.
    static bool hasCamera();

    // Starts the default camera; without one, without the media module or when
    // the camera fails, emits unavailable() on the next turn of the event loop.
    // Frames put into videoSink() are read either way.
    void start();
    // Stops the camera and the reading; nothing is delivered afterwards.
    void stop();
    bool isStopped() const { return m_stopped; }
    bool isCameraActive() const;

    // The scan area: `box` in the coordinates of a preview of `viewSize` that
    // shows the frames filled and centred. An empty box reads whole frames.
    void setScanArea(const QSize& viewSize, const QRect& box);

    // Torch, where the camera has one; false (nothing set) otherwise.
    bool setTorch(bool on);
    bool hasTorch() const;

    // The QVideoSink frames arrive in; nullptr without the media module.
    QObject* videoSink() const;
    // The latest frame filling `target`, centred (the preview); nothing before the first.
    void paintLastFrame(QPainter* painter, const QRectF& target) const;
    // Frames handed to the worker so far (for tests and the log).
    int framesRead() const { return m_framesRead; }

Q_SIGNALS:
    void decoded(const QString& text);
    void unavailable();
    void frameChanged();

private:
    void onFrame();
    void onRead(const QString& text);

    MediaModule* m_module = nullptr;
    std::unique_ptr<CameraFeed> m_feed;
    QSize m_viewSize;
    QRect m_box;
    bool m_busy = false;
    bool m_stopped = false;
    int m_framesRead = 0;
};

} // namespace kvr
