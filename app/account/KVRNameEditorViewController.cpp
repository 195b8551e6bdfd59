/*
 * Lets the member change one name, with the key, the profile row and the texts supplied by a
 * subclass through Kind. submitAction turns an empty field away, then _loadResetNickName sends the
 * name. The answer is handled in two parts: one works on this screen, the other updates the
 * profile and toasts without needing the editor. The profile has to be set before submitting, as
 * its pointer is copied when the request goes out.
 */
#include "app/account/KVRNameEditorViewController.h"

#include "app/account/KVRMyInfoViewController.h"
#include "app/account/AccountCommands.h"
#include "app/account/KVRAccountSupport.h"
#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kRowTop = 76;
constexpr int kRowH = 38;
} // namespace

// Kind is copied, but its texts are bare pointers, so they have to outlive the editor, as string
// literals do.
KVRNameEditorViewController::KVRNameEditorViewController(const Kind& kind, QWidget* parent)
    : KVRMyBaseViewController(parent), m_kind(kind) {}

void KVRNameEditorViewController::setInfoScreen(KVRMyInfoViewController* screen) {
    m_infoScreen = screen;
}

void KVRNameEditorViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_row = makeView(this, QRect(), Qt::white);
    m_nicknameTF = new TextField(m_row);
    m_nicknameTF->setObjectName(QStringLiteral("nicknameTF"));
    m_nicknameTF->setFont(systemFont(16));
    setTextColor(m_nicknameTF, Colors::primaryText());
    m_nicknameTF->setKeyboardType(KeyboardType::Default);
    m_nicknameTF->setClearButtonMode(ClearButtonMode::Always);
    // The current name is only a placeholder: the field itself starts empty, and submitting it
    // untouched brings up the empty alert.
    m_nicknameTF->setPlaceholder(currentName());
    connect(m_nicknameTF, &QLineEdit::returnPressed, m_nicknameTF, &TextField::resignFirstResponder);

    m_submitBut = new Button(naviView());
    m_submitBut->setObjectName(QStringLiteral("submitBut"));
    m_submitBut->setTitle(QStringLiteral("提交"));
    m_submitBut->setTitleFont(systemFont(15));
    connect(m_submitBut, &Button::clicked, this, [this] { submitAction(); });
    layoutSubviews();
}

void KVRNameEditorViewController::layoutSubviews() {
    // The row stands for all the widgets, which do not exist before viewDidLoad.
    if (!m_row)
        return;
    m_row->setGeometry(0, kRowTop, width(), kRowH);
    m_nicknameTF->setGeometry(15, 0, width() - 30, kRowH);
    m_submitBut->setGeometry(width() - 60, 20, 60, 44);
    m_submitBut->raise();
}

void KVRNameEditorViewController::mousePressEvent(QMouseEvent* e) {
    m_nicknameTF->resignFirstResponder();
    KVRMyBaseViewController::mousePressEvent(e);
}

void KVRNameEditorViewController::submitAction() {
    if (m_nicknameTF->text().isEmpty()) {
        AlertView::showMessage(QString::fromUtf8(m_kind.emptyAlert));
        return;
    }
    _loadResetNickName();
}

void KVRNameEditorViewController::_loadResetNickName() {
    const QString name = m_nicknameTF->text();
    // One change at a time: a second tap would send the name again.
    m_submitBut->setEnabled(false);
    // The second callback gets copies of all it needs, so it never has to reach into the editor.
    QPointer<KVRMyInfoViewController> profile = m_infoScreen;
    const Kind kind = m_kind;
    DataService::requestData(
        AccountCommands::changeMember(QLatin1String(kind.key), name), this,
        [](KVRNameEditorViewController* self, bool ok, const Answer&) {
            self->m_submitBut->setEnabled(true);
            NavigationController* nav = self->navigationController();
            // Pops only while this editor is on top; otherwise a late answer would close whatever
            // screen the member has moved on to.
            if (ok && nav && nav->topViewController() == self)
                nav->popViewController(true);
        },
        [profile, kind, name, toast = toastOutcome(QString::fromUtf8(kind.doneToast))](bool ok, const Answer& answer) {
            if (ok && profile)
                profile->setRowText(kind.row, name);
            toast(ok, answer);
        });
}

} // namespace kvr
