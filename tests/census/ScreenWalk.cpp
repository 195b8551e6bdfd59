/*
 * Leads the app through a fixed list of stops and hands the screen found at each to a callback.
 * For each stop run() has home() clear what the last one left, lets the stop's own function find
 * its way to the screen, then waits and checks the class on top. Stops before the login replace
 * the window's root with setRoot(), which forgets m_shell. The later ones begin with tab(), which
 * signs in through the login screen unless m_shell can still be used. Screens pushed directly get
 * their data from the sample through record() and member().
 */
#include "ScreenWalk.h"

#include <QJsonArray>
#include <QSignalSpy>

#include "Ui.h"
#include "app/KVRInitViewController.h"
#include "app/KVRTabBarController.h"
#include "app/WBTabBarButton.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRResetPwdViewController.h"
#include "app/account/KVRSetUpLoadViewController.h"
#include "app/account/KVRUpLoadViewController.h"
#include "app/account/KVRUserInfoViewController.h"
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRCarModel.h"
#include "map/KVRMapNavigationViewController.h"
#include "map/KVRMapViewController.h"
#include "map/KVRMoreCommentViewController.h"
#include "map/KVRPriceViewController.h"
#include "map/KVRSearchViewController.h"
#include "map/KVRStationDetailsViewController.h"
#include "map/KVRStationModel.h"
#include "member/KVRAppealViewController.h"
#include "member/KVRValidateDetailsViewController.h"
#include "member/KVRValidateListViewController.h"
#include "member/KVRValidateModel.h"
#include "member/KVRValidateViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/AlertView.h"
#include "platform/web/WebView.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "rental/KVRScanViewController.h"
#include "rental/KVRValuationViewController.h"

namespace kvr::test {

namespace {

// For screens a stop pushes itself, without the taps that would lead there. Title and bottom bar
// are set before the push, and the screen's own type comes back so the stop can go on to set its
// data.
template <class T>
T* titled(T* screen, const QString& title) {
    screen->setTitleLabStr(title);
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
}

// A stop gives its label, the class expected on top, the steps to get there and sometimes a class
// that must also be in the navigation stack. Stops may share a class, as the plain, empty, wrong
// password and logout states of the login screen do. The steps return nothing: a failed tap shows
// only when run() finds another screen on top.
QList<WalkStop> makeStops() {
    using W = ScreenWalk;
    return {
        // Before the session.
        {"启动", "KVRInitViewController", [](W& w) { w.setRoot(new KVRInitViewController); }},
        {"登录", "KVRLoginViewController",
         [](W& w) { w.setRoot(new NavigationController(new KVRLoginViewController)); }},
        {"登录：用户名为空", "KVRLoginViewController",
         [](W& w) {
             w.setRoot(new NavigationController(new KVRLoginViewController));
             w.tapName("loginBut");
         }},
        {"登录：密码错误", "KVRLoginViewController",
         [](W& w) {
             w.setRoot(new NavigationController(new KVRLoginViewController));
             setText(byName<QLineEdit>("userNameTF"), w.member().value("userName").toString());
             // The user name is the sample member's, so only the password is wrong; that member
             // must not have 000000 as theirs.
             setText(byName<QLineEdit>("pwdTF"), "000000");
             w.tapName("loginBut");
         }},
        {"注册", "KVRPhoneNORegisterViewController",
         [](W& w) {
             w.setRoot(new NavigationController(new KVRLoginViewController));
             w.tapName("registerBut");
         }},
        {"忘记密码", "KVRRetrievePwdViewController",
         [](W& w) {
             w.setRoot(new NavigationController(new KVRLoginViewController));
             w.tapName("forgetBut");
         }},
        {"重设密码", "KVRResetPwdViewController",
         [](W& w) {
             auto* reset = new KVRResetPwdViewController;
             reset->setPhoneNO(w.member().value("mobile").toString());
             w.setRoot(new NavigationController(reset));
         }},
        {"绑定设备", "KVRDeviceViewController",
         [](W& w) {
             auto* device = new KVRDeviceViewController;
             device->setPhoneNO(w.member().value("mobile").toString());
             w.setRoot(new NavigationController(device));
         }},
        {"完善资料", "KVRUserInfoViewController",
         [](W& w) { w.setRoot(new NavigationController(new KVRUserInfoViewController)); }},
        {"上传证件", "KVRUpLoadViewController",
         [](W& w) { w.setRoot(new NavigationController(new KVRUpLoadViewController)); }},

        // The tabs, after a login through the login screen.
        {"地图", "KVRMainViewController", [](W& w) { w.tab(0); }},
        {"搜索", "KVRSearchViewController",
         [](W& w) {
             auto* search = titled(new KVRSearchViewController, "搜索");
             // tab() comes before push(), because push() works on the stack of the tab selected at
             // that moment and does nothing without a signed-in shell.
             w.tab(0);
             w.push(search);
         }},
        {"扫码用车", "KVRScanViewController",
         [](W& w) {
             w.tab(0);
             w.push(titled(new KVRScanViewController, "扫码用车"));
         }},
        {"计费", "KVRPriceViewController",
         [](W& w) {
             auto* price = titled(new KVRPriceViewController, "计费标准");
             price->setAreaId(w.record("areas").value("areaCode").toString());
             w.tab(0);
             w.push(price);
         }},
        {"车辆详情", "KVRCarDetailsViewController",
         [](W& w) {
             auto* car = titled(new KVRCarDetailsViewController, "车辆详情");
             car->setCarModel(std::make_shared<KVRCarModel>(w.record("cars")));
             car->setCardType(w.member().value("cardType").toString());
             w.tab(0);
             w.push(car);
         }},
        {"更多评价", "KVRMoreCommentViewController",
         [](W& w) {
             auto* more = titled(new KVRMoreCommentViewController, "更多评价");
             more->setCarVin(w.record("cars").value("vin").toString());
             w.tab(0);
             w.push(more);
         }},
        {"充电站详情", "KVRStationDetailsViewController",
         [](W& w) {
             auto* station = titled(new KVRStationDetailsViewController, "充电站详情");
             station->setStationModel(std::make_shared<KVRStationModel>(w.record("stations")));
             station->setCardType(w.member().value("cardType").toString());
             w.tab(0);
             w.push(station);
         }},
        {"取车位置", "KVRMapViewController",
         [](W& w) {
             const QVariantMap car = w.record("cars");
             auto* route = titled(new KVRMapViewController, "取车位置");
             route->setEndPoint(GeoCoord{car.value("baiduLat").toDouble(), car.value("baiduLng").toDouble()});
             w.tab(0);
             w.push(route);
         }},
        // The hand-over plans, then shows the guidance above itself.
        {"导航", "DrivingGuidanceViewController",
         [](W& w) {
             const QVariantMap station = w.record("stations");
             const QVariantMap car = w.record("cars");
             auto* nav = titled(new KVRMapNavigationViewController, "导航");
             // From a car some streets away, so the guidance has a way to show.
             nav->setStartPoint(GeoCoord{car.value("baiduLat").toDouble(), car.value("baiduLng").toDouble()});
             // A station keeps its position under lat and lng, a car under baiduLat and baiduLng;
             // a key that is missing reads as 0 without an error.
             nav->setEndPoint(GeoCoord{station.value("lat").toDouble(), station.value("lng").toDouble()});
             w.tab(0);
             // Only this screen is pushed; the guidance follows by itself. run() therefore expects
             // the guidance on top and looks for this screen in the same stack, by the name given
             // last in the stop.
             w.push(nav);
         },
         "KVRMapNavigationViewController"},
        {"一键电话", "KVROneKeyPhoneViewController", [](W& w) { w.tab(1); }},
        {"栖乐汇", "KVRQuanViewController", [](W& w) { w.tab(2); }},
        {"我的", "KVRMySettingViewController", [](W& w) { w.tab(3); }},
        {"个人信息", "KVRMyInfoViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("topBut");
         }},
        {"修改昵称", "KVRNicknameViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("topBut");
             // The row belongs to the screen the first tap opens. Without the wait it might not
             // exist yet, and tapName() on a missing widget does nothing but return false.
             w.settle();
             w.tapName("row102");
         }},
        {"修改用户名", "KVRUserNameViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("topBut");
             w.settle();
             w.tapName("row103");
         }},
        {"身份认证", "KVRSetUpLoadViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("topBut");
             w.settle();
             w.push(new KVRSetUpLoadViewController);
         }},
        {"我的预约", "KVRAppointmentViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("orderButton");
         }},
        {"我的车辆", "KVRMyCarViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("myCarButton");
         }},
        {"我的消息", "KVRMessageListViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("myMessageButton");
         }},
        {"消息详情", "KVRMsgDetailsViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("myMessageButton");
             w.settle();
             // inherits() compares with the full class name, so the namespace is part of it.
             w.tapFirst("kvr::KVRMessageListTableViewCell");
         }},
        {"租车记录", "KVRRentCarRecordViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_0");
         }},
        {"订单详情", "KVRRentOrderDetailsViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_0");
             w.settle();
             w.tapFirst("kvr::KVRRecordTableViewCell");
         }},
        {"评价", "KVRValuationViewController",
         [](W& w) {
             auto* rating = titled(new KVRValuationViewController, "评价");
             rating->setRentNum(w.record("rentals").value("rentNum").toString());
             w.tab(3);
             w.push(rating);
         }},
        {"申诉", "KVRAppealViewController",
         [](W& w) {
             auto* appeal = titled(new KVRAppealViewController, "申诉");
             appeal->setRentNum(w.record("rentals").value("rentNum").toString());
             w.tab(3);
             w.push(appeal);
         }},
        {"我的申诉", "KVRComplaintViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_1");
         }},
        {"申诉详情", "KVRComplaintDetailViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_1");
             w.settle();
             w.tapFirst("kvr::KVRAppealTableViewCell");
         }},
        {"我的账户", "KVRAccountViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_2");
         }},
        {"充值金额", "KVRTopUpListTableViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_2");
             w.settle();
             w.tapText("选择充值金额");
         }},
        {"代金代时券", "KVRCouponViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_3");
         }},
        {"资讯", "KVRNewsViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_4");
         }},
        {"资讯详情", "KVRNewsDetailsViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow0_4");
             w.settle();
             w.tapFirst("kvr::KVRNewsCell");
             // On a display the page is drawn by kvr-web, which takes its time to start:
             // wait for the page, not for a fixed while.
             if (auto* page = w.top() ? w.top()->findChild<WebView*>() : nullptr) {
                 // The spy records only signals sent after it is made. It is therefore set up
                 // right after the tap, with no settle() between; a page that finished loading
                 // earlier would leave the wait to run its full 20 seconds.
                 QSignalSpy loaded(page, &WebView::loadFinished);
                 waitUntil([&] { return !loaded.isEmpty(); }, 20000);
             }
             w.settle(800);
         }},
        {"设置", "KVRSettingViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow1_0");
         }},
        {"修改密码", "KVREditPasswdViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow1_0");
             w.settle();
             w.tapName("editPasswdBut");
         }},
        {"扫一扫验车", "KVRValidateViewController",
         [](W& w) {
             w.tab(3);
             w.push(titled(new KVRValidateViewController, "扫一扫验车"));
         }},
        {"验车清单", "KVRValidateListViewController",
         [](W& w) {
             auto* list = titled(new KVRValidateListViewController, "验车");
             list->setVinStr(w.record("cars").value("vin").toString());
             w.tab(3);
             w.push(list);
         }},
        {"验车项目", "KVRValidateDetailsViewController",
         [](W& w) {
             auto* item = titled(new KVRValidateDetailsViewController, "验车");
             item->setVinStr(w.record("cars").value("vin").toString());
             item->setItemCount(1);
             w.tab(3);
             w.push(item);
         }},
        {"关于", "KVRAboutViewController",
         [](W& w) {
             w.tab(3);
             w.tapName("menuRow1_2");
         }},
        {"分享", "KVRMySettingViewController",
         [](W& w) {
             w.tab(3);
             // The sheet opens over the 我的 screen, so the class expected on top is still that
             // screen's. home() removes the sheet by its object name before the next stop.
             w.tapName("menuRow1_1");
         }},
        {"退出登录", "KVRLoginViewController",
         [](W& w) {
             w.tab(3);
             // Last in the list, and it leaves the login screen up. A stop added after it would
             // sign in again, because signIn() takes the shell only when it is the root with
             // nothing over it.
             w.tapName("menuRow2_0");
         }},
    };
}

} // namespace

ScreenWalk::ScreenWalk(const QJsonObject& sample, QString account, QString password)
    : m_sample(sample), m_account(std::move(account)), m_password(std::move(password)) {}

QList<WalkStop> ScreenWalk::stops() {
    return makeStops();
}

// Names both the expected class and the via class of each stop, once each and in the order of the
// walk; an empty via is left out.
QStringList ScreenWalk::screens() {
    QStringList out;
    for (const WalkStop& s : makeStops())
        for (const QString& cls : {s.screen, s.via})
            if (!cls.isEmpty() && !out.contains(cls))
                out << cls;
    return out;
}

// The callback gets null when the stop didn't reach its screen, and the walk goes on regardless.
// Only a false from the callback ends it, and then at once: the last stop's screen stays up, as
// the closing home() is not run.
void ScreenWalk::run(const std::function<bool(const WalkStop&, ViewController*)>& at) {
    LocationService::useScriptedFixes();
    for (const WalkStop& stop : makeStops()) {
        home();
        stop.go(*this);
        settle();
        // Some screens come a turn after their answers (a root replaced later).
        auto onTop = [&] {
            // className() carries the namespace, so kvr::KVRInitViewController has to match
            // KVRInitViewController by its end.
            return top() && QString::fromLatin1(top()->metaObject()->className()).endsWith(stop.screen);
        };
        bool reached = waitUntil(onTop, 2000);
        ViewController* shown = top();
        // Reaching the top class is not enough when a via is named. The answer starts again from
        // false and turns true only if a controller in the same stack has that class; without a
        // navigation controller it stays false.
        if (reached && !stop.via.isEmpty()) {
            reached = false;
            if (NavigationController* nav = shown->navigationController())
                for (ViewController* vc : nav->viewControllers())
                    reached = reached || QString::fromLatin1(vc->metaObject()->className()).endsWith(stop.via);
        }
        if (!at(stop, reached ? shown : nullptr))
            return;
    }
    home();
}

void ScreenWalk::setRoot(ViewController* root) {
    // Cleared with the root, so the next tab() signs in again and doesn't work on a shell that has
    // left the window.
    m_shell = nullptr;
    window()->setRootViewController(root);
    processEvents(50);
}

void ScreenWalk::signIn() {
    // The shell is used again only as the root with nothing presented over it. A login screen laid
    // over it by an ended session means that a new login is needed.
    if (m_shell && window()->rootViewController() == m_shell && !m_shell->presentedViewController())
        return;
    setRoot(new NavigationController(new KVRLoginViewController));
    setText(byName<QLineEdit>("userNameTF"), m_account);
    setText(byName<QLineEdit>("pwdTF"), m_password);
    tapName("loginBut");
    waitUntil([] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()) != nullptr; });
    // Stays null when the login did not get through in time; tab() and push() check for that and
    // do nothing.
    m_shell = qobject_cast<KVRTabBarController*>(window()->rootViewController());
    settle();
}

NavigationController* ScreenWalk::tab(int index) {
    signIn();
    if (!m_shell)
        return nullptr;
    auto* shell = static_cast<KVRTabBarController*>(m_shell);
    settle();
    tapWidget(shell->barButtons().value(index));
    // The map home loads once it knows where the member is.
    if (index == 0)
        LocationService::injectFix({GeoCoord{32.066, 118.784}, std::nullopt, Clock::now()});
    // Comes after the fix, so the loading it sets off is waited for too.
    settle();
    return qobject_cast<NavigationController*>(m_shell->viewControllers().value(index));
}

void ScreenWalk::push(ViewController* screen) {
    if (!m_shell)
        return;
    if (auto* nav = qobject_cast<NavigationController*>(m_shell->viewControllers().value(m_shell->selectedIndex())))
        nav->pushViewController(screen, false);
}

bool ScreenWalk::tapWidget(QWidget* w) {
    return w && click(w);
}

bool ScreenWalk::tapText(const QString& text) {
    return tapWidget(byText(text));
}

bool ScreenWalk::tapName(const QString& objectName) {
    return tapWidget(byName<QWidget>(objectName));
}

// Taps the highest one on the screen, since findChildren() follows the widget tree and not the
// layout. At least half of its height must be visible: of a cell 80 high, 40 points will do and 30
// will not. With no match best stays null and the result is false.
bool ScreenWalk::tapFirst(const char* className) {
    QWidget* best = nullptr;
    for (QWidget* w : window()->findChildren<QWidget*>())
        if (w->inherits(className) && w->isVisible() && w->visibleRegion().boundingRect().height() >= w->height() / 2
            && (!best || w->mapTo(window(), QPoint()).y() < best->mapTo(window(), QPoint()).y()))
            best = w;
    return tapWidget(best);
}

// Waits at most 3 seconds for running transfers, then gives the answers ms of event handling to
// take effect. A transfer that hangs is not reported; the walk goes on.
void ScreenWalk::settle(int ms) {
    waitUntil([] { return DataService::transfersRunning() == 0; }, 3000);
    processEvents(ms);
}

// Goes from the outside in: presented screens first, then the selected tab, then the top of its
// stack. A login screen presented in a navigation controller hides the shell from this search, and
// the result is null when the window has no root.
ViewController* ScreenWalk::top() const {
    ViewController* root = window()->rootViewController();
    // A screen presented over the whole window is on top of everything.
    while (root && root->presentedViewController())
        root = root->presentedViewController();
    if (auto* shell = qobject_cast<TabBarController*>(root))
        root = shell->viewControllers().value(shell->selectedIndex());
    if (auto* nav = qobject_cast<NavigationController*>(root))
        return nav->topViewController();
    return root;
}

// Looks for the list at the top level of the sample first, then among the first member's own. A
// missing list or an index past its end gives an empty map, not an error, so the stop goes on with
// empty values.
QVariantMap ScreenWalk::record(const QString& list, int index) const {
    const QJsonValue v = m_sample.value(list);
    if (v.isArray())
        return v.toArray().at(index).toObject().toVariantMap();
    // The member's own lists.
    return m_sample.value("members")
        .toArray()
        .at(0)
        .toObject()
        .value(list)
        .toArray()
        .at(index)
        .toObject()
        .toVariantMap();
}

// Each entry of members holds the person's data in a member object, beside their own lists.
QJsonObject ScreenWalk::member() const {
    return m_sample.value("members").toArray().at(0).toObject().value("member").toObject();
}

void ScreenWalk::home() {
    // Alerts go without an answer: none of their actions runs.
    for (AlertView* a : AlertView::visibleAlerts())
        delete a;
    ActivityOverlay::dismiss();
    for (QWidget* sheet : window()->findChildren<QWidget*>(QStringLiteral("ShareSheet")))
        sheet->deleteLater();
    // Toasts of the stop before run out.
    advance(4000);
    if (!m_shell || window()->rootViewController() != m_shell)
        return;
    // Every tab is taken back, not only the selected one, so a stop that opens another tab does
    // not meet screens left there.
    for (ViewController* vc : m_shell->viewControllers())
        if (auto* nav = qobject_cast<NavigationController*>(vc))
            nav->popToRootViewController(false);
    processEvents(20);
}

} // namespace kvr::test
