/*
 * Shows the member's vouchers in a table with a pull-down header. The header's refresh signal
 * leads to _loadData; a good answer replaces m_dataList and reloads the table, which then asks
 * this object for its rows. The notice for an empty list lies in the table's viewport, and
 * layoutSubviews moves it along with the scrolling. A failed load leaves the old rows in place.
 */
#include "rental/KVRCouponViewController.h"

#include "app/core/DataService.h"
#include "platform/RefreshControl.h"
#include "platform/Widgets.h"
#include "rental/KVRCouponTableViewCell.h"
#include "rental/RentalCommands.h"

#include <QLabel>

namespace kvr {

namespace {
const QString kCellID = QStringLiteral("CouponCell");
} // namespace

KVRCouponViewController::KVRCouponViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRCouponViewController"));
}

void KVRCouponViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_listView = new TableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setStyle(TableView::Style::Plain);
    m_listView->setDataSource(this);
    setBackgroundColor(m_listView->viewport(), Colors::background());
    m_lable = makeLabel(m_listView->viewport(), QRect(), QStringLiteral("没有可用的代金代时劵！"), 13,
                        Colors::secondaryText(), Qt::AlignCenter);
    m_lable->setObjectName(QStringLiteral("lable"));
    m_lable->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The notice sits at the top of the content, under the header while it refreshes.
    connect(m_listView, &ScrollView::didScroll, this, &KVRCouponViewController::layoutSubviews);
    layoutSubviews();
    m_header = new RefreshHeader(m_listView);
    // Connected before beginRefreshing, since the first load comes through this signal.
    connect(m_header, &RefreshHeader::refreshRequested, this, &KVRCouponViewController::refreshAction);
    m_header->beginRefreshing();
}

void KVRCouponViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // A layout may come before viewDidLoad has made the table and the notice.
    if (!m_listView)
        return;
    m_listView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    // The viewport does not move with its content, so the offset is taken off by hand: scrolled by
    // 30, the notice sits at -30.
    m_lable->setGeometry(0, -m_listView->contentOffset().y(), m_listView->viewport()->width(), 50);
}

void KVRCouponViewController::_loadData() {
    DataService::requestList<KVRCouponModel>(
        RentalCommands::coupons(), keyed(this, QStringLiteral("refresh")),
        [](KVRCouponViewController* self, bool ok, const Answer& head, std::vector<KVRCouponModel> records) {
            // Comes before the test of ok, so that a failed load ends the refresh too.
            self->m_header->endRefreshing();
            if (!ok)
                return;
            // An empty list clears the rows, so no voucher shows beside the notice.
            self->m_dataList = sharedRecords(std::move(records));
            self->m_lable->setVisible(self->m_dataList.isEmpty());
            self->m_listView->reloadData();
        },
        DataService::toastFailure);
}

TableViewCell* KVRCouponViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRCouponTableViewCell*>(table->dequeueReusableCell(kCellID));
    if (!cell)
        cell = new KVRCouponTableViewCell(kCellID);
    // value() gives a null pointer for a row outside the list, which setModel accepts.
    cell->setModel(m_dataList.value(index.row));
    return cell;
}

int KVRCouponViewController::heightForRow(TableView*, IndexPath index, int) {
    // A card starts at 15 and is 85 high, so it ends at 100, flush with its row; the last row adds
    // 15 to leave the same gap below.
    return index.row == int(m_dataList.size()) - 1 ? 115 : 100;
}

} // namespace kvr
