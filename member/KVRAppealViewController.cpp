/*
 * Takes an appeal text for one rental order and sends it. A tap on the button runs submitActin,
 * which checks the length and then either goes on to _loadValuationData or shows a hint. The order
 * number is read only when the command is built, so setRentNum must come before the tap.
 */
#include "member/KVRAppealViewController.h"

#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/TextView.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "rental/KVRValuationViewController.h"
#include "rental/RentalCommands.h"
#include "rental/RentalComment.h"

namespace kvr {

KVRAppealViewController::KVRAppealViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAppealViewController"));
}

void KVRAppealViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Colors::background());
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    // Comes after the resize, because _initViews reads width() once and derives the frames from
    // it.
    _initViews();
}

void KVRAppealViewController::_initViews() {
    const int w = width();
    makeLabel(this, QRect(10, 74, w, 22), QStringLiteral("申诉（请输入至少15个字）"), 16, Colors::primaryText());
    m_textView = new TextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setTextColor(Colors::secondaryText());
    m_textView->setGeometry(10, 106, w - 20, 150);
    m_submitButton = makeSubmitButton(this, QRect(10, 266, w - 20, 35));
    connect(m_submitButton, &Button::clicked, this, &KVRAppealViewController::submitActin);
}

void KVRAppealViewController::submitActin() {
    m_textView->resignFirstResponder();
    // The length counts UTF-16 units with spaces included: 14 is refused and 15 is sent.
    if (m_textView->toPlainText().size() > 14)
        _loadValuationData();
    else
        AlertView::showMessage(QStringLiteral("请输入至少15个字"));
}

void KVRAppealViewController::_loadValuationData() {
    // The failure text is the same whatever the answer holds.
    sendRentalComment(this, m_submitButton, RentalCommands::appealRental(m_rentNum, m_textView->toPlainText()),
                      QStringLiteral("申诉成功"), [](const Answer&) { return QStringLiteral("申诉失败"); });
}

} // namespace kvr
