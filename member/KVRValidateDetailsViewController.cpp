/*
 * Lets the member mark one inspection item as done or not done, add a remark and submit both. The
 * choice lives in m_itemStatusStr: the item's record sets it on loading, a tap replaces it,
 * showChoice draws it and submitActin checks it before sending. The VIN, the record and the item
 * number must be set before the page is pushed, because loading reads the first two and does so
 * only once.
 */
#include "member/KVRValidateDetailsViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "member/MemberCommands.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/TextView.h"
#include "platform/Widgets.h"
#include "platform/Window.h"
#include "rental/KVRValuationViewController.h"

#include <QLabel>

namespace kvr {

namespace {

constexpr int kYesTag = 100;
constexpr int kNoTag = 101;
// The status values as they are stored and sent. The "1" also serves as the reply's data value
// that means accepted.
const QString kDone = QStringLiteral("1");
const QString kNotDone = QStringLiteral("2");

Button* makeChoice(QWidget* parent, const char* name, const QString& title, const QRect& frame) {
    auto* b = new Button(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(frame);
    // The radio picture in a 20-point square at the left, the title beside it.
    b->setImageInsets(QMargins(10, 10, frame.width() - 30, 10));
    QLabel* label = makeLabel(b, QRect(20, 0, frame.width() - 20, frame.height()), title, 13, Colors::secondaryText());
    label->setObjectName(QStringLiteral("choiceTitle"));
    // The label covers most of the button, so without this it would take the taps meant for the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

} // namespace

KVRValidateDetailsViewController::KVRValidateDetailsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRValidateDetailsViewController"));
}

void KVRValidateDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    const int w = width();

    QLabel* vin = makeLabel(this, QRect(0, 74, w, 22), m_vinStr, 16, Colors::primaryText(), Qt::AlignCenter);
    vin->setObjectName(QStringLiteral("vinLabel"));

    const int top = 74 + 22;
    const int yesX = (w - 160) / 3;
    m_butYes = makeChoice(this, "butYes", QStringLiteral("  完成"), QRect(yesX, top, 80, 40));
    // At a width of 375, 215 is left beside the two buttons: a third of it, 71, goes before the
    // first and a quarter, 53, between them. The second button thus starts at 204.
    m_butNo = makeChoice(this, "butNo", QStringLiteral("  未完成"), QRect(yesX + 80 + (w - 160) / 4, top, 80, 40));
    connect(m_butYes, &Button::clicked, this, [this] { butAction(kYesTag); });
    connect(m_butNo, &Button::clicked, this, [this] { butAction(kNoTag); });

    m_textView = new TextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setTextColor(Colors::secondaryText());
    m_textView->setGeometry(10, top + 40, w - 20, 150);

    // QRect's bottom() is the last row inside the rectangle, hence the 1 before the gap of 10.
    // With the text from 136 and 150 high, bottom() is 285 and the button starts at 296.
    m_submitButton = makeSubmitButton(this, QRect(10, m_textView->geometry().bottom() + 1 + 10, w - 20, 35));
    connect(m_submitButton, &Button::clicked, this, &KVRValidateDetailsViewController::submitActin);

    // Without a record the status stays empty, so neither button is marked and the remark is
    // blank.
    if (m_model) {
        m_itemStatusStr = m_model->itemStatus();
        m_textView->setPlainText(m_model->itemMark());
    }
    showChoice();
}

void KVRValidateDetailsViewController::showChoice() {
    // Any status other than the two known ones leaves both pictures unchecked.
    m_butYes->setImageName(m_itemStatusStr == kDone ? QStringLiteral("radio_checked")
                                                    : QStringLiteral("radio_unchecked"));
    m_butNo->setImageName(m_itemStatusStr == kNotDone ? QStringLiteral("radio_checked")
                                                      : QStringLiteral("radio_unchecked"));
}

void KVRValidateDetailsViewController::butAction(int tag) {
    // A tap chooses the button tapped, also when it is chosen already.
    m_butYesIsEnabled = tag == kYesTag;
    m_butNoIsEnabled = tag == kNoTag;
    m_itemStatusStr = m_butYesIsEnabled ? kDone : kNotDone;
    showChoice();
}

void KVRValidateDetailsViewController::submitActin() {
    m_textView->resignFirstResponder();
    // A new car's items come with "0", which the server refuses: only a choice is sent.
    if (m_itemStatusStr != kDone && m_itemStatusStr != kNotDone) {
        AlertView::showMessage(QStringLiteral("请选择完成状态"));
        return;
    }
    _loadValuationData();
}

void KVRValidateDetailsViewController::_loadValuationData() {
    // Blocks a second submission while one is running. It is enabled again only after a refusal,
    // because an accepted submission closes the page.
    m_submitButton->setEnabled(false);
    // Both callbacks use this one test, so the page and the message cannot disagree about the
    // result. The data must be a string: a numeric 1 counts as refused.
    auto accepted = [](bool ok, const Answer& answer) {
        return ok && answer.value(QStringLiteral("data")).typeId() == QMetaType::QString
               && answer.value(QStringLiteral("data")).toString() == kDone;
    };
    DataService::requestData(
        MemberCommands::submitInspectionItem(m_vinStr, m_itemCount, m_itemStatusStr, m_textView->toPlainText()), this,
        [accepted](KVRValidateDetailsViewController* self, bool ok, const Answer& answer) {
            if (!accepted(ok, answer)) {
                self->m_submitButton->setEnabled(true);
                return;
            }
            // Pops only while this page is on top; otherwise the pop would remove whatever page
            // was opened over it.
            if (NavigationController* nav = self->navigationController(); nav && nav->topViewController() == self)
                nav->popViewController(true);
        },
        [accepted](bool ok, const Answer& answer) {
            if (!accepted(ok, answer)) {
                // A request that succeeded but was not accepted gets a fixed text; one that failed
                // shows the message from its answer.
                DataService::alertMessage(ok ? QVariant(QStringLiteral("失败")) : answer.value(QStringLiteral("msg")));
                return;
            }
            DataService::alertMessage(QStringLiteral("提交成功"));
            // The checklist refreshes whether or not this page is still there.
            Q_EMIT AppDelegate::shared()->reloadValidateData();
        });
}

} // namespace kvr
