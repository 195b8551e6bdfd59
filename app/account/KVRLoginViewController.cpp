/*
 * Builds the login form, fills it from a remembered login and sends what the member entered.
 * viewDidLoad creates the widgets before it starts the keychain read, whose answer may fill the
 * fields later. A login runs from longinAction through _loadData to loginAnswered, which opens the
 * tab shell, offers device binding or shows the message that came back. The tick box state sits in
 * a shared bool, so that a request still on its way can read it without this screen.
 */
#include "app/account/KVRLoginViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRDeviceViewController.h"
#include "app/account/KVRPhoneNORegisterViewController.h"
#include "app/account/KVRRetrievePwdViewController.h"
#include "platform/KeychainItem.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

namespace kvr {

namespace {
constexpr int kPanelTop = 18;
} // namespace

KVRLoginViewController::KVRLoginViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRLoginViewController"));
}

void KVRLoginViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    // Set before anything can call setChecked, which writes through this pointer.
    m_delegate = AppDelegate::shared();

    setTitle(QStringLiteral("登录"));
    auto* registerBut = new Button;
    registerBut->setObjectName(QStringLiteral("registerBut"));
    registerBut->setTitle(QStringLiteral("注册   "));
    registerBut->setTitleColor(Qt::white);
    registerBut->setTitleFont(systemFont(16));
    registerBut->resize(registerBut->sizeHint());
    connect(registerBut, &Button::clicked, this, [this] { registerAction(); });
    setRightBarItem(registerBut);

    m_panel = new KVRFieldPanel(this);
    m_panel->setObjectName(QStringLiteral("loginPanel"));
    m_userNameTF =
        m_panel->addRow(QStringLiteral("Sign_icon2"), QStringLiteral("userNameTF"), QStringLiteral("用户名"));
    m_pwdTF = m_panel->addRow(QStringLiteral("Sign_icon1"), QStringLiteral("pwdTF"), QStringLiteral("密码"));
    m_pwdTF->setKeyboardType(KeyboardType::Ascii);
    m_pwdTF->setSecureTextEntry(true);
    for (TextField* f : {m_userNameTF, m_pwdTF}) {
        connect(f, &QLineEdit::returnPressed, f, [f] { f->resignFirstResponder(); });
        // textEdited fires for the member's own edits but not for setText, so filling in the
        // remembered login does not count as the member having acted.
        connect(f, &QLineEdit::textEdited, this, [this] { m_memberActed = true; });
    }

    m_loginBut = new Button(this);
    m_loginBut->setObjectName(QStringLiteral("loginBut"));
    m_loginBut->setBackgroundColor(Colors::green());
    m_loginBut->setTitle(QStringLiteral("登录"));
    m_loginBut->setTitleFont(systemFont(16));
    m_loginBut->setCornerRadius(3);
    connect(m_loginBut, &Button::clicked, this, [this] { longinAction(); });

    m_remembBut = new Button(this);
    m_remembBut->setObjectName(QStringLiteral("remembBut"));
    m_remembBut->setImageName(QStringLiteral("Sign_checkbox_nor"));
    connect(m_remembBut, &Button::clicked, this, [this] { remembButAction(); });
    m_remembLabel = makeLabel(this, QRect(), QStringLiteral("记住密码"), 15, Colors::secondaryText());
    m_remembLabel->setObjectName(QStringLiteral("remembLabel"));

    m_forgetBut = new Button(this);
    m_forgetBut->setObjectName(QStringLiteral("forgetBut"));
    m_forgetBut->setTitle(QStringLiteral("忘记密码？"));
    m_forgetBut->setTitleFont(systemFont(15));
    m_forgetBut->setTitleColor(Colors::green());
    connect(m_forgetBut, &Button::clicked, this, [this] { forgetButAction(); });

    layoutSubviews();

    // The read may come back after the member started on the form: what the
    // member typed or ticked wins.
    KeychainItem::read(this, [this](const RememberedLogin& r) {
        // An empty account counts as nothing remembered: the fields stay blank and the box
        // unticked.
        if (r.account.isEmpty() || m_memberActed)
            return;
        m_userNameTF->setText(r.account);
        m_pwdTF->setText(r.password);
        setChecked(true);
    });
}

void KVRLoginViewController::layoutSubviews() {
    // A layout pass may come before viewDidLoad has made the widgets; the panel stands for all of
    // them here.
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    // The rows stack from the panel's height. A panel 76 high puts the login button at 18 + 76 +
    // 30 = 124 and the tick box row at 124 + 38 + 15 = 177.
    const int loginTop = kPanelTop + m_panel->panelHeight() + 30;
    m_loginBut->setGeometry(10, loginTop, w - 20, 38);
    const int rowTop = loginTop + 38 + 15;
    m_remembBut->setGeometry(27, rowTop, 18, 18);
    m_remembLabel->setGeometry(27 + 18 + 5, rowTop, 80, 18);
    m_forgetBut->setGeometry(w - 18 - 80, rowTop, 80, 18);
}

// Keeps the shared flag, the box's picture and the delegate's isRecordPassword in step, so each
// change of the tick has to pass through here. The flag is written through the pointer; replacing
// the pointer would cut off a login that already holds it.
void KVRLoginViewController::setChecked(bool on) {
    *m_checkShow = on;
    m_remembBut->setImageName(on ? QStringLiteral("Sign_checkbox_down") : QStringLiteral("Sign_checkbox_nor"));
    m_delegate->isRecordPassword = on;
}

void KVRLoginViewController::longinAction() {
    if (m_userNameTF->text().isEmpty() || m_pwdTF->text().isEmpty()) {
        DataService::alertMessage(QStringLiteral("用户名或密码不能为空！"));
        return;
    }
    _loadData();
    m_userNameTF->resignFirstResponder();
    m_pwdTF->resignFirstResponder();
}

// The tick goes in as a function instead of a value, so a change made while the request runs still
// counts. The function holds the shared flag and not the screen.
void KVRLoginViewController::_loadData() {
    const QString name = m_userNameTF->text();
    const QString password = m_pwdTF->text();
    // The session bookkeeping happens even when this screen is gone by then.
    DataService::requestLogin(
        name, password, [ticked = m_checkShow] { return *ticked; }, this,
        [](KVRLoginViewController* self, bool ok, const Answer& answer) { self->loginAnswered(ok, answer); });
}

void KVRLoginViewController::loginAnswered(bool ok, const QVariantMap& answer) {
    if (ok) {
        AppDelegate::shared()->showTabShell();
        return;
    }
    if (DataService::isDeviceBindingAnswer(answer)) {
        // The alert's callback may run after this screen is gone or has left its navigation stack,
        // so both are checked before the device screen is created.
        QPointer<KVRLoginViewController> self = this;
        KVRDeviceViewController::showBindingAlert(answer.value(QStringLiteral("msg")).toString(), [self] {
            if (!self || !self->navigationController())
                return;
            auto* device = new KVRDeviceViewController;
            device->setPhoneNO(self->m_userNameTF->text());
            self->navigationController()->pushViewController(device, true);
        });
        return;
    }
    DataService::alertMessage(answer.value(QStringLiteral("msg")));
}

// Marking the member as active stops a late keychain answer from ticking the box again. Unticking
// clears the stored login at once, without waiting for the next login; ticking stores nothing
// here.
void KVRLoginViewController::remembButAction() {
    m_memberActed = true;
    const bool on = !*m_checkShow;
    setChecked(on);
    if (!on)
        KeychainItem::reset();
}

void KVRLoginViewController::registerAction() {
    if (NavigationController* nav = navigationController())
        nav->pushViewController(new KVRPhoneNORegisterViewController, true);
}

void KVRLoginViewController::forgetButAction() {
    if (NavigationController* nav = navigationController())
        nav->pushViewController(new KVRRetrievePwdViewController, true);
}

} // namespace kvr
