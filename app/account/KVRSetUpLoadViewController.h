/*
 * Declares a thin screen around the identity photo form, which keeps the pictures itself.
 */
#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QImage>

namespace kvr {

class KVRIdentityPhotoForm;
class PhotoPicker;

// The identity photos sent again from the profile; returns there afterwards.
class KVRSetUpLoadViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRSetUpLoadViewController(QWidget* parent = nullptr);

    void uploadImg1();
    void uploadImg2();
    void uploadImg3();
    void uploadAction();
    PhotoPicker* cameraVc() const;
    QImage cardImg1() const;
    QImage cardImg2() const;
    QImage drivImg() const;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    // Null until viewDidLoad. The getters and the layout allow for that; uploadImg1 to uploadImg3
    // and uploadAction do not.
    KVRIdentityPhotoForm* m_form = nullptr;
};

} // namespace kvr
