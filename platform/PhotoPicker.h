#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QFileDialog;

namespace kvr {

class AlertView;

// One picture handed back by the photo picker.
struct PhotoItem {
    enum class Kind { CameraShot, LibraryPicture };
    Kind kind = Kind::LibraryPicture;
    QImage fullScreenImage;     // a camera shot, fitted to the screen
    QImage fullResolutionImage; // a library picture as stored
    QImage thumbnail;           // a small square crop, for both kinds

    static PhotoItem cameraShot(const QImage& shot, const QSize& screenPixels);
    static PhotoItem libraryPicture(const QImage& picture);
    static QImage makeThumbnail(const QImage& image);
};

// The photo picker and camera view: started from a screen, it offers the
// camera (where the machine has one) or the photo library and hands back the
// chosen pictures once through finished(). The file dialog, the camera and
// anyone else (tests) hand pictures over through deliver().
class PhotoPicker : public QObject {
    Q_OBJECT
public:
    explicit PhotoPicker(QWidget* presenter, QObject* parent = nullptr);
    ~PhotoPicker() override;

    void setMaximumNumberOfSelection(int n) { m_max = n; }
    int maximumNumberOfSelection() const { return m_max; }

    // Shows the choice between camera and library; straight to the library
    // when there is no camera. Returns at once.
    void present();
    void openLibrary();
    void openCamera();
    static bool hasCamera();

    // Hands pictures back (at most the maximum number), closes whatever the
    // picker shows and emits finished(). Only the first call counts.
    void deliver(const QList<PhotoItem>& items);
    // Closes the picker handing back nothing.
    void cancel();
    bool isFinished() const { return m_finished; }
    bool isLibraryShown() const { return !m_dialog.isNull(); }
    QFileDialog* libraryDialog() const;
    // Where the library opens: the configured folder, else the user's
    // pictures folder, else home.
    static QString startFolder();

Q_SIGNALS:
    void finished(const QList<kvr::PhotoItem>& items);

private:
    void closeViews();
    QWidget* host() const;

    QPointer<QWidget> m_presenter;
    QPointer<QFileDialog> m_dialog;
    QPointer<QWidget> m_cameraView;
    QPointer<AlertView> m_choice;
    int m_max = 1;
    bool m_finished = false;
};

} // namespace kvr
