#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVideoFrame>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace kvr {

// The camera's QR reader. Frames come from the default camera into a video
// sink (tests put frames into the same sink); each frame that arrives while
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

    // Starts the default camera; without one (or when it fails) emits
    // unavailable() on the next turn of the event loop. Frames put into
    // videoSink() are read either way.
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

    QVideoSink* videoSink() const { return m_sink; }
    // The latest frame shown, for the preview.
    QVideoFrame lastFrame() const { return m_lastFrame; }
    // Frames handed to the worker so far (for tests and the log).
    int framesRead() const { return m_framesRead; }

Q_SIGNALS:
    void decoded(const QString& text);
    void unavailable();
    void frameChanged();

private:
    void onFrame(const QVideoFrame& frame);
    void onRead(const QString& text);

    QVideoSink* m_sink = nullptr;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoFrame m_lastFrame;
    QSize m_viewSize;
    QRect m_box;
    bool m_busy = false;
    bool m_stopped = false;
    int m_framesRead = 0;
};

} // namespace kvr
