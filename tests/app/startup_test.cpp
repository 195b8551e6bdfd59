// Start-up against the fake service: the version check and its table of
// answers, the update offer and the end of the application, the automatic
// login, the refill on becoming active and the link call-backs; the media and
// code-reading libraries mapped only once the first scanner opens.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "LinkTaker.h"
#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/KVRInitViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "rental/KVRScanViewController.h"
#include "app/KVRTabBarController.h"
#include "platform/Application.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/WalletPayment.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

// Runs start-up in this process against a fake service. A test scripts the answer to command 30001
// and any login answer, then puts up the start-up screen alone or runs the whole launch, and polls
// the event loop until the root controller, an alert or a toast shows which way it went. "Login
// screen reached" means a navigation stack holding exactly one login controller, so a login with
// another screen pushed over it does not count. Two parameter tables cover the version answers and
// the update offer. The library tests at the end read memory maps instead, of this process and of
// the client program run as a child.
KVRLoginViewController* loginRoot() {
    auto* nav = qobject_cast<NavigationController*>(window()->rootViewController());
    return nav && nav->viewControllers().size() == 1 ? qobject_cast<KVRLoginViewController*>(nav->topViewController())
                                                     : nullptr;
}

// The network kind is pinned to WiFi because it decides which buttons the update offer has;
// without the override the result would depend on the machine running the tests.
class StartupTest : public ServiceTest {
public:
    // Public and static so that the lambdas in the version table, which are outside the fixture,
    // can call it too.
    static Reply version(const QString& v,
                         const QString& url = QStringLiteral("https://dl.example.com/kvr/manifest.plist")) {
        return Reply::ok(QJsonObject{{"apkVersion", v}, {"downloadUrl", url}});
    }

protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Reachability::setKindOverride(Reachability::Kind::WiFi);
    }
    void TearDown() override {
        // The override is set through a static call, so it has to be taken back here or the next
        // test in the same process would start with it.
        Reachability::setKindOverride(std::nullopt);
        ServiceTest::TearDown();
    }
    // The start-up screen as the window's root, with the client at that version.
    KVRInitViewController* start(const QString& clientVersion = QStringLiteral("1.2.0")) {
        // The version goes in before the controller becomes the root: making it the root is all it
        // takes for the check to be sent.
        auto* init = new KVRInitViewController;
        init->setAppVersion(clientVersion);
        window()->setRootViewController(init);
        return init;
    }
};

// ---- the version table -----------------------------------------------------

struct VersionCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* client;
    // A function rather than a ready answer: it runs inside the test, after SetUp, so a row can
    // also change settings for its own run.
    std::function<Reply()> answer;
    bool offersUpdate;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it, parameters would be printed as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses WithParamInterface and not TestWithParam, since the fixture already brings in testing::Test
// and a second copy of that base would be ambiguous.
class VersionTable : public StartupTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTable, ChoosesTheRootOrOffersTheUpdate) {
    const VersionCase& c = GetParam();
    // The row's answer is built before the screen starts, so a setting it overrides is in place
    // when the request goes out.
    fake.answerCmd("30001", c.answer());
    // Turns null if the controller is destroyed, so the later comparison with the root fails
    // cleanly and does not use a dangling pointer.
    QPointer<KVRInitViewController> init = start(QString::fromUtf8(c.client));
    ASSERT_TRUE(waitForCommand("30001"));
    const RecordedRequest r = fake.commands("30001").first();
    EXPECT_EQ(r.json.value("apkType").toString(), "3");
    // The check goes out before any login, so it carries no session code.
    EXPECT_EQ(r.pkCode, "");

    if (c.offersUpdate) {
        ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
        EXPECT_EQ(topAlert()->message(), "有重要功能的更新，请确定升级！");
        // The alert alone does not show that the splash stays; these 100 ms give a wrong change of
        // root time to happen before the check.
        processEvents(100);
        EXPECT_EQ(window()->rootViewController(), init.data()) << "the splash stays while the update is offered";
        EXPECT_FALSE(app->onStart);
    } else {
        ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
        EXPECT_TRUE(app->onStart);
        // Goes through every visible alert and rules out only the update text, so an alert about a
        // failed check would not break the row.
        for (AlertView* a : AlertView::visibleAlerts())
            EXPECT_NE(a->message(), "有重要功能的更新，请确定升级！");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTable,
    testing::Values(VersionCase{"ThirdPartOnly", "1.2.0", [] { return StartupTest::version("1.2.5"); }, false},
                    VersionCase{"MinorUp", "1.2.9", [] { return StartupTest::version("1.3"); }, true},
                    VersionCase{"MinorDown", "1.2", [] { return StartupTest::version("1.1"); }, true},
                    VersionCase{"MajorDiffers", "1.2.0", [] { return StartupTest::version("2.2.0"); }, true},
                    VersionCase{"EqualWithoutDots", "2", [] { return StartupTest::version("2"); }, false},
                    VersionCase{"MissingSecondPart", "2.0", [] { return StartupTest::version("2"); }, true},
                    // A success without a usable version is a failed check, not an update.
                    VersionCase{"MissingVersion", "1.0.0", [] { return Reply::ok(QJsonObject{}); }, false},
                    VersionCase{"EmptyVersion", "1.0.0", [] { return StartupTest::version(""); }, false},
                    VersionCase{"DataNotAnObject", "1.0.0", [] { return Reply::ok(QJsonValue("9.0")); }, false},
                    VersionCase{"TimedOut", "1.0.0",
                                [] {
                                    // The answer is held under a name that no test here releases,
                                    // so only the 0.3 timeout can end the check. Its version 9.0
                                    // would count as an update against 1.0.0, so the missing offer
                                    // shows that it played no part.
                                    Settings::setOverride(QString::fromLatin1(Settings::TimeoutSeconds), "0.3");
                                    return StartupTest::version("9.0").held("never");
                                },
                                false},
                    VersionCase{"FailureAnswer", "1.0.0", [] { return Reply::fail("服务器维护中"); }, false},
                    VersionCase{"NoAnswer", "1.0.0", [] { return Reply::status(500); }, false},
                    VersionCase{"SessionExpiry", "1.0.0", [] { return Reply::expired(); }, false}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// ---- the update offer ------------------------------------------------------

constexpr int kOpenerMissing = -1;
// Both markers are negative and so cannot be mistaken for a real exit code, which lets them share
// the openerExit field.
constexpr int kOpenerRunning = -2; // still running after the grace

// The network kind, the download address and the opener's behaviour go in; the buttons, the tag,
// the link handed over and the ending are what must come out. `press` names the button by its
// title.
struct OfferCase {
    const char* name;
    Reachability::Kind kind;
    QStringList buttons;
    int tag;
    const char* press;
    const char* downloadUrl;
    const char* opened; // "" = nothing handed over
    int openerExit;     // or kOpenerMissing, kOpenerRunning
    bool exits;         // else toasts and goes on as after a failed check
};

void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateOffer : public StartupTest, public testing::WithParamInterface<OfferCase> {};

// One path for all rows: offer, button, hand-over, then either the fade and the end of the
// application or a toast and the login screen.
TEST_P(UpdateOffer, EndsAfterATakenHandOverElseToastsAndGoesOn) {
    const OfferCase& c = GetParam();
    LinkTaker links({"itms-services"});
    // The markers must not reach the link taker as exit codes. Running has its own call, and
    // max(-1, 0) gives a missing opener a harmless 0, which is not used because the opener's path
    // is then replaced by one that does not exist.
    if (c.openerExit == kOpenerRunning)
        links.keepRunning();
    else
        links.answerWith(std::max(c.openerExit, 0));
    if (c.openerExit == kOpenerMissing)
        Settings::setOverride(Application::OpenerKey, "/nonexistent/xdg-open");
    // Replaces the WiFi set in SetUp, and must come before the start because the offer's buttons
    // depend on it.
    Reachability::setKindOverride(c.kind);
    fake.answerCmd("30001", version("9.0", QString::fromUtf8(c.downloadUrl)));
    // Both spies are attached before the start, so no signal can be sent before they are
    // listening.
    QSignalSpy opened(Application::shared(), &Application::urlOpened);
    QSignalSpy ended(Application::shared(), &Application::terminating);
    start();
    ASSERT_TRUE(waitUntil([] { return topAlert() != nullptr; }));
    EXPECT_EQ(topAlert()->title(), "提示");
    EXPECT_EQ(topAlert()->buttonTitles(), c.buttons);
    EXPECT_EQ(topAlert()->tag(), c.tag);
    ASSERT_TRUE(pressAlertButton(QString::fromUtf8(c.press)));
    // An opener that has not exited yet gives no result to act on. Once it has recorded the link,
    // the window must still be fully opaque; only when the grace has passed is a running opener
    // taken as a success.
    if (c.openerExit == kOpenerRunning) {
        ASSERT_TRUE(waitUntil([&] { return links.takenTexts().size() == 1; }));
        EXPECT_EQ(window()->windowOpacity(), 1.0) << "nothing before the grace";
        advance(Application::HandOverGraceMs);
    }
    // The checks below read their values at once without waiting, so the hand-over has to be over
    // by this point.
    ASSERT_TRUE(LinkTaker::settle());

    if (QByteArray(c.opened).isEmpty()) {
        EXPECT_EQ(opened.count(), 0);
    } else {
        ASSERT_EQ(opened.count(), 1);
        // Compared fully encoded: the default form decodes some escapes and could hide a wrongly
        // encoded address.
        EXPECT_EQ(opened.first().first().toUrl().toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
        // The signal's second argument tells whether the link was taken. It can be compared with
        // `exits` because the row that exits without opening anything goes through the other
        // branch.
        EXPECT_EQ(opened.first().at(1).toBool(), c.exits);
    }
    if (!c.exits) {
        EXPECT_EQ(toasts(), QStringList{"无法打开下载链接"});
        EXPECT_TRUE(waitUntil([] { return loginRoot() != nullptr; })) << "the root is chosen as after a failed check";
        // Three seconds is well past the one-second fade, so an end set going by mistake would
        // have happened by now.
        advance(3000);
        EXPECT_EQ(ended.count(), 0);
        EXPECT_EQ(window()->windowOpacity(), 1.0);
        return;
    }
    EXPECT_TRUE(toasts().isEmpty());
    // The window fades for a second before the application ends.
    EXPECT_EQ(window()->windowOpacity(), 0.0);
    // 999 and then 1 pins the end to exactly 1000 ms after the hand-over, neither earlier nor
    // later.
    advance(999);
    EXPECT_EQ(ended.count(), 0);
    advance(1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.first().first().toInt(), 0);
}

// The download address is itself a query value, so its own separators are escaped: "?v=9&x=a b"
// becomes "%3Fv%3D9%26x%3Da%20b". With a bare "&" the x part would turn into a parameter of the
// outer link.
const char* const kWifiManifest =
    "itms-services://"
    "?action=download-manifest&url=https%3A%2F%2Fdl.example.com%2Fkvr%2Fmanifest.plist%3Fv%3D9%26x%3Da%20b";
const char* const kMobileManifest =
    "itms-services://?action=download-manifest&url=http%3A%2F%2Fdl.example.com%2Fm.plist";

// WiFi gets a single button and tag 100; mobile and unknown networks get two buttons and tag 200.
// Exit code 0 or an opener still running counts as taken, while 1, 3, 4 or a missing opener does
// not. Choosing "later" opens nothing and still ends the application. A file address, text that is
// no web address and an empty one are refused before any opener runs, with the same toast as a
// failed hand-over.
INSTANTIATE_TEST_SUITE_P(
    Offers, UpdateOffer,
    testing::Values(
        OfferCase{"WifiConfirms",
                  Reachability::Kind::WiFi,
                  {"确定"},
                  100,
                  "确定",
                  "https://dl.example.com/kvr/manifest.plist?v=9&x=a b",
                  kWifiManifest,
                  0,
                  true},
        OfferCase{"MobileUpgrades",
                  Reachability::Kind::Mobile,
                  {"稍后升级", "升级"},
                  200,
                  "升级",
                  "http://dl.example.com/m.plist",
                  kMobileManifest,
                  0,
                  true},
        OfferCase{"MobileLater",
                  Reachability::Kind::Mobile,
                  {"稍后升级", "升级"},
                  200,
                  "稍后升级",
                  "http://dl.example.com/m.plist",
                  "",
                  0,
                  true},
        OfferCase{"UnknownNetworkAsksLikeMobile",
                  Reachability::Kind::Unknown,
                  {"稍后升级", "升级"},
                  200,
                  "升级",
                  "http://dl.example.com/m.plist",
                  kMobileManifest,
                  0,
                  true},
        OfferCase{"OpenerStillRunning",
                  Reachability::Kind::WiFi,
                  {"确定"},
                  100,
                  "确定",
                  "https://dl.example.com/kvr/manifest.plist?v=9&x=a b",
                  kWifiManifest,
                  kOpenerRunning,
                  true},
        OfferCase{"NoHandler",
                  Reachability::Kind::WiFi,
                  {"确定"},
                  100,
                  "确定",
                  "https://dl.example.com/kvr/manifest.plist?v=9&x=a b",
                  kWifiManifest,
                  3,
                  false},
        OfferCase{"OpenerUsageError",
                  Reachability::Kind::Mobile,
                  {"稍后升级", "升级"},
                  200,
                  "升级",
                  "http://dl.example.com/m.plist",
                  kMobileManifest,
                  1,
                  false},
        OfferCase{"OpenerActionFailed",
                  Reachability::Kind::WiFi,
                  {"确定"},
                  100,
                  "确定",
                  "http://dl.example.com/m.plist",
                  kMobileManifest,
                  4,
                  false},
        OfferCase{"OpenerMissing",
                  Reachability::Kind::WiFi,
                  {"确定"},
                  100,
                  "确定",
                  "http://dl.example.com/m.plist",
                  kMobileManifest,
                  kOpenerMissing,
                  false},
        OfferCase{
            "NotAWebAddress", Reachability::Kind::WiFi, {"确定"}, 100, "确定", "file:///etc/passwd", "", 0, false},
        OfferCase{"InjectedQuery", Reachability::Kind::WiFi, {"确定"}, 100, "确定", "x&action=evil", "", 0, false},
        OfferCase{"NoAddress", Reachability::Kind::WiFi, {"确定"}, 100, "确定", "", "", 0, false}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

// ---- launch ----------------------------------------------------------------

TEST_F(StartupTest, LaunchShowsTheSplashInAPhoneSizedWindowThenTheLoginScreen) {
    // Answers with the client's own version, so no update is offered, and holds the answer back so
    // that the splash can be examined while the check is still open.
    fake.answerCmd("30001", version(QStringLiteral(KVR_VERSION)).held("version"));
    // Both counts start above zero, so the zeros expected below can only come from the launch.
    Application::shared()->setApplicationIconBadgeNumber(4);
    app->session()->setUnreadCount(9);
    ASSERT_TRUE(app->didFinishLaunching());
    Window* w = app->window();
    ASSERT_EQ(Application::shared()->keyWindow(), w);
    EXPECT_TRUE(w->isKeyAndVisible());
    EXPECT_EQ(w->size(), QSize(375, 667));
    EXPECT_EQ(app->newMessageCount(), 0);
    EXPECT_EQ(Application::shared()->applicationIconBadgeNumber(), 0);
    auto* init = qobject_cast<KVRInitViewController*>(w->rootViewController());
    ASSERT_TRUE(init);
    auto* splash = byName<ImageView>("splash", w);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->imageName(), "租赁引导页3");
    EXPECT_EQ(splash->geometry(), w->rect());

    ASSERT_TRUE(waitForCommand("30001"));
    processEvents(50);
    // Compared with the controller found before the wait, so a second start-up screen put in its
    // place would fail as well.
    EXPECT_EQ(w->rootViewController(), init) << "nothing is chosen before the version answer";
    fake.release("version");
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
    // Automatic login was not switched on here, so the login screen must come up without a login
    // request.
    EXPECT_EQ(fake.requestsTo("auth/login.json").size(), 0);
}

// ---- automatic login -------------------------------------------------------

TEST_F(StartupTest, AutomaticLoginWithARememberedLoginShowsTheTabShell) {
    UserDefaults::setValue(UserDefaults::AutoLogin, true);
    rememberLogin("13912345678", "123456");
    fake.answerCmd("30001", version("1.2.0"));
    fake.answer("auth/login.json", Reply::ok(sampleSession()));
    start();
    ASSERT_TRUE(
        waitUntil([] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()) != nullptr; }));
    const RecordedRequest login = fake.requestsTo("auth/login.json").first();
    EXPECT_EQ(login.json.value("loginID").toString(), "13912345678");
    EXPECT_EQ(login.json.value("password").toString(), "123456");
    // The login goes out before a session exists and carries the literal text "pkCode", unlike the
    // version check, whose code is empty.
    EXPECT_EQ(login.pkCode, "pkCode");
    ASSERT_TRUE(app->userSession().has_value());
    EXPECT_EQ(app->userSession()->value("pkCode").toString(), "TOKEN-1");
    // The two requests must not run side by side: the login may start only after the version
    // answer has ruled out an update.
    EXPECT_EQ(fake.requests().first().cmd, "30001") << "the login follows the version answer";
}

TEST_F(StartupTest, AutomaticLoginThatFailsToastsAndShowsTheLoginScreen) {
    UserDefaults::setValue(UserDefaults::AutoLogin, true);
    rememberLogin("13912345678", "wrong");
    fake.answerCmd("30001", version("1.2.0"));
    fake.answer("auth/login.json", Reply::fail("密码错误"));
    start();
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
    // Exactly one request: a refused login is not tried again.
    EXPECT_EQ(fake.requestsTo("auth/login.json").size(), 1);
    EXPECT_TRUE(toasts().contains("密码错误"));
    EXPECT_FALSE(app->userSession().has_value());
}

TEST_F(StartupTest, AutomaticLoginWithoutARememberedPasswordSendsNothing) {
    UserDefaults::setValue(UserDefaults::AutoLogin, QString());
    rememberLogin("13912345678", "");
    fake.answerCmd("30001", version("1.2.0"));
    start();
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
    // A request sent late would slip past a check made as soon as the login screen appears, so the
    // loop runs on for a while first.
    processEvents(100);
    EXPECT_EQ(fake.requestsTo("auth/login.json").size(), 0);
}

TEST_F(StartupTest, AutomaticLoginOnAnotherDeviceOpensDeviceBindingOverAFreshLoginScreen) {
    UserDefaults::setValue(UserDefaults::AutoLogin, true);
    rememberLogin("13912345678", "123456");
    fake.answerCmd("30001", version("1.2.0"));
    // The code 3 in the failure's data is what leads to device binding; a failure without it, as
    // in the wrong-password test, only gives a toast and the login screen.
    fake.answer("auth/login.json", Reply::fail("该账号已在其他设备绑定", QJsonObject{{"code", 3}}));
    start();
    ASSERT_TRUE(waitUntil([] {
        auto* nav = qobject_cast<NavigationController*>(window()->rootViewController());
        return nav && qobject_cast<KVRDeviceViewController*>(nav->topViewController());
    }));
    auto* nav = qobject_cast<NavigationController*>(window()->rootViewController());
    // The login screen lies beneath the binding screen, which makes two controllers. loginRoot()
    // would return null here, hence the separate wait above.
    ASSERT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(qobject_cast<KVRLoginViewController*>(nav->viewControllers().first()));
    auto* device = qobject_cast<KVRDeviceViewController*>(nav->topViewController());
    EXPECT_EQ(device->phoneNO(), "13912345678");
    EXPECT_TRUE(device->navigationItem().hidesBackButton);
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->message(), "该账号已在其他设备绑定");
    EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "确定"}));
    // The message is already in the alert and must not be shown a second time as a toast.
    EXPECT_FALSE(toasts().contains("该账号已在其他设备绑定"));
    // Either button only dismisses.
    ASSERT_TRUE(pressAlertButton("确定"));
    processEvents(50);
    EXPECT_EQ(nav->topViewController(), device);
}

// Expiry is a different kind of answer from a failure. What matters is that start-up does not stay
// on the splash when it arrives in the middle of the login.
TEST_F(StartupTest, SessionExpiryDuringTheAutomaticLoginStillShowsTheLoginScreen) {
    UserDefaults::setValue(UserDefaults::AutoLogin, true);
    rememberLogin("13912345678", "123456");
    fake.answerCmd("30001", version("1.2.0"));
    fake.answer("auth/login.json", Reply::expired());
    start();
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
}

// ---- becoming active -------------------------------------------------------

TEST_F(StartupTest, TheWindowComingBackRefillsTheLoginScreenFromTheRememberedLogin) {
    fake.answerCmd("30001", version(QStringLiteral(KVR_VERSION)));
    app->didFinishLaunching();
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
    KVRLoginViewController* login = loginRoot();
    processEvents(100);
    // Remembered only after the login screen is up and its events have run, so the values can
    // reach the fields only through the window's return.
    rememberLogin("13912345678", "123456");
    // Two ways for a window to go and come back, each with its own pair of steps; both must set
    // off the refill.
    const struct {
        const char* what;
        std::function<void(Window*)> away, back;
    } returns[] = {
        {"restored from minimised", [](Window* w) { w->showMinimized(); }, [](Window* w) { w->showNormal(); }},
        {"shown after hidden", [](Window* w) { w->hide(); }, [](Window* w) { w->show(); }},
    };
    for (const auto& r : returns) {
        SCOPED_TRACE(r.what);
        // Typed afresh in each round. Otherwise the second round would find the values filled in
        // by the first and pass without a refill.
        setText(login->userNameTF(), "typed");
        setText(login->pwdTF(), "typed-pw");
        r.away(window());
        processEvents(50);
        // Going away must leave the text alone; the refill belongs to the return.
        EXPECT_EQ(login->userNameTF()->text(), "typed");
        r.back(window());
        ASSERT_TRUE(waitUntil([&] { return login->userNameTF()->text() == "13912345678"; }));
        EXPECT_EQ(login->pwdTF()->text(), "123456");
        EXPECT_EQ(loginRoot(), login) << "the same stack stays the root";
    }

    // Someone logged in: nothing is refilled any more.
    signIn();
    // Differs from what the fields hold, so a refill would show: the name would change from
    // 13912345678 to 13900000000.
    rememberLogin("13900000000", "654321");
    window()->showMinimized();
    processEvents(50);
    window()->showNormal();
    processEvents(300);
    EXPECT_EQ(login->userNameTF()->text(), "13912345678");
}

TEST_F(StartupTest, TheLoginScreenKeepsWhatTheMemberTypedAcrossAChangeOfFocus) {
    fake.answerCmd("30001", version(QStringLiteral(KVR_VERSION)));
    // Differs from what is typed later, so an unwanted refill would be seen in both fields.
    rememberLogin("13912345678", "123456");
    app->didFinishLaunching();
    ASSERT_TRUE(waitUntil([] { return loginRoot() != nullptr; }));
    KVRLoginViewController* login = loginRoot();
    processEvents(100);
    // The member copies a password from another program's window and comes back.
    setText(login->userNameTF(), "13800000000");
    setText(login->pwdTF(), "pasted");
    // Only the focus moves here, the window being neither hidden nor minimised, and that must not
    // count as coming back. The refill would otherwise wipe out a password just pasted.
    ASSERT_TRUE(focusAwayAndBack(window()));
    ASSERT_TRUE(focusAwayAndBack(window()));
    processEvents(300);
    EXPECT_EQ(login->userNameTF()->text(), "13800000000");
    EXPECT_EQ(login->pwdTF()->text(), "pasted");
}

// ---- link call-backs -------------------------------------------------------

TEST_F(StartupTest, WalletLinksPostOnlyAPendingCheckoutsResultOtherHostsPostNothing) {
    // Catches the payment page that payOrder opens, since the return address with its state value
    // can be read only from that page's query.
    LinkTaker pages({"http"});
    QSignalSpy paid(app, &AppDelegate::paySucceedNOtifi);
    WalletPayment::payOrder("orderNo=N1&totalFee=1.00&sign=x", "tarvelion", {});
    ASSERT_TRUE(LinkTaker::settle());
    // value(0) gives an empty string when no page was taken, so the next check fails instead of
    // reading past the list. The decoding yields the return address as a plain link that can be
    // added to.
    const QString back = QUrlQuery(pages.taken().value(0)).queryItemValue("returnUrl", QUrl::FullyDecoded);
    ASSERT_TRUE(back.startsWith("tarvelion://safepay/?state=")) << back.toStdString();

    // QUrl lower-cases the scheme, so the capital letter makes no difference. The link lacks the
    // state value, so it posts nothing and leaves the checkout pending.
    EXPECT_FALSE(app->openURL(QUrl("Tarvelion://safepay/?resultStatus=9000&orderNo=N1"), "wallet"));
    processEvents(100);
    EXPECT_EQ(paid.count(), 0) << "no value: a forged result";
    EXPECT_EQ(WalletPayment::pendingCount(), 1);

    // The return address already has a query, so the result is added with "&". openURL returns
    // false here too, although the result is posted: its return value does not tell whether a link
    // was accepted.
    EXPECT_FALSE(app->openURL(QUrl(back + "&resultStatus=9000&orderNo=N1&memo=%E6%88%90%E5%8A%9F"), "wallet"));
    ASSERT_TRUE(waitUntil([&] { return paid.count() == 1; }));
    const QVariantMap result = paid.first().first().toMap();
    EXPECT_EQ(result.value("resultStatus").toString(), "9000");
    EXPECT_EQ(result.value("memo").toString(), "成功");
    EXPECT_EQ(WalletPayment::pendingCount(), 0);

    // This host posts the same signal without a state value, but with an empty map: the link's
    // status and code are not passed on.
    app->openURL(QUrl("Tarvelion://platformapi/?resultStatus=9000&auth_code=X"), "wallet");
    ASSERT_TRUE(waitUntil([&] { return paid.count() == 2; }));
    EXPECT_TRUE(paid.at(1).first().toMap().isEmpty());

    app->openURL(QUrl("Tarvelion://share/?resultStatus=9000"), "other");
    // The same link as the accepted one. Its state value went with the pending checkout, so the
    // repeat posts nothing and the count stays at 2.
    app->openURL(QUrl(back + "&resultStatus=9000&orderNo=N1"), "wallet");
    EXPECT_FALSE(app->handleOpenURL(QUrl("Tarvelion://safepay/?resultStatus=9000")));
    processEvents(100);
    EXPECT_EQ(paid.count(), 2) << "a value is used once";
}

// ---- libraries on first use ----------------------------------------------

// Libraries loaded only for a scan, a camera shot or a spoken prompt.
const char* const kMediaLibraries[] = {"libQt6Multimedia.so", "libZXing.so"};
// The software OpenGL driver (Qt Gui itself links only the small dispatch libraries).
const char* const kOpenGlLibraries[] = {"libLLVM",     "swrast_dri",  "libgallium",
                                        "libGLX_mesa", "libEGL_mesa", "libglapi"};

// The path is whatever follows the first "/" on a line; anonymous memory and entries such as
// [heap] have none and are skipped. An unreadable file gives an empty list, which looks just like
// "no such library mapped", so a caller has to check for that itself.
QStringList mappedFiles(const QString& maps) {
    QFile f(maps);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    // Read in one go because files under /proc report a size of zero, which makes loops that test
    // for the end stop too early.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            files << QString::fromLocal8Bit(line.mid(slash));
    }
    // A library is mapped in several segments, each with a line of its own.
    files.removeDuplicates();
    return files;
}

// Those of the files whose names start with one of `names`.
template <size_t N>
QStringList among(const QStringList& files, const char* const (&names)[N]) {
    // Only the last part of the path is compared, by prefix, so a version suffix does not matter:
    // "libQt6Multimedia.so" matches "libQt6Multimedia.so.6" but not
    // "libQt6MultimediaWidgets.so.6".
    QStringList out;
    for (const QString& file : files)
        for (const char* name : names)
            if (file.section(QLatin1Char('/'), -1).startsWith(QLatin1String(name)))
                out << file;
    return out;
}

// Looks at this process at the moment of the call, so a library that an earlier test in the same
// process loaded and left mapped is found as well.
template <size_t N>
QStringList mapped(const char* const (&names)[N]) {
    return among(mappedFiles(QStringLiteral("/proc/self/maps")), names);
}

class LibrariesTest : public StartupTest {
protected:
    // Starts as the client does, logging in automatically, up to the map home.
    void startToTheMapHome() {
        // A failed ASSERT leaves only this helper and the test carries on; the tests then stop at
        // their own check that the scanner opened.
        UserDefaults::setValue(UserDefaults::AutoLogin, true);
        rememberLogin("13912345678", "123456");
        fake.answerCmd("30001", version(QStringLiteral(KVR_VERSION)));
        fake.answer("auth/login.json", Reply::ok(sampleSession()));
        ASSERT_TRUE(app->didFinishLaunching());
        ASSERT_TRUE(waitUntil([] { return qobject_cast<KVRTabBarController*>(window()->rootViewController()); }));
        // Gives the map home time to load whatever it loads late, so that this is seen before the
        // scanner opens.
        processEvents(300);
    }
    // The files the client program has mapped when its first request arrives, run on that
    // platform (and X display) with a home of its own.
    QStringList clientFilesAtFirstRequest(const QString& platform, const QString& display = QString()) {
        // Declared before the process, and so removed after it: the client's home exists for as
        // long as the client runs.
        QTemporaryDir home;
        // Holding the answer stops the client at its first request, so its map is read at the same
        // point of start-up each time.
        fake.answerCmd("30001", version(QStringLiteral(KVR_VERSION)).held("version"));
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("KVR_BASE_URL", fake.baseUrl());
        // A socket of its own. On a shared one, a client already running would be handed this
        // start and the new process would exit without sending a request.
        env.insert("KVR_LINKS_SOCKET", home.filePath("links"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(KVR_CLIENT_BIN), {});
        // Stays empty if the client never gets as far as a request. The failure is recorded with
        // ADD_FAILURE because ASSERT cannot be used in a function that returns a value.
        QStringList files;
        if (client.waitForStarted() && waitForCommand("30001", 1, 20000))
            files = mappedFiles(QStringLiteral("/proc/%1/maps").arg(client.processId()));
        else
            ADD_FAILURE() << "the client sent no request";
        // Released on the failure path too, so no held answer is left behind. The map has been
        // read by now, which must happen while the process is alive because its /proc entry goes
        // with it.
        fake.release("version");
        client.kill();
        client.waitForFinished();
        return files;
    }
    // The member opens the scanner from the map home's "+" menu.
    KVRScanViewController* openScanner() {
        // Each step returns null if its widget is missing or cannot be clicked, so a caller needs
        // to check only the final result.
        QWidget* add = byName<QWidget>("addBut");
        if (!add || !click(add))
            return nullptr;
        // The leading spaces are part of the row's text and have to match.
        QWidget* row = byText(QStringLiteral("      扫一扫"));
        if (!row || !click(row))
            return nullptr;
        processEvents(100);
        auto* tabs = qobject_cast<KVRTabBarController*>(window()->rootViewController());
        auto* nav = tabs ? qobject_cast<NavigationController*>(tabs->selectedViewController()) : nullptr;
        return nav ? qobject_cast<KVRScanViewController*>(nav->topViewController()) : nullptr;
    }
};

TEST_F(LibrariesTest, MediaLibrariesAreMappedOnlyOnceTheFirstScannerOpens) {
    startToTheMapHome();
    // Joined into one string so that a failure prints the paths of the libraries found, not just a
    // count.
    EXPECT_EQ(mapped(kMediaLibraries).join(QLatin1Char(' ')).toStdString(), "") << "mapped before anyone scanned";

    KVRScanViewController* scan = openScanner();
    ASSERT_TRUE(scan);
    const QStringList after = mapped(kMediaLibraries);
    // Also proves that the names in the list are right: a misspelt one would satisfy the check
    // made before the scan but fails here.
    for (const char* name : kMediaLibraries)
        EXPECT_TRUE(after.join(' ').contains(QLatin1String(name))) << name << " not loaded by the scanner";
}

TEST_F(LibrariesTest, AMediaModuleThatCannotBeLoadedLeavesTheScannerWithoutACameraAndTheClientGoingOn) {
    // Must be set before the scanner opens, which is when the module is loaded.
    Settings::setOverride(QString::fromLatin1(Settings::MediaModule), QStringLiteral("/nonexistent/kvr_media"));
    startToTheMapHome();
    KVRScanViewController* scan = openScanner();
    ASSERT_TRUE(scan);
    ASSERT_TRUE(waitUntil([&] { return byName<QWidget>("noCameraLabel", scan)->isVisible(); }));
    EXPECT_TRUE(byName<QWidget>("pictureBut", scan)->isVisible());
    EXPECT_EQ(mapped(kMediaLibraries).join(QLatin1Char(' ')).toStdString(), "");

    // The scanner leaves as ever, and the map home is there to use.
    QPointer<KVRScanViewController> gone = scan;
    ASSERT_TRUE(click(byName<QWidget>("naviBack", scan)));
    ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
    ASSERT_TRUE(qobject_cast<KVRTabBarController*>(window()->rootViewController()));
    EXPECT_TRUE(byName<QWidget>("addBut")->isVisible());
}

// The client program itself: nothing of the media libraries is linked in.
TEST_F(LibrariesTest, TheClientProgramStartsWithoutTheMediaLibraries) {
    const QStringList files = clientFilesAtFirstRequest(QStringLiteral("offscreen"));
    // Without this, an empty list from a failed start would satisfy the next check.
    EXPECT_FALSE(files.isEmpty());
    EXPECT_EQ(among(files, kMediaLibraries).join(QLatin1Char(' ')).toStdString(), "");
}

// On an X display, where a shared OpenGL context set up at start would load the driver:
// the real client program, as a member starts it.
TEST_F(LibrariesTest, TheClientOnAnXDisplayStartsWithoutOpenGl) {
    QProcess x;
    // With -displayfd the server picks a free display and writes its number to standard output, so
    // runs side by side do not compete for a fixed one.
    x.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // A machine without this program skips the test and does not fail it.
    if (!x.waitForStarted())
        GTEST_SKIP() << "no Xvfb here";
    // The number may arrive in pieces and is complete only at the line break. The loop also ends
    // when nothing comes for ten seconds, and the check after it then fails.
    QByteArray number;
    while (!number.contains('\n') && x.waitForReadyRead(10000))
        number += x.readAllStandardOutput();
    ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb gave no display";
    // The display name is a colon and the trimmed number: "99\n" becomes ":99".
    const QStringList files =
        clientFilesAtFirstRequest(QStringLiteral("xcb"), QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
    EXPECT_FALSE(files.isEmpty());
    EXPECT_EQ(among(files, kOpenGlLibraries).join(QLatin1Char(' ')).toStdString(), "");
    EXPECT_EQ(among(files, kMediaLibraries).join(QLatin1Char(' ')).toStdString(), "");
    // Waits for the server to end by itself, so that it can give up its display before the
    // QProcess object is destroyed.
    x.terminate();
    x.waitForFinished();
}

} // namespace
