/*
 * Shows one appeal as a page of titles and values, built once in viewDidLoad. A running top
 * coordinate carries the layout down: one-line rows add a constant, while the wrapped appeal text
 * adds the height it needed and so pushes down what follows. The model must be set before the
 * screen loads, since a later setAppealModel changes no label.
 */
#include "member/KVRComplaintDetailViewController.h"

#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "platform/WrappedLabel.h"

#include <QFontMetrics>

namespace kvr {

namespace {
constexpr int kTitleX = 15;
constexpr int kTitleW = 68;
constexpr int kRowH = 25;
constexpr int kMaxTextH = 3000;
} // namespace

KVRComplaintDetailViewController::KVRComplaintDetailViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRComplaintDetailViewController"));
}

void KVRComplaintDetailViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    // Stands in when no model was set, so the reads below need no null check. It has to live as
    // long as the reference that may bind to it.
    const KVRAppealModel empty{};
    const KVRAppealModel& a = m_appealModel ? *m_appealModel : empty;
    const int valueX = kTitleX + kTitleW;
    // Leaves 10 free on the right: a screen 375 wide gives 375 - 10 - 83 = 282. The floor of 1
    // keeps the wrapping width positive on a very narrow screen.
    const int valueW = std::max(1, width() - 10 - valueX);
    const auto title = [this](int top, const QString& text) {
        makeLabel(this, QRect(kTitleX, top, kTitleW, kRowH), text, 13, Colors::primaryText());
    };
    const auto value = [&](int top, const QString& text, const char* name) {
        QLabel* l = makeLabel(this, QRect(valueX, top, valueW, kRowH), text, 13, Colors::secondaryText());
        l->setObjectName(QLatin1String(name));
    };
    // A wrapped value; returns its height.
    const auto wrapped = [&](int top, const QString& text, const char* name) {
        const int h = std::min(kMaxTextH, heightForString(text, 13, valueW));
        auto* l = new WrappedLabel(this, 13, Colors::secondaryText());
        l->setObjectName(QLatin1String(name));
        l->setText(text);
        // The first line on its title's middle, as the one-line rows are.
        const int firstLine = QFontMetrics(systemFont(13)).height();
        l->setGeometry(valueX, top + (kRowH - firstLine) / 2, valueW, std::max(h, firstLine));
        // An empty text still takes a full row of 25. The label itself starts a little lower than
        // top: with a 17 high line it is moved down by 4, so a text 60 high ends at top + 64 while
        // 60 is returned. The 8 the caller adds covers that overhang.
        return std::max(h, kRowH);
    };

    int top = naviH() + 10;
    title(top, QStringLiteral("申诉状态："));
    value(top, a.isHandled() ? QStringLiteral("已处理") : QStringLiteral("未处理"), "stateLabel");
    top += kRowH;
    title(top, QStringLiteral("订单编号："));
    value(top, a.sourceNum(), "sourceNumLabel");
    top += kRowH;
    title(top, QStringLiteral("申诉时间："));
    value(top, a.createDT(), "createDTLabel");
    top += kRowH + 4;
    title(top, QStringLiteral("申诉内容："));
    top += wrapped(top, a.reViewTxt(), "reViewTxtLabel") + 8;
    makeView(this, QRect(15, top, width() - 30, 1), Colors::separator());
    top += 1 + 5;
    title(top, QStringLiteral("处理时间："));
    value(top, a.handleDT(), "handleDTLabel");
    top += kRowH + 5;
    title(top, QStringLiteral("处理意见："));
    // The last block on the page, so its height is not needed.
    wrapped(top, a.handleReply(), "handleReplyLabel");
}

} // namespace kvr
