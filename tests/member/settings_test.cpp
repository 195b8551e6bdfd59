// Settings against the fake service: the rows (the inspection row only for
// the staff card), the automatic-login switch, the update check's table of
// answers, and "升级": the exact link handed over, then one exit two seconds
// later; a refused or unusable link keeps the application running.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LinkTaker.h"
#include "ServiceTest.h"
#include "app/account/KVREditPasswdViewController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/core/AppVersion.h"
#include "member/KVRMySettingViewController.h"
#include "platform/ActivityOverlay.h"
#include "member/KVRSettingViewController.h"
#include "member/KVRValidateViewController.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"

using namespace kvr;
using namespace kvr::test;
using Reply = kvr::test::Answer;

namespace {

const QString kAutoLogin = QLatin1String(UserDefaults::AutoLogin);

// The default address contains ?, &, = and a space on purpose: the update check must keep it as
// received, and the upgrade must encode it.
Reply version(const QString& v,
              const QString& url = QStringLiteral("https://dl.example.com/kvr/manifest.plist?v=2&x=a b")) {
    return Reply::ok(QJsonObject{{"apkVersion", v}, {"downloadUrl", url}});
}

class SettingsTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        signIn();
        // The Me tab under the settings loads on appearing; quiet answers keep its toasts out.
        for (const char* cmd : {"10005", "70001", "60001", "60004"})
            fake.answerCmd(cmd, Reply::ok(QJsonObject{{"list", QJsonArray()}}));
        // check() takes any toast as the answer having arrived, so each test has to start with
        // none.
        clearToasts();
    }
    // The Me tab's stack with the settings pushed, given that card type
    // (std::nullopt: the Me tab had no record to hand over).
    KVRSettingViewController* openSettings(std::optional<QString> cardType = QString()) {
        // Every call builds a new stack and makes it the window's root, so a test can call this
        // once for each case of a table.
        nav = new NavigationController(new KVRMySettingViewController);
        window()->setRootViewController(nav);
        auto* s = new KVRSettingViewController;
        s->setTitleLabStr(QStringLiteral("设置"));
        // std::nullopt leaves setCardType() uncalled, which is a different case from calling it
        // with an empty string.
        if (cardType)
            s->setCardType(*cardType);
        nav->pushViewController(s, false);
        // The Me tab's loads hold the activity overlay over the screen until answered.
        EXPECT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
        processEvents(10);
        return s;
    }
    // Taps the version row and waits for its answer to show.
    void check(KVRSettingViewController* s) {
        // Counted before the tap, so that the wait is for one request more than before and also
        // works when the screen has been checked already.
        const int sent = int(fake.commands("30001").size());
        click(byName<Button>("upBut", s));
        ASSERT_TRUE(waitForCommand("30001", sent + 1));
        // Either outcome ends the wait. A toast or an alert left from earlier would end it at
        // once, so both must be gone before check() is called.
        ASSERT_TRUE(waitUntil([] { return !toasts().isEmpty() || topAlert(); }));
    }
    NavigationController* nav = nullptr;
    // Every test in this fixture takes over itms-services links, so an upgrade reaches this
    // recorder and its answers can be chosen by the test.
    LinkTaker links{{"itms-services"}};
};

TEST_F(SettingsTest, RowsInOrderWithTheVersionAndTheInspectionRowOnlyForTheStaffCard) {
    // Only the card type "1" brings the inspection row. An empty type, an unknown one such as "2"
    // and no record at all are treated like an ordinary member.
    const struct {
        const char* name;
        std::optional<QString> cardType;
        bool inspection;
    } cases[] = {
        {"staff", QStringLiteral("1"), true}, {"member", QStringLiteral("0"), false}, {"empty", QString(), false},
        {"no record", std::nullopt, false},   {"other", QStringLiteral("2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = openSettings(c.cardType);
        EXPECT_EQ(s->shownTitle(), "设置");
        QStringList names;
        QList<int> tops;
        // The names are looked up in this fixed order, so the list of names only proves which rows
        // exist. Their order on the screen is proved by the positions collected next to them.
        for (const char* n : {"editPasswdBut", "upBut", "autoLoginBut", "ycBut"}) {
            if (auto* b = byName<Button>(n, s)) {
                names << n;
                tops << b->y();
                EXPECT_EQ(b->height(), 44);
                EXPECT_EQ(b->width(), s->width());
            }
        }
        QStringList expected{"editPasswdBut", "upBut", "autoLoginBut"};
        if (c.inspection)
            expected << "ycBut";
        EXPECT_EQ(names, expected);
        // Each row is 44 high and 13 apart from the next, so the tops must grow by 44 + 13 = 57. A
        // row in the wrong place would give a negative or a larger step.
        for (int i = 1; i < tops.size(); ++i)
            EXPECT_EQ(tops[i] - tops[i - 1], 57) << "13 points between rows";
        EXPECT_EQ(byName<Button>("upBut", s)->findChild<QLabel*>("rowTitle")->text(),
                  "当前版本" + AppVersion::current());
        EXPECT_TRUE(byText("（检查更新）", s));
        EXPECT_EQ(byName<Button>("autoLoginBut", s)->findChild<QLabel*>("rowTitle")->text(), "  自动登录");
        if (c.inspection) {
            EXPECT_EQ(byName<Button>("ycBut", s)->findChild<QLabel*>("rowTitle")->text(), "扫一扫验车");
            // Drops the requests made while the settings were opening, so that the count of 0
            // below speaks of the scanner alone.
            fake.clearRequests();
            EXPECT_TRUE(click(byName<Button>("ycBut", s)));
            processEvents(50);
            auto* scanner = qobject_cast<KVRValidateViewController*>(nav->topViewController());
            ASSERT_TRUE(scanner) << "the inspection scanner";
            EXPECT_EQ(scanner->shownTitle(), "扫一扫验车");
            EXPECT_EQ(fake.count(), 0) << "nothing is asked before a code is read";
            nav->popViewController(false);
            processEvents(50);
        }
    }
}

TEST_F(SettingsTest, PasswordRowPushesTheChangeScreen) {
    auto* s = openSettings();
    click(byName<Button>("editPasswdBut", s));
    processEvents(10);
    auto* change = qobject_cast<KVREditPasswdViewController*>(nav->topViewController());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->shownTitle(), "修改密码");
    EXPECT_TRUE(change->hidesBottomBarWhenPushed());
}

// ---- automatic login --------------------------------------------------------

TEST_F(SettingsTest, TheSwitchShowsAnyStoredObjectAndWritesOneOrRemoves) {
    // The switch goes by whether the key exists, not by its value: a stored "0" and a stored false
    // both show it on.
    const struct {
        const char* name;
        std::optional<QVariant> stored;
        bool on;
    } cases[] = {
        {"nothing stored", std::nullopt, false},
        {"\"1\"", QVariant(QStringLiteral("1")), true},
        {"\"0\" is still an object", QVariant(QStringLiteral("0")), true},
        {"a Boolean false", QVariant(false), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the key behind, and its mere presence would turn the
        // switch on.
        UserDefaults::remove(kAutoLogin);
        if (c.stored)
            UserDefaults::setValue(kAutoLogin, *c.stored);
        auto* s = openSettings();
        auto* sw = byName<Switch>("autoLoginSwitch", s);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->size(), QSize(51, 31));
        EXPECT_EQ(sw->isChecked(), c.on);
        // Opening the screen must neither create the key nor remove it.
        EXPECT_EQ(UserDefaults::contains(kAutoLogin), c.stored.has_value()) << "showing writes nothing";

        ASSERT_TRUE(click(sw));
        EXPECT_EQ(sw->isChecked(), !c.on);
        // The first tap reverses the state: from on it removes the key, from off it stores the
        // string "1". Storing "0" for off would read as on the next time the screen is opened.
        if (c.on) {
            EXPECT_FALSE(UserDefaults::contains(kAutoLogin)) << "off removes the key rather than storing 0";
        } else {
            EXPECT_EQ(UserDefaults::value(kAutoLogin).toString(), "1");
        }
        // The second tap goes back, so the key exists again exactly if the switch was on at the
        // start.
        ASSERT_TRUE(click(sw));
        EXPECT_EQ(UserDefaults::contains(kAutoLogin), c.on);
    }
}

TEST_F(SettingsTest, TheSwitchIsOffAfterThePasswordChangeRemovedTheKey) {
    // The key is stored first, so that its absence at the end can only come from the password
    // change.
    UserDefaults::setValue(kAutoLogin, QStringLiteral("1"));
    fake.answerCmd("10010", Reply::ok(QJsonObject(), "修改成功"));
    fake.answer("auth/logout.json", Reply::ok());
    auto* s = openSettings();
    EXPECT_TRUE(byName<Switch>("autoLoginSwitch", s)->isChecked());
    click(byName<Button>("editPasswdBut", s));
    processEvents(10);
    auto* change = qobject_cast<KVREditPasswdViewController*>(nav->topViewController());
    ASSERT_NE(change, nullptr);
    setText(change->pwdTF(), "oldpass1");
    setText(change->newPwdTF(), "newpass1");
    setText(change->newPwdTF2(), "newpass1");
    click(byName<Button>("submitBut", change));
    ASSERT_TRUE(waitForPath("auth/logout.json"));
    // The key is already gone by the time the logout request has been recorded, so a restart from
    // here on would find no automatic login.
    EXPECT_FALSE(UserDefaults::contains(kAutoLogin));
    // A newly opened screen is asked, since it reads the stored key afresh.
    EXPECT_FALSE(byName<Switch>("autoLoginSwitch", openSettings())->isChecked());
}

// ---- update check -----------------------------------------------------------

TEST(AppVersionTest, NewerIsNumericPartByPart) {
    const struct {
        const char* server;
        const char* client;
        bool newer;
    } cases[] = {
        {"1.0.0", "1.0.0", false}, {"1.0", "1.0.0", false},  {"1.0.0", "1.0", false}, {"1.0.1", "1.0.0", true},
        {"1.0.0.1", "1.0", true},  {"1.1", "1.0.9", true},   {"1.10", "1.9", true},   {"1.9", "1.10", false},
        {"0.9.9", "1.0.0", false}, {"2", "1.9.9", true},     {"01.0", "1.0", false},  {"1.0.x", "1.0.0", false},
        {"", "1.0.0", false},      {"1..0", "1.0.0", false}, {"-2", "1.0", false},    {"1.0.1 ", "1.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " vs " + c.client);
        EXPECT_EQ(AppVersion::isNewer(c.server, c.client), c.newer);
    }
}

// The answer is a function, so it is built when its test runs and not when the table of parameters
// is put together.
struct CheckCase {
    const char* name;
    std::function<Reply()> answer;
    const char* toast; // nullptr: the update is offered
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateCheck : public SettingsTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(UpdateCheck, ToastsOrOffersTheUpdate) {
    const CheckCase& c = GetParam();
    fake.answerCmd("30001", c.answer());
    auto* s = openSettings();
    check(s);
    const RecordedRequest r = fake.commands("30001").first();
    EXPECT_EQ(r.json.value("apkType").toString(), "3");
    processEvents(50);
    // A toast and an offer exclude each other. Where nothing is offered, the screen must not have
    // kept a download address either.
    if (c.toast) {
        EXPECT_EQ(toasts(), QStringList{c.toast});
        EXPECT_EQ(topAlert(), nullptr);
        EXPECT_EQ(s->downloadUrlStr(), "");
    } else {
        EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
        ASSERT_NE(topAlert(), nullptr);
        EXPECT_EQ(topAlert()->title(), "提示");
        EXPECT_EQ(topAlert()->message(), "有新版本，确定升级？");
        EXPECT_EQ(topAlert()->buttonTitles(), (QStringList{"取消", "升级"}));
        // The address is kept exactly as it came, with its space; it is encoded only when the
        // upgrade link is made.
        EXPECT_EQ(s->downloadUrlStr(), "https://dl.example.com/kvr/manifest.plist?v=2&x=a b");
    }
}

// A version that can be read but is not newer gives "已是最新版本", while a missing or unreadable one
// counts as a failed check. For a state other than 1 the service's own message is shown, with
// "检查更新失败" standing in when there is none; with state 2 even the version "999" in the data is not
// offered.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheck,
    testing::Values(
        CheckCase{"Equal", [] { return version(AppVersion::current()); }, "已是最新版本"},
        CheckCase{"EqualWrittenLonger", [] { return version(AppVersion::current() + ".0"); }, "已是最新版本"},
        CheckCase{"Older", [] { return version("0.0.1"); }, "已是最新版本"},
        CheckCase{"Newer", [] { return version(AppVersion::current() + ".1"); }, nullptr},
        CheckCase{"NewerMajor", [] { return version("999"); }, nullptr},
        CheckCase{"MissingVersion",
                  [] {
                      return Reply::ok(QJsonObject{{"downloadUrl", "https://dl.example.com/m"}});
                  },
                  "检查更新失败"},
        CheckCase{"NonNumericVersion", [] { return version("2.0-beta"); }, "检查更新失败"},
        CheckCase{"DataNotAnObject", [] { return Reply::ok(QJsonValue("9.0")); }, "检查更新失败"},
        CheckCase{"StateZero", [] { return Reply::fail("服务器维护中"); }, "服务器维护中"},
        CheckCase{"StateZeroWithoutMessage", [] { return Reply::raw(R"({"state":0})"); }, "检查更新失败"},
        CheckCase{"StateTwo",
                  [] { return Reply::raw(R"({"state":2,"msg":"暂无更新信息","data":{"apkVersion":"999"}})"); },
                  "暂无更新信息"},
        CheckCase{"NoAnswer", [] { return Reply::status(500); }, "网络错误"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// ---- the upgrade ------------------------------------------------------------

TEST_F(SettingsTest, UpgradeHandsOverTheEncodedLinkAndExitsOnceTwoSecondsLater) {
    fake.answerCmd("30001", version("999"));
    QSignalSpy opened(Application::shared(), &Application::urlOpened);
    QSignalSpy ended(Application::shared(), &Application::terminating);
    auto* s = openSettings();
    check(s);
    ASSERT_TRUE(pressAlertButton("升级"));
    ASSERT_TRUE(LinkTaker::settle());
    ASSERT_EQ(links.takenTexts().size(), 1);
    // The whole download address is one parameter of the outer link, so its own ?, & and = are
    // encoded as %3F, %26 and %3D. Left as they are, "&x=a b" would be read as a second parameter
    // of the outer link.
    EXPECT_EQ(links.takenTexts().first(), "itms-services://?action=download-manifest&url="
                                          "https%3A%2F%2Fdl.example.com%2Fkvr%2Fmanifest.plist%3Fv%3D2%26x%3Da%20b");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().at(1).toBool());
    EXPECT_EQ(window()->windowOpacity(), 1.0) << "the fade waits a second";
    advance(1000);
    EXPECT_EQ(window()->windowOpacity(), 0.0);
    // The time so far is 1000 + 999 = 1999 ms, so the application must still be running; the
    // single millisecond after it completes the two seconds.
    advance(999);
    EXPECT_EQ(ended.size(), 0);
    advance(1);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().first().toInt(), 0);
    // Waits well past the first exit to show that no second one follows.
    advance(3000);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(toasts().isEmpty()) << qPrintable(toasts().join(","));
}

TEST_F(SettingsTest, AnOpenerStillRunningAfterTwoSecondsHasTakenTheLink) {
    links.keepRunning();
    fake.answerCmd("30001", version("999"));
    QSignalSpy ended(Application::shared(), &Application::terminating);
    auto* s = openSettings();
    check(s);
    ASSERT_TRUE(pressAlertButton("升级"));
    // The opener must have recorded the link before the clock is moved on, otherwise the two
    // seconds could pass without it having started.
    ASSERT_TRUE(waitUntil([&] { return links.takenTexts().size() == 1; })) << "the opener runs";
    // At 1999 ms the hand-over is still counted as running. At 2000 ms it ends and is taken as a
    // success, and the two seconds before the exit are counted from there.
    advance(1999);
    EXPECT_EQ(Application::shared()->handOversRunning(), 1);
    advance(1);
    EXPECT_EQ(Application::shared()->handOversRunning(), 0);
    advance(2000);
    EXPECT_EQ(ended.size(), 1) << "exits as after an opener's exit 0";
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SettingsTest, ARefusedOrUnusableLinkToastsAndTheApplicationStays) {
    // In the first three cases the address is good and the opener refuses, fails or does not
    // exist. In the other four the opener would answer 0, so their toast can only come from the
    // check of the address: a scheme other than the web's, no host, a text that is no address at
    // all, and an empty one.
    const struct {
        const char* name;
        int openerExit; // -1: the opener is missing
        const char* downloadUrl;
        const char* toast;
    } cases[] = {
        {"no handler for the link", 3, "https://dl.example.com/m.plist", "无法打开下载链接"},
        {"opener failed", 1, "https://dl.example.com/m.plist", "无法打开下载链接"},
        {"opener missing", -1, "https://dl.example.com/m.plist", "无法打开下载链接"},
        {"not a web address", 0, "file:///etc/passwd", "下载地址无效，无法升级"},
        {"no host", 0, "https:///m.plist", "下载地址无效，无法升级"},
        {"injected query", 0, "x&action=evil", "下载地址无效，无法升级"},
        {"empty", 0, "", "下载地址无效，无法升级"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing opener never runs, so its -1 is simply turned into a valid exit code here; the
        // path that does not exist makes the case.
        links.answerWith(std::max(c.openerExit, 0));
        // Set in every round, because the override would otherwise stay on the missing program for
        // the cases that follow.
        Settings::setOverride(Application::OpenerKey, c.openerExit < 0 ? "/nonexistent/xdg-open" : links.program());
        links.clear();
        clearToasts();
        fake.answerCmd("30001", version("999", c.downloadUrl));
        QSignalSpy ended(Application::shared(), &Application::terminating);
        auto* s = openSettings();
        check(s);
        ASSERT_TRUE(pressAlertButton("升级"));
        ASSERT_TRUE(LinkTaker::settle());
        // This also holds where the opener did run: a link refused with exit code 3 or 1 is not
        // listed as taken.
        EXPECT_TRUE(links.takenTexts().isEmpty());
        EXPECT_EQ(toasts(), QStringList{c.toast});
        // Longer than the one second before the fade and the two before the exit, so either would
        // have shown by now.
        advance(3000);
        EXPECT_EQ(ended.size(), 0);
        EXPECT_EQ(window()->windowOpacity(), 1.0);
        EXPECT_EQ(nav->topViewController(), s);
    }
}

TEST_F(SettingsTest, CancelLeavesEverythingAsItWas) {
    fake.answerCmd("30001", version("999"));
    QSignalSpy ended(Application::shared(), &Application::terminating);
    auto* s = openSettings();
    check(s);
    ASSERT_TRUE(pressAlertButton("取消"));
    processEvents(20);
    EXPECT_EQ(topAlert(), nullptr);
    // Nothing may have been scheduled by the offer itself, so the time in which an upgrade would
    // have ended the application is let pass.
    advance(3000);
    EXPECT_TRUE(links.takenTexts().isEmpty());
    EXPECT_EQ(ended.size(), 0);
    EXPECT_EQ(nav->topViewController(), s);
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
