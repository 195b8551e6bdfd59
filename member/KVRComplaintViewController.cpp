/*
 * Requests the member's appeals when the screen loads and lists them, a tap pushing the detail
 * page. The answer passes through appealsAnswered into m_dataList, and the table then asks this
 * object for the row count, the heights and the cells. Records are shared pointers, so the list,
 * its rows and the detail page hold the same objects. A change to m_dataList needs a reload to
 * reach the table.
 */
#include "member/KVRComplaintViewController.h"

#include "app/core/DataService.h"
#include "member/MemberCommands.h"
#include "member/KVRAppealTableViewCell.h"
#include "member/KVRComplaintDetailViewController.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr {

KVRComplaintViewController::KVRComplaintViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRComplaintViewController"));
}

void KVRComplaintViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_listView = new TableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setStyle(TableView::Style::Plain);
    m_listView->setDataSource(this);
    connect(m_listView, &TableView::didSelectRow, this, &KVRComplaintViewController::didSelectRow);
    _loadData();
    // Made after the request is sent, which is why layoutSubviews and numberOfRows test this label
    // for null.
    m_emptyLabel = makeLabel(m_listView->viewport(), QRect(0, 0, width(), 50), QStringLiteral("您还未提过宝贵的意见！"),
                             13, Colors::secondaryText(), Qt::AlignCenter);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    layoutSubviews();
    m_listView->reloadData();
}

void KVRComplaintViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_listView)
        return;
    m_listView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    if (m_emptyLabel)
        m_emptyLabel->setGeometry(0, 0, m_listView->viewport()->width(), 50);
}

// On success the records join the list; on failure the list stays as it was and the answer's msg
// is shown. The second callback uses nothing of the screen.
void KVRComplaintViewController::_loadData() {
    DataService::requestList<KVRAppealModel>(
        MemberCommands::appeals(), this,
        [](KVRComplaintViewController* self, bool ok, const Answer&, std::vector<KVRAppealModel> records) {
            if (ok)
                self->appealsAnswered(sharedRecords(std::move(records)));
        },
        [](bool ok, const Answer& answer) {
            if (!ok)
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

void KVRComplaintViewController::appealsAnswered(const QList<KVRAppealModelPtr>& records) {
    // Appends without comparing, so calling this twice with the same appeals lists them twice.
    m_dataList.append(records);
    m_listView->reloadData();
}

int KVRComplaintViewController::numberOfRows(TableView*, int) {
    const int n = int(m_dataList.size());
    // The empty text follows the count whenever the table asks for it, with no separate call after
    // a load.
    if (m_emptyLabel)
        m_emptyLabel->setVisible(n == 0);
    return n;
}

TableViewCell* KVRComplaintViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRAppealTableViewCell*>(table->dequeueReusableCell(QStringLiteral("Cell")));
    if (!cell)
        cell = new KVRAppealTableViewCell;
    // value() gives a null pointer for a row past the end, which the cell shows as placeholders.
    cell->setAppealModel(m_dataList.value(index.row));
    return cell;
}

int KVRComplaintViewController::heightForRow(TableView*, IndexPath index, int width) {
    const KVRAppealModelPtr& record = m_dataList.at(index.row);
    // The text is measured inside the callback, so a height the cache already has need not be
    // measured again. The record's address serves to identify it, which works because m_dataList
    // keeps its records alive and drops none.
    return m_heights.height(record.get(), width,
                            [&] { return KVRAppealTableViewCell::rowHeight(record->reViewTxt(), width); });
}

void KVRComplaintViewController::didSelectRow(IndexPath index) {
    m_listView->deselectRow(index);
    const KVRAppealModelPtr record = m_dataList.value(index.row);
    if (!record)
        return;
    auto* detail = new KVRComplaintDetailViewController;
    detail->setAppealModel(record);
    detail->setTitleLabStr(QStringLiteral("申诉详情"));
    // The model is set before the push because the detail page reads it while loading. With no
    // navigation controller nothing takes the new page over, so it is deleted here.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(detail, true);
    else
        delete detail;
}

} // namespace kvr
