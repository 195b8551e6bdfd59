/*
 * Builds the settings rows and carries out what they offer: changing the password, checking for an
 * update, switching automatic login and, for one card type, opening the inspection page. The rows
 * are found again by object name, so the names in _initView and layoutSubviews must match. An
 * update passes through upAction, offerUpdate and upgrade in turn, with the download address kept
 * in m_downloadUrlStr between them.
 */
#include "member/KVRSettingViewController.h"

#include "app/account/KVREditPasswdViewController.h"
#include "app/core/AppVersion.h"
#include "app/core/DataService.h"
#include "app/core/KVRRowButton.h"
#include "member/KVRValidateViewController.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
// Rows start 57 apart, the height of 44 plus the gap of 13, so their tops are 77, 134, 191 and
// 248.
constexpr int kFirstRowTop = 77;
constexpr int kRowH = 44;
constexpr int kRowGap = 13;
// The closing fade starts a second after the hand-over, so the member sees the installer take over.
constexpr int kExitDelayMs = 1000;
} // namespace

KVRSettingViewController::KVRSettingViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRSettingViewController"));
}

void KVRSettingViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    _initView();
}

void KVRSettingViewController::_initView() {
    struct Row {
        const char* name;
        QString title;
        bool arrow;
        void (KVRSettingViewController::*action)();
    };
    QList<Row> rows = {
        {"editPasswdBut", QStringLiteral("修改密码"), true, &KVRSettingViewController::editPasswdAction},
        {"upBut", QStringLiteral("当前版本%1").arg(AppVersion::current()), true, &KVRSettingViewController::upAction},
        {"autoLoginBut", QStringLiteral("  自动登录"), false, nullptr},
    };
    // Read only while the rows are built, so the card type has to be set before the view loads;
    // setting it later adds no row.
    if (m_cardType == QLatin1String("1"))
        rows.append({"ycBut", QStringLiteral("扫一扫验车"), true, &KVRSettingViewController::ycBtnAction});
    for (const Row& r : rows) {
        auto* row = new KVRRowButton(this, r.title);
        row->setObjectName(QLatin1String(r.name));
        if (r.arrow)
            row->showArrow();
        // The automatic login row has no action: a tap on the row does nothing, and only its
        // switch responds.
        if (r.action)
            connect(row, &Button::clicked, this, r.action);
    }
    // "（检查更新）" is smaller and grey, right after the version.
    auto* upRow = findChild<KVRRowButton*>(QStringLiteral("upBut"));
    auto* hint = makeLabel(upRow, QRect(), QStringLiteral("（检查更新）"), 13, Colors::secondaryText());
    hint->setObjectName(QStringLiteral("checkHint"));
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QLabel* title = upRow->titleLabel();
    // The hint starts where the title's text ends, counting 15 for the left inset: a text 120 wide
    // puts it at 135. The position is worked out once and does not follow a later change of title.
    hint->setGeometry(15 + title->fontMetrics().horizontalAdvance(title->text()), 0, 120, kRowH);

    m_autoLoginSwitch = new Switch;
    m_autoLoginSwitch->setObjectName(QStringLiteral("autoLoginSwitch"));
    // Only the presence of the key counts, not its value. The state is set before the signal is
    // connected below, so showing the stored setting does not write it again.
    m_autoLoginSwitch->setChecked(UserDefaults::contains(QLatin1String(UserDefaults::AutoLogin)));
    auto* autoRow = findChild<KVRRowButton*>(QStringLiteral("autoLoginBut"));
    // The row gets its full width before the switch is anchored to its right side, as
    // layoutSubviews runs only at the end.
    autoRow->resize(width(), kRowH);
    autoRow->anchorRight(m_autoLoginSwitch, 10, 5);
    // The row would swallow taps meant for the switch.
    m_autoLoginSwitch->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    connect(m_autoLoginSwitch, &Switch::toggled, this, &KVRSettingViewController::chanageAutoLogin);
    layoutSubviews();
}

void KVRSettingViewController::layoutSubviews() {
    int top = kFirstRowTop;
    // The order of the names here is the order on the screen. A row that was not built is skipped
    // without using up space, so the others leave no gap.
    for (const char* name : {"editPasswdBut", "upBut", "autoLoginBut", "ycBut"}) {
        if (auto* row = findChild<KVRRowButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
            row->setGeometry(0, top, width(), kRowH);
            top += kRowH + kRowGap;
        }
    }
}

void KVRSettingViewController::editPasswdAction() {
    NavigationController* nav = navigationController();
    // Checked before the page is created, because the page has no parent and nothing would take it
    // over without a stack.
    if (!nav)
        return;
    auto* vc = new KVREditPasswdViewController;
    vc->setTitleLabStr(QStringLiteral("修改密码"));
    vc->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(vc, true);
}

void KVRSettingViewController::chanageAutoLogin(bool on) {
    const QString key = QLatin1String(UserDefaults::AutoLogin);
    // Off removes the key instead of storing another value, since the switch is restored from the
    // key's presence alone.
    if (on)
        UserDefaults::setValue(key, QStringLiteral("1"));
    else
        UserDefaults::remove(key);
}

void KVRSettingViewController::ycBtnAction() {
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* vc = new KVRValidateViewController;
    vc->setTitleLabStr(QStringLiteral("扫一扫验车"));
    vc->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(vc, true);
}

void KVRSettingViewController::upAction() {
    DataService::checkUpdateWithBlock(ownedPart<KVRSettingViewController>(
        {this, {}},
        OwnedCompletion<KVRSettingViewController>([](KVRSettingViewController* self, bool ok, const Answer& answer) {
            const QVariantMap data = answer.value(QStringLiteral("data")).toMap();
            const QString server = data.value(QStringLiteral("apkVersion")).toString();
            // Only a real success with a readable version is an answer to the
            // question; anything else must not offer (or deny) an update.
            const bool answered = DataService::integerValue(answer.value(QStringLiteral("state"))) == 1;
            if (!ok || !answered || !AppVersion::numbers(server)) {
                const QString msg = answer.value(QStringLiteral("msg")).toString();
                // The server's own message is shown only when it refused and gave one. A success
                // state with an unreadable version gets the general text, because its message
                // would not describe the problem.
                DataService::alertMessage(answered || msg.isEmpty() ? QStringLiteral("检查更新失败") : msg);
                return;
            }
            // A server version that is not newer than the running one counts as up to date, so an
            // older one is not offered.
            if (!AppVersion::isNewer(server, AppVersion::current())) {
                DataService::alertMessage(QStringLiteral("已是最新版本"));
                return;
            }
            // Kept in a member because the member decides later, in the alert, and upgrade reads
            // it from there.
            self->m_downloadUrlStr = data.value(QStringLiteral("downloadUrl")).toString();
            self->offerUpdate();
        }),
        {}));
}

void KVRSettingViewController::offerUpdate() {
    // The alert can outlive this page. The guarded pointer turns null when the page is destroyed,
    // and the choice is then dropped.
    QPointer<KVRSettingViewController> self = this;
    auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("有新版本，确定升级？"),
                                {QStringLiteral("取消"), QStringLiteral("升级")}, [self](int index) {
                                    // The index follows the order of the button titles: 0 cancels
                                    // and 1 upgrades.
                                    if (self && index == 1)
                                        self->upgrade();
                                });
    alert->show();
}

void KVRSettingViewController::upgrade() {
    const QUrl link = AppVersion::manifestLink(m_downloadUrlStr);
    // An address that yields no link ends here, with the app still running and a message shown.
    if (link.isEmpty()) {
        DataService::alertMessage(QStringLiteral("下载地址无效，无法升级"));
        return;
    }
    // Closing without a handed-over installer would leave the member with nothing.
    Application::shared()->openURL(link, [](bool taken) {
        if (!taken) {
            DataService::alertMessage(QStringLiteral("无法打开下载链接"));
            return;
        }
        Application::shared()->fadeOutAndTerminate(kExitDelayMs);
    });
}

} // namespace kvr
