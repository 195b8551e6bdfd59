/*
 * Wraps the shared identity photo form in a profile screen: the form holds the pictures and the
 * submit button, and this class places it, forwards calls to it and uploads its parts. A tap on
 * the form's button leads to uploadAction, which stops unless the form accepts its pictures. After
 * a successful upload the screen pops itself and a message says that approval is pending.
 */
#include "app/account/KVRSetUpLoadViewController.h"

#include "app/core/DataService.h"
#include "app/account/KVRIdentityPhotoForm.h"
#include "platform/NavigationController.h"

namespace kvr {

KVRSetUpLoadViewController::KVRSetUpLoadViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRSetUpLoadViewController"));
}

void KVRSetUpLoadViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_form = new KVRIdentityPhotoForm(this, QStringLiteral("提交"));
    connect(m_form, &KVRIdentityPhotoForm::submitTapped, this, &KVRSetUpLoadViewController::uploadAction);
    layoutSubviews();
}

void KVRSetUpLoadViewController::layoutSubviews() {
    if (m_form)
        m_form->layout(74, width());
}

// The three upload methods differ only in the form's picture index, which counts from 0. They need
// the form, so viewDidLoad must have run.
void KVRSetUpLoadViewController::uploadImg1() {
    m_form->uploadImg(0);
}
void KVRSetUpLoadViewController::uploadImg2() {
    m_form->uploadImg(1);
}
void KVRSetUpLoadViewController::uploadImg3() {
    m_form->uploadImg(2);
}
// This getter and the picture getters may be called before viewDidLoad; they then give null or an
// empty image.
PhotoPicker* KVRSetUpLoadViewController::cameraVc() const {
    return m_form ? m_form->cameraVc() : nullptr;
}
QImage KVRSetUpLoadViewController::cardImg1() const {
    return m_form ? m_form->cardImg1() : QImage();
}
QImage KVRSetUpLoadViewController::cardImg2() const {
    return m_form ? m_form->cardImg2() : QImage();
}
QImage KVRSetUpLoadViewController::drivImg() const {
    return m_form ? m_form->drivImg() : QImage();
}

void KVRSetUpLoadViewController::uploadAction() {
    if (!m_form->checkPictures())
        return;
    // A failure shows nothing: the pictures stay for another try.
    DataService::uploadFiles(
        m_form->parts(), DataService::urlFor(DataService::UploadPath), this,
        [](KVRSetUpLoadViewController* self, bool ok, const Answer&) {
            if (ok && self->navigationController())
                self->navigationController()->popViewController(true);
        },
        [](bool ok, const Answer&) {
            if (ok)
                DataService::alertMessage(QStringLiteral("上传成功，请等待审核"));
        });
}

} // namespace kvr
