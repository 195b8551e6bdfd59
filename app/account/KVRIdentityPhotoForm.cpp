/*
 * Collects three document pictures on a screen and turns them into named upload parts. The
 * constructor creates the widgets, layout places them, and a tap leads through uploadImg and the
 * picker to pictureChosen, which fills one slot. One index, 0 to 2, links the names, views and
 * images of a slot. The form does not upload: it passes the tap on as submitTapped, and
 * checkPictures has to come before parts, which does not look for gaps itself.
 */
#include "app/account/KVRIdentityPhotoForm.h"

#include "app/account/KVRAccountSupport.h"
#include "platform/PhotoPicker.h"
#include "platform/ViewController.h"
#include "platform/Widgets.h"

#include "platform/Images.h"

namespace kvr {

namespace {
constexpr int kPanelH = 160;
constexpr int kViewW = 145;
constexpr int kViewH = 97;
const char* const kViewNames[3] = {"cardImgView1", "cardImgView2", "driversImgView"};
const char* const kPlaceholders[3] = {"Sign_tu1", "Sign_tu2", "Sign_tu3"};
const char* const kPartNames[3] = {"imgIdFront", "imgIdBack", "imgDriver"};
} // namespace

KVRIdentityPhotoForm::KVRIdentityPhotoForm(ViewController* screen, const QString& submitTitle)
    : QObject(screen), m_screen(screen) {
    const QString titles[3] = {QStringLiteral("身份证正面"), QStringLiteral("身份证反面"),
                               QStringLiteral("驾驶证正面")};
    for (int p = 0; p < 2; ++p) {
        m_panels[p] = makeView(screen, QRect(), Qt::white);
        m_lines[2 * p] = makeView(m_panels[p], QRect(), Colors::separator());
        m_lines[2 * p + 1] = makeView(m_panels[p], QRect(), Colors::separator());
    }
    for (int i = 0; i < 3; ++i) {
        QWidget* panel = m_panels[i < 2 ? 0 : 1];
        m_views[i] = new ImageView(panel);
        m_views[i]->setObjectName(QLatin1String(kViewNames[i]));
        m_views[i]->setImageName(QLatin1String(kPlaceholders[i]));
        m_views[i]->setContentMode(ContentMode::AspectFill);
        connect(m_views[i], &ImageView::tapped, this, [this, i] { uploadImg(i); });
        // The button lies on the picture and both lead to uploadImg, so a tap on either opens the
        // picker for the same slot.
        m_pickButtons[i] = new Button(m_views[i]);
        m_pickButtons[i]->setObjectName(QStringLiteral("uploadImg%1").arg(i + 1));
        m_pickButtons[i]->setImageName(QStringLiteral("Sign_picture"));
        m_pickButtons[i]->setGeometry((kViewW - 40) / 2, (kViewH - 40) / 2, 40, 40);
        connect(m_pickButtons[i], &Button::clicked, this, [this, i] { uploadImg(i); });
        m_labels[i] = makeLabel(panel, QRect(), titles[i], 16, Colors::primaryText(), Qt::AlignCenter);
    }
    m_submit = makeActionButton(screen, QStringLiteral("submitBut"), submitTitle, Colors::green());
    connect(m_submit, &Button::clicked, this, &KVRIdentityPhotoForm::submitTapped);
}

void KVRIdentityPhotoForm::layout(int top, int width) {
    m_panels[0]->setGeometry(0, top, width, kPanelH);
    m_panels[1]->setGeometry(0, top + kPanelH + 15, width, kPanelH);
    for (int p = 0; p < 2; ++p) {
        m_lines[2 * p]->setGeometry(0, 0, width, 1);
        m_lines[2 * p + 1]->setGeometry(0, kPanelH - 1, width, 1);
    }
    // The first two pictures share the upper panel, at 10 and 165; the third is centred in the
    // lower one, at 115 for a width of 375.
    const int xs[3] = {10, 10 + kViewW + 10, (width - kViewW) / 2};
    for (int i = 0; i < 3; ++i) {
        m_views[i]->setGeometry(xs[i], 20, kViewW, kViewH);
        m_labels[i]->setGeometry(xs[i], 20 + kViewH, kViewW, 40);
    }
    // 30 below the second panel: with top 64 that panel ends at 399 and the button starts at 429.
    m_submit->setGeometry(10, top + 2 * kPanelH + 15 + 30, width - 20, 38);
}

void KVRIdentityPhotoForm::uploadImg(int index) {
    // A fresh picker for every tap; an earlier one that is still open goes.
    if (m_cameraVc)
        m_cameraVc->deleteLater();
    auto* picker = new PhotoPicker(m_screen, this);
    picker->setMaximumNumberOfSelection(1);
    m_cameraVc = picker;
    connect(picker, &PhotoPicker::finished, this, [this, index, picker](const QList<PhotoItem>& items) {
        pictureChosen(index, items);
        // Deleted later, since the picker is still emitting this signal.
        picker->deleteLater();
    });
    picker->present();
}

void KVRIdentityPhotoForm::pictureChosen(int index, const QList<PhotoItem>& items) {
    for (const PhotoItem& item : items) {
        const QImage img = item.kind == PhotoItem::Kind::CameraShot ? item.fullScreenImage : item.fullResolutionImage;
        // An item without an image leaves the slot's earlier picture in place; with several usable
        // items the last one wins.
        if (img.isNull())
            continue;
        m_images[index] = img;
        // The thumbnail is for display only; parts() encodes the full image.
        m_views[index]->setImage(QPixmap::fromImage(item.thumbnail.isNull() ? img : item.thumbnail));
    }
}

bool KVRIdentityPhotoForm::checkPictures() const {
    const QString missing[3] = {QStringLiteral("请添加身份证正面"), QStringLiteral("请添加身份证反面"),
                                QStringLiteral("请添加驾驶证")};
    for (int i = 0; i < 3; ++i) {
        // Stops at the first gap, so the user sees one message at a time.
        if (m_images[i].isNull()) {
            DataService::alertMessage(missing[i]);
            return false;
        }
    }
    return true;
}

FileParts KVRIdentityPhotoForm::parts() const {
    FileParts out;
    for (int i = 0; i < 3; ++i)
        out.append({QLatin1String(kPartNames[i]), Images::jpegData(m_images[i], 11)});
    return out;
}

} // namespace kvr
