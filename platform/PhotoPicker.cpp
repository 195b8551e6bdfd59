/*
 * Gets pictures from the camera or from a file dialog and hands them over through finished. With a
 * camera, present asks for the source first; without one it opens the library directly. Both ways
 * end in deliver, a cancel being an empty list, and m_finished lets only the first answer through.
 * The callbacks given to the views hold the picker weakly, so an answer that comes after its
 * destruction does nothing.
 */
#include "platform/PhotoPicker.h"

#include "platform/AlertView.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Log.h"
#include "platform/Media.h"
#include "platform/Settings.h"
#include "platform/Widgets.h"
#include "platform/Window.h"
#include "platform/media/MediaModule.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

namespace kvr {

namespace {

constexpr int kThumbnailSide = 150;

// The camera view: a live preview over the whole window with "拍照" and "取消".
class CameraView : public QWidget {
public:
    // The layout is worked out once from the parent's size: in a window 667 high the preview ends
    // at 577 and the buttons span 597 to 641. The cancel button, a camera failure and a failed
    // start all end in cancelled.
    CameraView(QWidget* parent, MediaModule* module, std::function<void(const QImage&)> shot,
               std::function<void()> cancelled)
        : QWidget(parent) {
        setObjectName(QStringLiteral("PhotoPickerCamera"));
        setAutoFillBackground(true);
        setBackgroundColor(this, Qt::black);
        setGeometry(parent->rect());
        m_preview = new QLabel(this);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setGeometry(0, 0, width(), height() - 90);

        auto* take = new Button(this);
        take->setObjectName(QStringLiteral("PhotoPickerShoot"));
        take->setTitle(QStringLiteral("拍照"));
        take->setTitleFont(systemFont(16));
        take->setBackgroundColor(Colors::green());
        take->setCornerRadius(3);
        take->setGeometry(width() / 2 - 50, height() - 70, 100, 44);
        auto* cancel = new Button(this);
        cancel->setObjectName(QStringLiteral("PhotoPickerCancel"));
        cancel->setTitle(QStringLiteral("取消"));
        cancel->setTitleFont(systemFont(16));
        cancel->setGeometry(10, height() - 70, 60, 44);

        CameraCallbacks callbacks;
        // This reads m_feed, which is set only after createCamera returns, so it relies on frames
        // coming later than that. A null image leaves the last one showing.
        callbacks.frame = [this] {
            const QImage img = m_feed->frameImage();
            if (!img.isNull())
                m_preview->setPixmap(
                    QPixmap::fromImage(img.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        };
        callbacks.shot = std::move(shot);
        callbacks.failed = [cancelled](const QString& text) {
            qCWarning(lcUi) << "camera failed:" << text;
            cancelled();
        };
        m_feed.reset(module->createCamera(std::move(callbacks), true));
        connect(take, &Button::clicked, this, [this] { m_feed->capture(); });
        connect(cancel, &Button::clicked, this, [cancelled] { cancelled(); });
        // Put off to the event loop because the constructor is still running: the picker has not
        // yet stored this view in m_cameraView, so closing the views now would miss it.
        if (!m_feed->start())
            QTimer::singleShot(0, this, cancelled);
    }

private:
    std::unique_ptr<CameraFeed> m_feed;
    QLabel* m_preview;
};

} // namespace

// Scales until the picture covers the square, then cuts out the middle. A 4000 x 3000 picture
// becomes 200 x 150, and the cut starts at x 25. A null image gives a null thumbnail.
QImage PhotoItem::makeThumbnail(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage scaled =
        image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - kThumbnailSide) / 2, (scaled.height() - kThumbnailSide) / 2, kThumbnailSide,
                       kThumbnailSide);
}

// The shot is fitted inside the screen with its proportions kept: 3000 x 4000 for 750 x 1334 gives
// 750 x 1000. An empty screen size leaves it unscaled. The thumbnail is cut from the original
// shot, not from the scaled one.
PhotoItem PhotoItem::cameraShot(const QImage& shot, const QSize& screenPixels) {
    PhotoItem item;
    item.kind = Kind::CameraShot;
    item.fullScreenImage = (screenPixels.isEmpty() || shot.isNull())
                               ? shot
                               : shot.scaled(screenPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    item.thumbnail = makeThumbnail(shot);
    return item;
}

PhotoItem PhotoItem::libraryPicture(const QImage& picture) {
    PhotoItem item;
    item.kind = Kind::LibraryPicture;
    item.fullResolutionImage = picture;
    item.thumbnail = makeThumbnail(picture);
    return item;
}

PhotoPicker::PhotoPicker(QWidget* presenter, QObject* parent) : QObject(parent), m_presenter(presenter) {}

PhotoPicker::~PhotoPicker() {
    closeViews();
}

QWidget* PhotoPicker::host() const {
    return m_presenter ? m_presenter->window() : nullptr;
}

bool PhotoPicker::hasCamera() {
    const MediaModule* module = Media::module();
    return module && module->hasCamera();
}

void PhotoPicker::present() {
    if (!hasCamera()) {
        openLibrary();
        return;
    }
    QPointer<PhotoPicker> self = this;
    // The index follows the order of the titles: 1 is the camera, 2 the library, and anything else
    // counts as a cancel.
    m_choice = new AlertView(QStringLiteral("添加照片"), QString(),
                             {QStringLiteral("取消"), QStringLiteral("拍照"), QStringLiteral("从相册选择")},
                             [self](int index) {
                                 if (!self)
                                     return;
                                 if (index == 1)
                                     self->openCamera();
                                 else if (index == 2)
                                     self->openLibrary();
                                 else
                                     self->cancel();
                             });
    m_choice->show();
}

QFileDialog* PhotoPicker::libraryDialog() const {
    return m_dialog;
}

// A configured folder counts only if it exists; next comes the user's pictures folder, and the
// home folder is the last resort.
QString PhotoPicker::startFolder() {
    const QString configured = Settings::value(QString::fromLatin1(Settings::PhotosFolder));
    if (!configured.isEmpty() && QDir(configured).exists())
        return configured;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

void PhotoPicker::openLibrary() {
    if (m_finished)
        return;
    m_dialog = new QFileDialog(host(), QStringLiteral("选择照片"), startFolder(),
                               QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif *.webp *.heic)"));
    m_dialog->setObjectName(QStringLiteral("PhotoPickerLibrary"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog, so it speaks the application's language and fits the phone-sized window.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (QWidget* h = host()) {
        // The minimum size is cleared so that the dialog can shrink to the host window. As a
        // window of its own it needs global coordinates.
        m_dialog->setMinimumSize(0, 0);
        m_dialog->setGeometry(QRect(h->mapToGlobal(QPoint(0, 0)), h->size()));
    }
    m_dialog->setFileMode(m_max == 1 ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    QPointer<PhotoPicker> self = this;
    connect(m_dialog, &QFileDialog::filesSelected, this, [self](const QStringList& files) {
        if (!self)
            return;
        QList<PhotoItem> items;
        bool unreadable = false;
        for (const QString& file : files) {
            QImageReader reader(file);
            // Applies the orientation stored in the file, so that photos taken with the device
            // turned come out upright.
            reader.setAutoTransform(true);
            const QImage img = reader.read();
            if (img.isNull()) {
                qCInfo(lcUi) << "not a picture:" << reader.errorString();
                unreadable = true;
            } else {
                items << PhotoItem::libraryPicture(img);
            }
        }
        // One message covers all unreadable files, and the readable ones are still delivered. If
        // none could be read the list is empty, which the receiver sees as a cancel.
        if (unreadable)
            DMCAlertCenter::defaultCenter()->postAlertWithMessage(QStringLiteral("无法读取该图片"));
        self->deliver(items);
    });
    connect(m_dialog, &QFileDialog::rejected, this, [self] {
        if (self)
            self->cancel();
    });
    m_dialog->open();
}

void PhotoPicker::openCamera() {
    QWidget* h = host();
    if (m_finished || !h)
        return;
    MediaModule* module = Media::module();
    if (!module) {
        cancel();
        return;
    }
    QPointer<PhotoPicker> self = this;
    // Converts the window's size to device pixels: 375 x 667 at a ratio of 2 gives 750 x 1334.
    const QSize screenPixels = h->size() * h->devicePixelRatioF();
    m_cameraView = new CameraView(
        h, module,
        [self, screenPixels](const QImage& shot) {
            if (self)
                self->deliver({PhotoItem::cameraShot(shot, screenPixels)});
        },
        [self] {
            if (self)
                self->cancel();
        });
    m_cameraView->show();
    m_cameraView->raise();
    // The camera view was just raised above its siblings, so the window's overlays have to be
    // brought back over it.
    if (auto* w = qobject_cast<Window*>(h))
        w->raiseOverlays();
}

void PhotoPicker::deliver(const QList<PhotoItem>& items) {
    if (m_finished)
        return;
    // Set before the views close, so that a cancel set off by the closing stops at the check
    // above.
    m_finished = true;
    closeViews();
    // A limit of zero or less means no limit; with a limit of 3, five chosen pictures are cut to
    // the first three. The signal comes last, once the views are closed and the state is settled.
    Q_EMIT finished(items.mid(0, m_max > 0 ? m_max : items.size()));
}

void PhotoPicker::cancel() {
    deliver({});
}

void PhotoPicker::closeViews() {
    if (m_choice)
        m_choice->deleteLater();
    if (m_dialog) {
        // Closing an open dialog rejects it, which would come back as a cancel. That matters most
        // in the destructor, where no answer may have been given yet. The dialog then deletes
        // itself on close.
        m_dialog->disconnect(this);
        m_dialog->close();
    }
    // Not deleted at once: the camera's own signal may be what brought us here.
    if (m_cameraView) {
        m_cameraView->hide();
        m_cameraView->deleteLater();
    }
}

} // namespace kvr
