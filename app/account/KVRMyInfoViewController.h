#pragma once
#include "app/core/KVRBaseViewController.h"
#include "app/core/KVRUserModel.h"
#include "platform/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <memory>

class QScrollArea;

namespace kvr {

class ImageView;

// The member's profile, opened from the Me tab's avatar: nine rows built once
// from the member record, the rental PIN, the head photo and the name editors.
class KVRMyInfoViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMyInfoViewController(QWidget* parent = nullptr);
    void setMyInfo(const std::shared_ptr<KVRUserModel>& myInfo) { m_myInfo = myInfo; }

    // The action of the nine rows, tagged 101 to 109.
    void buttonAtion(int tag);
    void _loadPassword();
    // The head photo's scaling: covers the target, centred, the rest cut off.
    static QImage imageCompressForSize(const QImage& sourceImage, const QSize& size);

    // Row 102 (nick name) or 103 (user name) shows a new name; the editors call it.
    void setRowText(int tag, const QString& text);
    QString rowText(int tag) const;

    bool goUpload() const { return m_goUpload; }
    PhotoPicker* cameraVc() const { return m_cameraVc; }
    ImageView* headImageView() const;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void buildRows();
    void showIdentityStatus();
    void choosePhoto();
    void uploadPhoto(const PhotoItem& item);

    std::shared_ptr<KVRUserModel> m_myInfo;
    QList<QWidget*> m_userInfoLabelArr;
    bool m_goUpload = false;
    QPointer<PhotoPicker> m_cameraVc;
    PhotoItem m_photo;
    QScrollArea* m_scroll = nullptr;
};

} // namespace kvr
