#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>

#include "app/core/DataService.h"
#include "platform/PhotoPicker.h"

namespace kvr {

class Button;
class ImageView;
class ViewController;

// The identity photos, the same on both upload screens: the card's front and
// back and the driving licence, each chosen through the photo picker, and the
// submit button under them.
class KVRIdentityPhotoForm : public QObject {
    Q_OBJECT
public:
    KVRIdentityPhotoForm(ViewController* screen, const QString& submitTitle);

    void layout(int top, int width);

    // Lets the member take or choose the picture at index 0 (card front),
    // 1 (card back) or 2 (driving licence).
    void uploadImg(int index);
    PhotoPicker* cameraVc() const { return m_cameraVc; }

    QImage cardImg1() const { return m_images[0]; }
    QImage cardImg2() const { return m_images[1]; }
    QImage drivImg() const { return m_images[2]; }
    Button* submitButton() const { return m_submit; }

    // Toasts the first missing picture; true when all three are there.
    bool checkPictures() const;
    // The three upload parts, JPEG at quality 0.11, unscaled.
    FileParts parts() const;

Q_SIGNALS:
    void submitTapped();

private:
    void pictureChosen(int index, const QList<PhotoItem>& items);

    ViewController* m_screen;
    QWidget* m_panels[2] = {};
    QWidget* m_lines[4] = {};
    ImageView* m_views[3] = {};
    Button* m_pickButtons[3] = {};
    QWidget* m_labels[3] = {};
    Button* m_submit = nullptr;
    QImage m_images[3];
    QPointer<PhotoPicker> m_cameraVc;
};

} // namespace kvr
