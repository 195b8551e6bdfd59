/*
 * Logs in with the name and password handed over by the caller, then lets the member save a user
 * name or go on to the photo upload. Each appearance of the screen starts a login, and both
 * buttons stay disabled until it is answered. A tap goes through whenLoggedIn, which acts at once
 * on a valid login or starts a new one and queues the action. loginAnswered then carries out what
 * was queued, so the running flag, the result and the queue must change together.
 */
#include "app/account/KVRUserInfoViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "app/account/KVRUpLoadViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

namespace kvr {

namespace {
constexpr int kPanelTop = 18;
}

KVRUserInfoViewController::KVRUserInfoViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRUserInfoViewController"));
}

void KVRUserInfoViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("身份信息"));

    m_panel = new KVRFieldPanel(this);
    m_userNameTF =
        m_panel->addRow(QStringLiteral("Sign_icon2"), QStringLiteral("userNameTF"), QStringLiteral("用户名"));

    m_longinBut = makeActionButton(this, QStringLiteral("longinBut"), QStringLiteral("直接登录"), Colors::green());
    connect(m_longinBut, &Button::clicked, this, [this] { longinAction(); });
    m_uploadBut = makeActionButton(this, QStringLiteral("uploadBut"), QStringLiteral("上传证件信息"), Colors::orange());
    connect(m_uploadBut, &Button::clicked, this, [this] { uploadAction(); });

    // A session-expiry answer to the login reaches no completion.
    connect(AppDelegate::shared(), &AppDelegate::sessionExpired, this, [this] {
        // An expiry with no login running here is ignored. Otherwise the flag has to be cleared by
        // hand, or the buttons would stay disabled.
        if (!m_loginRunning)
            return;
        m_loginRunning = false;
        m_queued = Next::Nothing;
        updateButtons();
    });
    layoutSubviews();
}

void KVRUserInfoViewController::layoutSubviews() {
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, kPanelTop, w, m_panel->panelHeight());
    const int top = kPanelTop + m_panel->panelHeight() + 30;
    // Three gaps of 10 are taken off first: a width of 320 gives 145 each, with the buttons at 10
    // and 165 and 10 left at the right edge.
    const int half = (w - 30) / 2;
    m_longinBut->setGeometry(10, top, half, 38);
    m_uploadBut->setGeometry(20 + half, top, half, 38);
}

void KVRUserInfoViewController::viewDidAppear(bool animated) {
    KVRBaseViewController::viewDidAppear(animated);
    // Runs again on coming back from the photo screen. Nothing is queued, so a success only
    // enables the buttons.
    if (!m_userName.isEmpty())
        startLogin(Next::Nothing);
}

void KVRUserInfoViewController::startLogin(Next queued) {
    m_loginRunning = true;
    m_loggedIn = false;
    m_queued = queued;
    updateButtons();
    // The login operation itself shows a failure's message; only the newest
    // login of this screen counts.
    DataService::loginWithName(m_userName, m_password, keyed(this, QStringLiteral("login")),
                               [](KVRUserInfoViewController* self, bool ok) { self->loginAnswered(ok); });
}

void KVRUserInfoViewController::loginAnswered(bool ok) {
    m_loginRunning = false;
    m_loggedIn = ok;
    // Taken out and cleared before it is performed, so a queued action runs once; after a failed
    // login it is dropped.
    const Next next = m_queued;
    m_queued = Next::Nothing;
    updateButtons();
    if (ok)
        perform(next);
}

void KVRUserInfoViewController::updateButtons() {
    m_longinBut->setEnabled(!m_loginRunning);
    m_uploadBut->setEnabled(!m_loginRunning);
}

void KVRUserInfoViewController::whenLoggedIn(Next next) {
    // A call during a running login is dropped, not queued. After a failed one, a tap on upload
    // starts a login with Next::Upload, and its success opens the photo screen. Without a user
    // name nothing happens.
    if (m_loginRunning)
        return;
    if (m_loggedIn)
        perform(next);
    else if (!m_userName.isEmpty())
        startLogin(next);
}

void KVRUserInfoViewController::perform(Next next) {
    switch (next) {
    case Next::Nothing:
        break;
    case Next::Login:
        // An empty field means no name change, so the shell opens without a request; otherwise it
        // opens only after the change succeeds.
        if (m_userNameTF->text().isEmpty()) {
            AppDelegate::shared()->showTabShell();
        } else {
            regUserName();
        }
        m_userNameTF->resignFirstResponder();
        break;
    case Next::Upload:
        if (NavigationController* nav = navigationController())
            nav->pushViewController(new KVRUpLoadViewController, true);
        m_userNameTF->resignFirstResponder();
        break;
    }
}

void KVRUserInfoViewController::longinAction() {
    whenLoggedIn(Next::Login);
}

void KVRUserInfoViewController::uploadAction() {
    whenLoggedIn(Next::Upload);
}

void KVRUserInfoViewController::regUserName() {
    DataService::requestData(
        AccountCommands::changeMember(QStringLiteral("userName"), m_userNameTF->text()), this,
        [](KVRUserInfoViewController*, bool ok, const Answer&) {
            if (ok)
                AppDelegate::shared()->showTabShell();
        },
        toastOutcome());
}

} // namespace kvr
