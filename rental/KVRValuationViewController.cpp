/*
 * Builds the rating form and sends what it holds as a rental comment. viewDidLoad sizes the screen
 * and _initViews places the controls; star changes are turned into a score string, and the submit
 * button checks the text length before the command goes to sendRentalComment. setRentNum has to be
 * called before submitting, since the rental number is read when the command is built.
 */
#include "rental/KVRValuationViewController.h"

#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/StarRatingView.h"
#include "platform/TextView.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "rental/RentalComment.h"
#include "rental/RentalCommands.h"

#include <cmath>

namespace kvr {

// Leaves the click unconnected: the caller wires it, as _initViews does.
Button* makeSubmitButton(QWidget* parent, const QRect& frame) {
    auto* b = new Button(parent);
    b->setObjectName(QStringLiteral("submitButton"));
    b->setTitle(QStringLiteral("提交"));
    b->setTitleFont(systemFont(16));
    b->setBackgroundColor(Colors::green());
    b->setCornerRadius(3);
    b->setGeometry(frame);
    return b;
}

KVRValuationViewController::KVRValuationViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRValuationViewController"));
}

void KVRValuationViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Colors::background());
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    // Has to follow the resize, because the control widths are computed once from width().
    _initViews();
}

void KVRValuationViewController::_initViews() {
    const int w = width();
    m_starView = new StarRatingView(this);
    m_starView->setObjectName(QStringLiteral("starView"));
    m_starView->setGeometry(10, 74, 150, 30);
    m_starView->setFraction(1);
    m_starView->setEditable(true);
    connect(m_starView, &StarRatingView::fractionChanged, this, &KVRValuationViewController::starRateView);
    makeLabel(this, QRect(10, 114, w - 20, 22), QStringLiteral("评价（请输入至少5个字）"), 16, Colors::primaryText());
    m_textView = new TextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setTextColor(Colors::secondaryText());
    m_textView->setGeometry(10, 146, w - 20, 120);
    m_submitButton = makeSubmitButton(this, QRect(10, 276, w - 20, 35));
    connect(m_submitButton, &Button::clicked, this, &KVRValuationViewController::submitActin);
}

void KVRValuationViewController::starRateView(qreal percent) {
    // The fraction of five stars becomes a whole number: 0.6 gives "3", and 0.5 gives 2.5, which
    // lround takes away from zero to "3".
    m_newScoreStr = QString::number(std::lround(percent * 5));
}

void KVRValuationViewController::submitActin() {
    m_textView->resignFirstResponder();
    // size() counts UTF-16 units of the untrimmed text, so spaces count too and five units is the
    // shortest accepted.
    if (m_textView->toPlainText().size() > 4)
        _loadValuationData();
    else
        AlertView::showMessage(QStringLiteral("请输入至少5个字"));
}

void KVRValuationViewController::_loadValuationData() {
    sendRentalComment(this, m_submitButton,
                      RentalCommands::rateRental(m_rentNum, m_newScoreStr, m_textView->toPlainText()),
                      QStringLiteral("评论成功"),
                      [](const Answer& answer) { return answer.value(QStringLiteral("msg")).toString(); });
}

} // namespace kvr
