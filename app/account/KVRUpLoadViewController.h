#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QImage>

namespace kvr {

class KVRIdentityPhotoForm;
class PhotoPicker;

// The identity photos at the end of the registration: after the upload the
// member enters the tab shell.
class KVRUpLoadViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRUpLoadViewController(QWidget* parent = nullptr);

    void uploadImg1();
    void uploadImg2();
    void uploadImg3();
    void uploadAction();
    // The picker of the last picture tap, while it is open.
    PhotoPicker* cameraVc() const;
    QImage cardImg1() const;
    QImage cardImg2() const;
    QImage drivImg() const;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    KVRIdentityPhotoForm* m_form = nullptr;
};

} // namespace kvr
