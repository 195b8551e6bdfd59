/*
 * Shows the inspection checklist as a fixed column of rows, each with the item's title and who
 * submitted it when. The rows are built once on loading, and butSearch only rewrites their
 * right-hand texts from m_dataList, both then and whenever a new list is set. A tap hands the
 * item's current record to a new details page, and going back returns to the root of the stack.
 */
#include "member/KVRValidateListViewController.h"

#include "app/core/DataService.h"
#include "member/KVRValidateDetailsViewController.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QLabel>

namespace kvr {

namespace {
constexpr int kFirstRowTop = 64;
constexpr int kRowH = 44;
constexpr int kInset = 10;
} // namespace

KVRValidateListViewController::KVRValidateListViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRValidateListViewController"));
}

void KVRValidateListViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    const int w = width() - 2 * kInset;
    // Tags count from 0 and items from 1, so tag 2 is item 3 and its row starts at 64 + 2 * 44 =
    // 152.
    for (int tag = 0; tag < Inspection::kItemCount; ++tag) {
        auto* row = new Button(this);
        row->setObjectName(QStringLiteral("row%1").arg(tag + 1));
        row->setGeometry(kInset, kFirstRowTop + tag * kRowH, w, kRowH);
        DataService::drawLine(row, kRowH - 0.5);
        // The submitter and time at the right; the item's own title at the left.
        QLabel* who = makeLabel(row, QRect(120, 0, w - 120, kRowH), QString(), 13, Colors::secondaryText(),
                                Qt::AlignRight | Qt::AlignVCenter);
        who->setObjectName(QStringLiteral("rowTitle"));
        who->setAttribute(Qt::WA_TransparentForMouseEvents);
        QLabel* item = makeLabel(row, QRect(0, 0, 120, kRowH), Inspection::rowTitle(tag + 1), 16, Colors::primaryText(),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        item->setObjectName(QStringLiteral("itemTitle"));
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The tag is captured by value, so each row keeps its own number after the loop has moved
        // on.
        connect(row, &Button::clicked, this, [this, tag] { labAction(tag); });
        m_labArr.append(row);
    }
    butSearch();
}

void KVRValidateListViewController::setDataList(const QList<KVRValidateModelPtr>& list) {
    // Works before loading too: there are no rows to update yet, and viewDidLoad fills them from
    // the stored list. A details page that is already open keeps the record it was given.
    m_dataList = list;
    butSearch();
}

void KVRValidateListViewController::butSearch() {
    for (int tag = 0; tag < m_labArr.size(); ++tag) {
        // Looked up by item number instead of by position, and a missing record leaves the row
        // with its placeholders.
        const KVRValidateModelPtr item = Inspection::itemOf(m_dataList, tag + 1);
        // A time without a name tells nobody anything: both placeholders then.
        const bool named = item && !item->itemSubmitMemberName().isEmpty();
        // Both values go in through one arg() call, so a percent sign with a digit in a name is
        // not taken for a placeholder.
        const QString title = named ? QStringLiteral("%1  %2").arg(item->itemSubmitMemberName(), item->itemSubmitTime())
                                    : QStringLiteral("姓名  时间");
        // Relies on viewDidLoad having given each row a label of this name; the result is not
        // checked for null.
        m_labArr.at(tag)->findChild<QLabel*>(QStringLiteral("rowTitle"))->setText(title);
    }
}

void KVRValidateListViewController::labAction(int tag) {
    NavigationController* nav = navigationController();
    // The tag becomes an item number below, so one outside the checklist is ignored.
    if (!nav || tag < 0 || tag >= Inspection::kItemCount)
        return;
    const int item = tag + 1;
    auto* page = new KVRValidateDetailsViewController;
    page->setTitleLabStr(Inspection::pageTitle(item));
    page->setItemCount(item);
    // May be null for an item without a record; the details page then opens with no choice made.
    page->setModel(Inspection::itemOf(m_dataList, item));
    page->setVinStr(m_vinStr);
    nav->pushViewController(page, true);
}

void KVRValidateListViewController::backAction() {
    // Skips the pages in between instead of returning to the previous one, and takes its target
    // from interactivePopTarget so that the destination is defined in one place.
    if (NavigationController* nav = navigationController())
        nav->popToViewController(interactivePopTarget(), true);
}

ViewController* KVRValidateListViewController::interactivePopTarget() const {
    NavigationController* nav = navigationController();
    return nav ? nav->rootViewController() : nullptr;
}

} // namespace kvr
