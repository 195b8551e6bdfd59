/*
 * Shows the member's profile as nine tagged rows and runs the actions behind them. buildRows fills
 * the rows from the member record and appends one value widget per row to m_userInfoLabelArr, so a
 * row's tag minus kFirstTag is its index there. The rental PIN, the head photo and a changed name
 * arrive later and are written into those widgets. A tap hands its tag to buttonAtion, which may
 * open the picker, an editor or the upload screen, or show an alert. The record has to be set
 * before viewDidLoad, because the rows are built once.
 */
#include "app/account/KVRMyInfoViewController.h"

#include "app/account/KVRNicknameViewController.h"
#include "app/account/KVRUserNameViewController.h"
#include "app/account/KVRSetUpLoadViewController.h"
#include "app/core/DataService.h"
#include "app/account/AccountCommands.h"
#include "app/core/KVRRowButton.h"
#include "member/KVRMySettingViewController.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QIcon>
#include <QScrollArea>

namespace kvr {

namespace {

// The tags run from 101 to 109. Other functions name single tags as plain numbers, so moving a row
// means changing those too.
constexpr int kFirstTag = 101;
constexpr int kRows = 9;
constexpr int kBlockGap = 12;
constexpr int kPhotoRowH = 80;
constexpr int kRowH = 38;
constexpr int kValueRight = 40;
constexpr int kPhotoSide = 190;
constexpr int kPhotoQuality = 50;

// The order has to match values in buildRows and the tags: index 5 is the identity row, 101 + 5 =
// 106.
const char* const kTitles[kRows] = {
    "头像                ", "昵称                ", "账号                ", "卡号                ", "租车密码        ",
    "完善身份认证",         "会员等级        ",     "会员积分        ",     "所属区域        ",
};

// Row 106 starts the second block.
bool startsBlock(int tag) {
    return tag == 101 || tag == 106;
}

int rowHeight(int tag) {
    return tag == 101 ? kPhotoRowH : kRowH;
}

} // namespace

KVRMyInfoViewController::KVRMyInfoViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMyInfoViewController"));
}

void KVRMyInfoViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("infoScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    setBackgroundColor(m_scroll->viewport(), Colors::background());
    // The rows come before the two requests below, whose answers write into the widgets made here.
    buildRows();
    _loadPassword();
    DataService::getUserHeadImage(
        this,
        [](KVRMyInfoViewController* self, const QImage& img) {
            // Without a picture the row keeps the image buildRows gave it.
            if (!img.isNull())
                self->headImageView()->setImage(QPixmap::fromImage(img));
        },
        false);
    layoutSubviews();
}

void KVRMyInfoViewController::buildRows() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("infoContent"));
    setBackgroundColor(content, Colors::background());
    // With no record set, an empty one stands in, so the rows still appear, with blank values and
    // the no-card text in row 104.
    const KVRUserModel info = m_myInfo ? *m_myInfo : KVRUserModel();
    const QString cardNum = info.memberCardNum();
    // Three entries are blank on purpose: rows 101 and 106 get a widget of their own, and row 105
    // is filled by _loadPassword.
    const QString values[kRows] = {
        QString(),      info.nickName(), info.userName(),    cardNum.isEmpty() ? QStringLiteral("未办卡") : cardNum,
        QString(),      QString(),       info.memberLevel(), info.integral(),
        info.areaName()};
    // top is the running offset of the next row. Row 101 starts at 12, row 106 at 12 + 80 + 4 * 38
    // + 12 = 256, and the content ends up 256 + 4 * 38 = 408 high.
    int top = 0;
    for (int i = 0; i < kRows; ++i) {
        const int tag = kFirstTag + i;
        if (startsBlock(tag))
            top += kBlockGap;
        auto* row = new KVRRowButton(content, QString::fromUtf8(kTitles[i]), startsBlock(tag) ? 0 : 15);
        row->setObjectName(QStringLiteral("row%1").arg(tag));
        row->setGeometry(0, top, width(), rowHeight(tag));
        top += rowHeight(tag);
        connect(row, &Button::clicked, this, [this, tag] { buttonAtion(tag); });
        if (tag <= 103)
            row->showArrow();
        // Each branch must append exactly one widget, or the rows after it would be looked up at
        // the wrong index.
        if (tag == 101) {
            auto* photo = new ImageView;
            photo->setObjectName(QStringLiteral("headImageView"));
            photo->resize(60, 60);
            photo->setCornerRadius(3);
            photo->setImageName(QStringLiteral("my"));
            row->anchorRight(photo, kValueRight, 10);
            m_userInfoLabelArr.append(photo);
        } else if (tag == 106) {
            auto* status =
                makeLabel(nullptr, QRect(0, 0, 35, 15), QString(), 11, Qt::red, Qt::AlignRight | Qt::AlignVCenter);
            status->setObjectName(QStringLiteral("identityState"));
            row->anchorRight(status, kValueRight);
            m_userInfoLabelArr.append(status);
        } else {
            auto* value = makeLabel(nullptr, QRect(0, 0, 200, kRowH), {}, 13, Colors::secondaryText(),
                                    Qt::AlignRight | Qt::AlignVCenter);
            setElidedText(value, values[i]);
            value->setObjectName(QStringLiteral("value%1").arg(tag));
            row->anchorRight(value, kValueRight);
            m_userInfoLabelArr.append(value);
        }
    }
    content->resize(width(), top);
    m_scroll->setWidget(content);
    // Runs after the loop, since it writes to the label that row 106 added.
    showIdentityStatus();
}

void KVRMyInfoViewController::showIdentityStatus() {
    const KVRUserModel info = m_myInfo ? *m_myInfo : KVRUserModel();
    // Without a card, the member still has to upload a licence picture
    // unless one is recorded, whether the key came empty or not at all.
    const bool verified = !info.memberCardId().isEmpty() || !info.imgDriver().isEmpty();
    // Remembered for the tap on row 106. A member with no card id but a recorded licence picture
    // counts as verified and is not sent to the upload screen.
    m_goUpload = !verified;
    // The cast is unchecked: it relies on entry 106 - 101 = 5 being the label made in buildRows,
    // so this must not run before the rows exist.
    static_cast<QLabel*>(m_userInfoLabelArr.value(106 - kFirstTag))
        ->setText(verified ? QStringLiteral("已认证") : QStringLiteral("未认证"));
}

void KVRMyInfoViewController::layoutSubviews() {
    if (!m_scroll)
        return;
    m_scroll->setGeometry(0, naviH(), width(), height() - naviH());
    if (QWidget* content = m_scroll->widget()) {
        // Only widths follow the screen; the tops and heights set in buildRows stay.
        content->resize(width(), content->height());
        for (auto* row : content->findChildren<KVRRowButton*>(Qt::FindDirectChildrenOnly))
            row->resize(width(), row->height());
    }
}

ImageView* KVRMyInfoViewController::headImageView() const {
    // The first row appends the photo view, so index 0 is that view, or null before the rows are
    // built.
    return static_cast<ImageView*>(m_userInfoLabelArr.value(0));
}

// Changes the label only, not the member record. A tag outside the list gives a null widget and is
// ignored.
void KVRMyInfoViewController::setRowText(int tag, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(m_userInfoLabelArr.value(tag - kFirstTag)))
        setElidedText(label, text);
}

QString KVRMyInfoViewController::rowText(int tag) const {
    auto* label = qobject_cast<QLabel*>(m_userInfoLabelArr.value(tag - kFirstTag));
    // The whole text, not the shown one: the editors start from it.
    return label ? wholeText(label) : QString();
}

// When the request fails, row 105 simply stays blank.
void KVRMyInfoViewController::_loadPassword() {
    DataService::requestData(AccountCommands::rentalPin(), this,
                             [](KVRMyInfoViewController* self, bool ok, const Answer& answer) {
                                 if (ok)
                                     self->setRowText(105, AccountCommands::pin(answer));
                             });
}

void KVRMyInfoViewController::buttonAtion(int tag) {
    NavigationController* nav = navigationController();
    switch (tag) {
    case 101:
        choosePhoto();
        break;
    case 102:
    case 103: {
        if (!nav)
            return;
        // Both editors start from the row's text and not from m_myInfo: an accepted name is
        // written to the row alone, so a second edit would otherwise begin with the old name.
        KVRNameEditorViewController* editor;
        if (tag == 102) {
            auto* nick = new KVRNicknameViewController;
            nick->setTitleLabStr(QStringLiteral("修改昵称"));
            nick->setNikeNameStr(rowText(102));
            editor = nick;
        } else {
            auto* user = new KVRUserNameViewController;
            user->setTitleLabStr(QStringLiteral("修改用户名"));
            user->setUserNameStr(rowText(103));
            editor = user;
        }
        editor->setInfoScreen(this);
        editor->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(editor, true);
        break;
    }
    case 106: {
        const QVariant handleState = m_myInfo ? m_myInfo->handleStateValue() : QVariant();
        // State 4 is tested first, so an approved member gets the alert even when m_goUpload is
        // set. After that m_goUpload decides between the upload screen and the notice to wait.
        if (DataService::integerValue(handleState) == 4) {
            DataService::alertMessage(QStringLiteral("已审核通过"));
        } else if (m_goUpload) {
            if (!nav)
                return;
            auto* upload = new KVRSetUpLoadViewController;
            upload->setHidesBottomBarWhenPushed(true);
            nav->pushViewController(upload, true);
        } else {
            DataService::alertMessage(QStringLiteral("已上传身份认证，请等待审核"));
        }
        break;
    }
    default:
        break;
    }
}

// Each call makes a new picker. The previous one goes through deleteLater, which lets it finish an
// event it may still be handling.
void KVRMyInfoViewController::choosePhoto() {
    if (m_cameraVc)
        m_cameraVc->deleteLater();
    m_cameraVc = new PhotoPicker(this, this);
    m_cameraVc->setMaximumNumberOfSelection(1);
    QPointer<KVRMyInfoViewController> self = this;
    connect(m_cameraVc, &PhotoPicker::finished, this, [self](const QList<PhotoItem>& items) {
        if (!self)
            return;
        // An empty selection uploads nothing.
        for (const PhotoItem& item : items) {
            self->m_photo = item;
            self->uploadPhoto(item);
        }
    });
    m_cameraVc->present();
}

// A failure is only logged; the null image goes back to the caller, and uploadPhoto stops on it.
QImage KVRMyInfoViewController::imageCompressForSize(const QImage& sourceImage, const QSize& size) {
    const QImage scaled = Images::fillCropped(sourceImage, size);
    if (scaled.isNull())
        qCDebug(lcUi) << "scale image fail";
    return scaled;
}

// Crops the picture to a square of 190, sends it as JPEG at quality 50 and refreshes both places
// that show it. A picture of 400 by 300 is scaled to about 253 by 190, then loses its left and
// right edges. Nothing on screen changes until the upload has succeeded.
void KVRMyInfoViewController::uploadPhoto(const PhotoItem& item) {
    const QImage picture = item.kind == PhotoItem::Kind::CameraShot ? item.fullScreenImage : item.fullResolutionImage;
    const QImage scaled = imageCompressForSize(picture, QSize(kPhotoSide, kPhotoSide));
    if (scaled.isNull())
        return;
    // The Me tab is the first screen of this stack; taken now, so a late
    // answer still reaches it after this screen was popped.
    QPointer<KVRMySettingViewController> meTab;
    // The cast gives null when the stack starts with some other screen.
    if (NavigationController* nav = navigationController())
        meTab = qobject_cast<KVRMySettingViewController*>(nav->viewControllers().value(0));
    // Copied now, because the answer comes later and m_photo may hold another choice by then.
    const QPixmap thumbnail = QPixmap::fromImage(item.thumbnail);
    DataService::uploadFiles(
        {{QStringLiteral("imgPhoto"), Images::jpegData(scaled, kPhotoQuality)}},
        DataService::urlFor(DataService::UploadPhotoPath), this,
        [thumbnail](KVRMyInfoViewController* self, bool ok, const Answer&) {
            if (ok)
                self->headImageView()->setImage(thumbnail);
        },
        [meTab](bool ok, const Answer&) {
            if (!ok)
                return;
            // The Me tab loads the stored picture again instead of taking the thumbnail.
            DataService::getUserHeadImage(
                meTab.data(),
                [](KVRMySettingViewController* me, const QImage& img) {
                    if (!img.isNull())
                        me->topBut()->setImage(QPixmap::fromImage(img));
                },
                true);
        });
}

} // namespace kvr
