/*
 * Fills a table with a car's comments, one page at a time. The first load, the pull-down and the
 * reach for the end all go through loadPage(), whose answer either replaces or extends
 * m_commentList and then reloads the table. The table in turn reads that list through the data
 * source methods, with row heights kept in m_heights. m_page counts the pages loaded beyond the
 * first and decides which one comes next.
 */
#include "map/KVRMoreCommentViewController.h"

#include "app/core/DataService.h"
#include "map/KVRCarCommentCell.h"
#include "map/MapCommands.h"
#include "platform/RefreshControl.h"

namespace kvr {

namespace {
const QString kCellID = QStringLiteral("CellID");
constexpr int kPageSize = 10;
} // namespace

KVRMoreCommentViewController::KVRMoreCommentViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setTitleLabStr(QStringLiteral("更多评价"));
}

void KVRMoreCommentViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setStyle(TableView::Style::Plain);
    m_tableView->setDataSource(this);
    layoutSubviews();
    // Asked for before the refresh controls exist, so the answer tests both pointers before using
    // them.
    _loadCommentData();
    m_header = new RefreshHeader(m_tableView);
    m_footer = new RefreshFooter(m_tableView);
    connect(m_header, &RefreshHeader::refreshRequested, this, [this] { headerRefresh(); });
    connect(m_footer, &RefreshFooter::loadMoreRequested, this, [this] { footerRefresh(); });
}

void KVRMoreCommentViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (m_tableView)
        m_tableView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
}

void KVRMoreCommentViewController::_loadCommentData() {
    loadPage(1);
}

void KVRMoreCommentViewController::headerRefresh() {
    m_page = 0;
    loadPage(1);
}

void KVRMoreCommentViewController::footerRefresh() {
    // Page numbers start at 1 and m_page at 0: after the first page this asks for 2, whose success
    // sets m_page to 1, and the next reach asks for 3.
    loadPage(m_page + 2);
}

void KVRMoreCommentViewController::loadPage(int pageIndex) {
    // Only the latest page asked for counts.
    DataService::requestList<KVRCarCommentModel>(
        MapCommands::carComments(m_carVin, pageIndex, kPageSize), keyed(this, QStringLiteral("page")),
        [pageIndex](KVRMoreCommentViewController* self, bool ok, const Answer& head,
                    std::vector<KVRCarCommentModel> records) {
            // Also after a failure, so the member can pull or reach the end again.
            if (self->m_header)
                self->m_header->endRefreshing();
            if (self->m_footer && self->m_footer->isRefreshing())
                self->m_footer->endRefreshing();
            // The head holds data without its list: an answer with comments has data.
            const QVariant data = head.value(QStringLiteral("data"));
            // A failed or empty answer leaves the list and the counter alone. A first page without
            // comments but with other data passes, and empties the list.
            if (!ok || data.typeId() != QMetaType::QVariantMap || (data.toMap().isEmpty() && records.empty()))
                return;
            const QList<KVRCarCommentModelPtr> page = sharedRecords(std::move(records));
            if (pageIndex == 1) {
                self->m_commentList = page;
                // Heights are looked up by record address, and a new record may get the address of
                // one just released, so old heights must not outlive the old list.
                self->m_heights.clear();
                self->m_page = 0;
                if (self->m_footer)
                    self->m_footer->endRefreshing();
            } else if (page.isEmpty()) {
                // Nothing loaded: the counter stays, so a later reach asks for this page again.
                if (self->m_footer)
                    self->m_footer->endRefreshingWithNoMoreData();
                return;
            } else {
                self->m_page = pageIndex - 1;
                self->m_commentList.append(page);
            }
            self->m_tableView->reloadData();
        });
}

int KVRMoreCommentViewController::numberOfRows(TableView*, int) {
    return int(m_commentList.size());
}

TableViewCell* KVRMoreCommentViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRCarCommentCell*>(table->dequeueReusableCell(kCellID));
    if (!cell)
        cell = new KVRCarCommentCell(kCellID);
    // A row outside the list yields a null record instead of an invalid access.
    cell->setCommentModel(m_commentList.value(index.row));
    return cell;
}

int KVRMoreCommentViewController::heightForRow(TableView*, IndexPath index, int width) {
    const KVRCarCommentModelPtr record = m_commentList.value(index.row);
    if (!record)
        return KVRCarCommentCell::BaseHeight;
    // The text wraps 30 narrower than the row, at 345 in a row of 375. The measuring must match
    // the cell's own layout or long comments get cut off.
    return m_heights.height(record.get(), width, [&] {
        return KVRCarCommentCell::rowHeight(record->reViewTxt(), width - 30, KVRCarCommentCell::Wrap::Characters);
    });
}

} // namespace kvr
