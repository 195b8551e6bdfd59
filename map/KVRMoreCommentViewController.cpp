#include "map/KVRMoreCommentViewController.h"

#include "app/core/DataService.h"
#include "map/KVRCarCommentCell.h"
#include "platform/RefreshControl.h"

#include <QPointer>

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
    loadPage(m_page + 2);
}

void KVRMoreCommentViewController::loadPage(int pageIndex) {
    const Params params{{QStringLiteral("cmd"), QStringLiteral("70003")},
                        {QStringLiteral("vin"), m_carVin},
                        {QStringLiteral("paging"), QStringLiteral("1")},
                        {QStringLiteral("pageIndex"), QString::number(pageIndex)},
                        {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    const quint64 request = ++m_latest;
    QPointer<KVRMoreCommentViewController> self = this;
    DataService::requestData(
        DataService::urlFor(DataService::ServicePath), params, [self, request, pageIndex](bool ok, const Answer& answer) {
            if (!self || request != self->m_latest)
                return;
            // Also after a failure, so the member can pull or reach the end again.
            if (self->m_header)
                self->m_header->endRefreshing();
            if (self->m_footer && self->m_footer->isRefreshing())
                self->m_footer->endRefreshing();
            const QVariant data = answer.value(QStringLiteral("data"));
            if (!ok || data.typeId() != QMetaType::QVariantMap || data.toMap().isEmpty())
                return;
            const QList<KVRCarCommentModelPtr> page = recordsOfList<KVRCarCommentModel>(answer);
            if (pageIndex == 1) {
                self->m_commentList = page;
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
    cell->setCommentModel(m_commentList.value(index.row));
    return cell;
}

int KVRMoreCommentViewController::heightForRow(TableView*, IndexPath index, int width) {
    const KVRCarCommentModelPtr record = m_commentList.value(index.row);
    if (!record)
        return KVRCarCommentCell::BaseHeight;
    return m_heights.height(record.get(), width, [&] {
        return KVRCarCommentCell::rowHeight(record->reViewTxt(), width - 30, KVRCarCommentCell::Wrap::Characters);
    });
}

} // namespace kvr
