/*
 * Shows the shared identity photo form, uploads its pictures and then switches the app to the tab
 * shell. The form owns the pictures and the picker; this class places it, passes calls through and
 * reacts to its submit signal. If the form does not accept its pictures or the upload fails, the
 * screen stays as it is.
 */
#include "app/account/KVRUpLoadViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRIdentityPhotoForm.h"
#include "platform/Window.h"

namespace kvr {

KVRUpLoadViewController::KVRUpLoadViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRUpLoadViewController"));
}

void KVRUpLoadViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    m_form = new KVRIdentityPhotoForm(this, QStringLiteral("下一步"));
    connect(m_form, &KVRIdentityPhotoForm::submitTapped, this, &KVRUpLoadViewController::uploadAction);
    // The form exists only from here on, so earlier layout calls had nothing to place.
    layoutSubviews();
}

void KVRUpLoadViewController::layoutSubviews() {
    if (m_form)
        m_form->layout(10, width());
}

// Picture indexes run from 0 to 2, and the form must exist by the time of the call.
void KVRUpLoadViewController::uploadImg1() {
    m_form->uploadImg(0);
}
void KVRUpLoadViewController::uploadImg2() {
    m_form->uploadImg(1);
}
void KVRUpLoadViewController::uploadImg3() {
    m_form->uploadImg(2);
}
// Unlike the upload methods, the getters can be called before viewDidLoad and then give null or an
// empty image.
PhotoPicker* KVRUpLoadViewController::cameraVc() const {
    return m_form ? m_form->cameraVc() : nullptr;
}
QImage KVRUpLoadViewController::cardImg1() const {
    return m_form ? m_form->cardImg1() : QImage();
}
QImage KVRUpLoadViewController::cardImg2() const {
    return m_form ? m_form->cardImg2() : QImage();
}
QImage KVRUpLoadViewController::drivImg() const {
    return m_form ? m_form->drivImg() : QImage();
}

void KVRUpLoadViewController::uploadAction() {
    if (!m_form->checkPictures())
        return;
    DataService::uploadFiles(
        m_form->parts(), DataService::urlFor(DataService::UploadPath), this,
        [](KVRUpLoadViewController*, bool ok, const Answer&) {
            if (ok)
                AppDelegate::shared()->showTabShell();
        },
        [toast = toastOutcome(QStringLiteral("上传成功，请等待审核！"))](bool ok, const Answer& answer) {
            // The fixed outcome text goes first; the server's own message follows only after a
            // success.
            toast(ok, answer);
            if (ok)
                toastAnswerMessage(true, answer);
        });
}

} // namespace kvr
