/*
 * Fetches the news records and shows them as a table in which a tapped row opens a details page.
 * Loading starts the request first and then builds the table, and the reply stores the records in
 * m_newList and reloads the table. The table pulls its rows back through the data source methods,
 * so m_newList is the one state that loading, display and taps share.
 */
#include "member/KVRNewsViewController.h"

#include "app/core/DataService.h"
#include "member/MemberCommands.h"
#include "member/KVRNewsCell.h"
#include "member/KVRNewsDetailsViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

KVRNewsViewController::KVRNewsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRNewsViewController"));
}

void KVRNewsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    // The reply handler uses m_listView, which _initView creates on the next line, so the reply
    // has to arrive after this method has run to its end.
    _loadData();
    _initView();
}

void KVRNewsViewController::_initView() {
    m_listView = new TableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setRowHeight(55);
    m_listView->setDataSource(this);
    connect(m_listView, &TableView::didSelectRow, this, &KVRNewsViewController::didSelectRow);
    layoutSubviews();
    m_listView->show();
}

void KVRNewsViewController::layoutSubviews() {
    // Both children start out null and layout can run before they exist. The height is clamped at
    // 0 for a page shorter than its bar.
    if (m_listView)
        m_listView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    if (m_emptyLabel)
        m_emptyLabel->setGeometry(0, 0, width(), 50);
}

void KVRNewsViewController::_loadData() {
    DataService::requestList<KVRNewsModel>(
        MemberCommands::news(), this,
        [](KVRNewsViewController* self, bool ok, const Answer&, std::vector<KVRNewsModel> records) {
            if (!ok)
                return;
            self->m_newList = sharedRecords(std::move(records));
            // The label is made only for an empty list and only once. Its parent is the list's
            // viewport, so its y of 0 lies at the top of the list, not of the page.
            if (self->m_newList.isEmpty() && !self->m_emptyLabel) {
                self->m_emptyLabel =
                    makeLabel(self->m_listView->viewport(), QRect(0, 0, self->width(), 50), QStringLiteral("没有资讯"),
                              13, Colors::secondaryText(), Qt::AlignCenter);
                self->m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
                self->m_emptyLabel->show();
            }
            self->m_listView->reloadData();
        },
        [](bool ok, const Answer& answer) {
            if (!ok)
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

TableViewCell* KVRNewsViewController::cellForRow(TableView* table, IndexPath index) {
    // The cast relies on KVRNewsCell being the only cell type used under this identifier in the
    // table.
    auto* cell = static_cast<KVRNewsCell*>(table->dequeueReusableCell(QStringLiteral("Cell")));
    if (!cell)
        cell = new KVRNewsCell;
    cell->setNewsModel(m_newList.value(index.row));
    return cell;
}

void KVRNewsViewController::didSelectRow(IndexPath index) {
    // Deselecting comes before the early return, so the row does not stay highlighted when no page
    // opens.
    m_listView->deselectRow(index);
    const KVRNewsModelPtr record = m_newList.value(index.row);
    NavigationController* nav = navigationController();
    if (!record || !nav)
        return;
    auto* page = new KVRNewsDetailsViewController;
    page->setNewsModel(record);
    page->setTitleLabStr(QStringLiteral("资讯详情"));
    nav->pushViewController(page, true);
}

} // namespace kvr
