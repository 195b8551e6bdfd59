/*
 * Builds the four-tab shell: each tab gets its own navigation stack, and a custom bar of
 * WBTabBarButtons is laid over the platform tab bar. A tap goes through barButtonAction, which
 * switches the page and repaints the buttons, so the tag given to a button must match its page's
 * position. The same load step starts the timer that drives DataService::heartCheck. Dot, timer
 * and buttons exist only after viewDidLoad.
 */
#include "app/KVRTabBarController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/WBTabBarButton.h"
#include "map/KVRMainViewController.h"
#include "member/KVRMySettingViewController.h"
#include "member/KVROneKeyPhoneViewController.h"
#include "member/KVRQuanViewController.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Settings.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kBarH = 49;
constexpr int kHeartbeatMs = 30000;

// Title colour until the first tap; after that barButtonAction paints the unselected titles with
// Colors::secondaryText().
QColor unselectedAtBuild() {
    return QColor(116, 120, 124);
}

struct Tab {
    const char* title;
    const char* image;
    const char* selectedImage;
};
// Same order as the pages in viewDidLoad. The titles are UTF-8 and are read with fromUtf8, the
// plain ASCII image names with QLatin1String.
const Tab kTabs[] = {
    {"找车", "menu_icon_nor1", "menu_icon_down1"},
    {"服务", "menu_icon_nor2", "menu_icon_down2"},
    {"栖乐汇", "menu_icon_nor3", "menu_icon_down3"},
    {"我的", "menu_icon_nor4", "menu_icon_down4"},
};
} // namespace

KVRTabBarController::KVRTabBarController(QWidget* parent) : TabBarController(parent) {
    setObjectName(QStringLiteral("KVRTabBarController"));
}

KVRTabBarController* KVRTabBarController::root() {
    Window* w = AppDelegate::shared()->window();
    // Null before there is a window and also while another kind of controller is its root, so
    // callers must check.
    return w ? qobject_cast<KVRTabBarController*>(w->rootViewController()) : nullptr;
}

void KVRTabBarController::viewDidLoad() {
    TabBarController::viewDidLoad();
    const QList<ViewController*> roots = {new KVRMainViewController, new KVROneKeyPhoneViewController,
                                          new KVRQuanViewController, new KVRMySettingViewController};
    QList<ViewController*> stacks;
    for (ViewController* root : roots) {
        auto* nav = new NavigationController(root);
        nav->navigationBar()->setTranslucent(false);
        stacks.append(nav);
    }
    setViewControllers(stacks);

    // The geometry may not be set yet when the view loads; the window's width is the screen's.
    int w = width();
    if (Window* win = Application::shared()->keyWindow())
        w = win->width();
    m_tabBarView = makeView(tabBar(), QRect(0, 0, w, kBarH), QColor(246, 246, 246));
    m_tabBarView->setObjectName(QStringLiteral("tabBarView"));
    const int bw = w / 4;
    for (int i = 0; i < 4; ++i) {
        // The left edge multiplies before it divides, so rounding does not add up: a width of 375
        // gives 93-wide buttons at 0, 93, 187 and 281.
        auto* b = new WBTabBarButton(QRect(i * w / 4, 0, bw, kBarH), QLatin1String(kTabs[i].image),
                                     QLatin1String(kTabs[i].selectedImage), QString::fromUtf8(kTabs[i].title), 16,
                                     unselectedAtBuild(), m_tabBarView);
        b->setObjectName(QStringLiteral("tabButton%1").arg(i));
        b->setTag(i);
        if (i == 0) {
            b->imageView()->setHighlighted(true);
            b->setTitleColor(Colors::green());
        }
        if (i == 3) {
            m_unRead = new ImageView(b);
            m_unRead->setObjectName(QStringLiteral("unRead"));
            m_unRead->setImageName(QStringLiteral("my_list_icon1"));
            m_unRead->setGeometry(b->width() - 28, 5, 6, 6);
            // A tap on the dot must reach the button under it.
            m_unRead->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_unRead->setVisible(Application::shared()->applicationIconBadgeNumber() != 0);
        }
        connect(b, &WBTabBarButton::clicked, this, [this, b] { barButtonAction(b); });
        m_barButtons.append(b);
    }
    m_tabBarView->show();

    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &KVRTabBarController::heartTest);
    m_timer->start(kHeartbeatMs, true);
}

void KVRTabBarController::stopHeartbeat() {
    // Null until the view has loaded.
    if (m_timer)
        m_timer->stop();
}

void KVRTabBarController::showUnreadDot(bool show) {
    if (m_unRead)
        m_unRead->setVisible(show);
}

void KVRTabBarController::barButtonAction(WBTabBarButton* button) {
    setSelectedIndex(button->tag());
    for (WBTabBarButton* b : std::as_const(m_barButtons)) {
        if (b == button) {
            // A second tap on the current tab still sets the index but repaints nothing on its
            // button.
            if (!b->imageView()->isHighlighted()) {
                b->setTitleColor(Colors::green());
                b->imageView()->setHighlighted(true);
            }
        } else {
            b->setTitleColor(Colors::secondaryText());
            b->imageView()->setHighlighted(false);
        }
    }
}

void KVRTabBarController::heartTest() {
    DataService::heartCheck();
}

} // namespace kvr
