/*
 * Runs one QR read from the start of the camera to the subclass's decision. viewDidLoad() builds
 * the layout and starts the scanner last; from then on a text comes either from the scanner's
 * decoded signal or from a picture chosen through pictureAction(), and both end in scanDecision().
 * That method sets m_scanned, the flag that makes later texts, a late no-camera signal and further
 * picture requests return early, and then calls codeRead(). Leaving the screen stops the scanner
 * and the sweep.
 */
#include "app/core/KVRScanBaseViewController.h"

#include "app/core/DataService.h"
#include "platform/Animations.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/QrCode.h"
#include "platform/QrScanner.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace kvr {

namespace {

// The camera picture, filling the view and centred.
class ScanPreview : public QWidget {
public:
    ScanPreview(QrScanner* scanner, QWidget* parent) : QWidget(parent), m_scanner(scanner) {
        setObjectName(QStringLiteral("preview"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(scanner, &QrScanner::frameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        m_scanner->paintLastFrame(&p, QRectF(rect()));
    }

private:
    QrScanner* m_scanner;
};

} // namespace

KVRScanBaseViewController::KVRScanBaseViewController(const QString& hint, QWidget* parent)
    : KVRMyBaseViewController(parent), m_hintText(hint), m_scanner(new QrScanner(this)) {
    // Connected before viewDidLoad() has built any widget, which is why showNoCamera() tests
    // m_noCamera first.
    connect(m_scanner, &QrScanner::decoded, this, &KVRScanBaseViewController::scanDecision);
    connect(m_scanner, &QrScanner::unavailable, this, &KVRScanBaseViewController::showNoCamera);
}

KVRScanBaseViewController::~KVRScanBaseViewController() = default;

void KVRScanBaseViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    const int w = width();
    const int h = height();
    // The two oldest phones the layout knows draw the mask and the line lower.
    const QString model = DataService::doDevicePlatform();
    const bool oldPhone =
        model == QLatin1String("iPhone 4 (A1349)") || model == QLatin1String("iPhone 4S (A1387/A1431)");

    m_preview = new ScanPreview(m_scanner, this);
    m_preview->setGeometry(rect());
    m_preview->lower();

    m_sweepBg = new ImageView(this);
    m_sweepBg->setObjectName(QStringLiteral("sweepBg"));
    m_sweepBg->setImageName(QStringLiteral("sweep_bg"));
    // On the old phones the mask keeps the full height h and so runs naviH() points past the
    // bottom edge.
    m_sweepBg->setGeometry(0, naviH(), w, oldPhone ? h : h - naviH());
    m_sweepBg->setAttribute(Qt::WA_TransparentForMouseEvents);

    const int side = int(0.7 * w);
    m_boxView = new QWidget(this);
    m_boxView->setObjectName(QStringLiteral("boxView"));
    m_boxView->setGeometry(int(0.15 * w), int(0.2 * h), side, side);

    m_sweepLine = new ImageView(m_boxView);
    m_sweepLine->setObjectName(QStringLiteral("sweepLine"));
    m_sweepLine->setImageName(QStringLiteral("sweep_line"));
    const int lineTop = oldPhone ? 15 : 0;
    m_sweepLine->setGeometry(0, lineTop, side, 2);

    const QRect box = m_boxView->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before each gap. In a
    // window of 375 by 667 the box starts at 133 and is 262 high, so its bottom() is 394, the hint
    // covers 400 to 421 and the torch button starts at 452.
    m_hint = makeLabel(this, QRect(box.x(), box.bottom() + 1 + 5, side, 22), m_hintText, 10, Colors::green(),
                       Qt::AlignCenter);
    m_hint->setObjectName(QStringLiteral("hintLabel"));

    m_sgdBut = new Button(this);
    m_sgdBut->setObjectName(QStringLiteral("sgdBut"));
    m_sgdBut->setGeometry((w - 80) / 2, m_hint->geometry().bottom() + 1 + 30, 80, 35);
    m_sgdBut->setCornerRadius(3);
    m_sgdBut->setTitle(QStringLiteral("打开闪光灯"));
    m_sgdBut->setTitleFont(systemFont(13));
    m_sgdBut->setBackgroundColor(Colors::green());
    connect(m_sgdBut, &Button::clicked, this, &KVRScanBaseViewController::sgdAction);

    // Children of the box, so their coordinates count from its corner: with a side of 262 the
    // label starts at 91 and the button at 131. Both stay hidden until showNoCamera().
    m_noCamera = makeLabel(m_boxView, QRect(0, side / 2 - 40, side, 22), QStringLiteral("未找到可用的摄像头"), 14,
                           Qt::white, Qt::AlignCenter);
    m_noCamera->setObjectName(QStringLiteral("noCameraLabel"));
    m_noCamera->hide();
    m_pictureBut = new Button(m_boxView);
    m_pictureBut->setObjectName(QStringLiteral("pictureBut"));
    m_pictureBut->setGeometry((side - 110) / 2, side / 2, 110, 35);
    m_pictureBut->setCornerRadius(3);
    m_pictureBut->setTitle(QStringLiteral("从图片识别"));
    m_pictureBut->setTitleFont(systemFont(13));
    m_pictureBut->setBackgroundColor(Colors::green());
    m_pictureBut->hide();
    connect(m_pictureBut, &Button::clicked, this, &KVRScanBaseViewController::pictureAction);

    // Bars stay on top of the picture.
    naviView()->raise();

    // m_sweep stays null when animations are off, so each later use tests it first; the line then
    // rests at lineTop.
    if (Animations::enabled()) {
        m_sweep = new QPropertyAnimation(m_sweepLine, "pos", this);
        m_sweep->setStartValue(QPoint(0, lineTop));
        // The line is 2 points high, so side - 2 ends it flush with the box's lower edge.
        m_sweep->setEndValue(QPoint(0, oldPhone ? side + 3 : side - 2));
        m_sweep->setDuration(3500);
        m_sweep->setLoopCount(-1);
        // With m_sweep as the timer's context, the start is dropped if the screen is destroyed
        // within the 100 ms.
        QTimer::singleShot(100, m_sweep, [anim = m_sweep] { anim->start(); });
    }

    // The box is in this screen's coordinates; they match the preview's because the preview fills
    // the screen from its origin. Starting comes last, as showNoCamera() needs the widgets built
    // above.
    m_scanner->setScanArea(m_preview->size(), box);
    m_scanner->start();
}

void KVRScanBaseViewController::viewWillDisappear(bool animated) {
    KVRMyBaseViewController::viewWillDisappear(animated);
    m_scanner->stop();
    if (m_sweep)
        m_sweep->stop();
    // After a scan the last picture stays until the screen is gone.
    if (!m_scanned && m_preview)
        m_preview->hide();
}

void KVRScanBaseViewController::showNoCamera() {
    if (!m_noCamera || m_scanned)
        return;
    if (m_sweep)
        m_sweep->stop();
    m_sweepLine->hide();
    m_noCamera->show();
    m_pictureBut->show();
}

void KVRScanBaseViewController::sgdAction() {
    m_sgdIsOpen = !m_sgdIsOpen;
    // A camera without a torch sets nothing; the button changes all the same.
    m_scanner->setTorch(m_sgdIsOpen);
    m_sgdBut->setTitle(m_sgdIsOpen ? QStringLiteral("关闭闪光灯") : QStringLiteral("打开闪光灯"));
    m_sgdBut->setBackgroundColor(m_sgdIsOpen ? QColor(Qt::darkGray) : Colors::green());
}

void KVRScanBaseViewController::pictureAction() {
    if (m_scanned || m_picker)
        return;
    m_picker = new PhotoPicker(this, this);
    // The screen is the connection's context: a picker outliving it reports to nobody.
    connect(m_picker, &PhotoPicker::finished, this, [this](const QList<PhotoItem>& items) {
        // Another picture may be chosen at once, before this picker is gone.
        if (m_picker)
            m_picker->deleteLater();
        // deleteLater() leaves the picker alive until the event loop runs, so without this the
        // QPointer would still hold it and pictureAction() would refuse the next tap.
        m_picker.clear();
        if (items.isEmpty())
            return;
        const QString text = QrCode::decode(items.first().fullResolutionImage);
        // Only a null text means no code; an empty text that is not null goes on to
        // scanDecision().
        if (text.isNull()) {
            DataService::alertMessage(QStringLiteral("未识别到二维码"));
            return;
        }
        scanDecision(text);
    });
    m_picker->openLibrary();
}

PhotoPicker* KVRScanBaseViewController::picker() const {
    return m_picker;
}

void KVRScanBaseViewController::scanDecision(const QString& text) {
    if (m_scanned)
        return;
    // Set before anything else, so a second text that arrives while the camera stops or codeRead()
    // runs is turned away.
    m_scanned = true;
    m_scanner->stop();
    if (m_sweep)
        m_sweep->stop();
    // Scanned once: a screen that stays must not offer another read.
    if (m_pictureBut)
        m_pictureBut->setEnabled(false);
    // Stored first, so that codeRead() already finds it in pileStrValue().
    m_pileStrValue = text;
    codeRead(text);
}

void KVRScanBaseViewController::pop() {
    if (NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

} // namespace kvr
