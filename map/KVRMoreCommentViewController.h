#pragma once
#include "app/core/KVRBaseViewController.h"
#include "map/KVRCarCommentModel.h"
#include "platform/TableView.h"

namespace kvr {

class RefreshFooter;
class RefreshHeader;

// All comments on one car, ten a page: pull down for the first page again,
// reach the end for the next one.
class KVRMoreCommentViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMoreCommentViewController(QWidget* parent = nullptr);

    void setCarVin(const QString& vin) { m_carVin = vin; }
    QString carVin() const { return m_carVin; }
    const QList<KVRCarCommentModelPtr>& commentList() const { return m_commentList; }
    int pageCounter() const { return m_page; }
    TableView* tableView() const { return m_tableView; }
    RefreshHeader* header() const { return m_header; }
    RefreshFooter* footer() const { return m_footer; }

    void _loadCommentData();

    // TableViewDataSource
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForRow(TableView* table, IndexPath index, int width) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void headerRefresh();
    void footerRefresh();
    // Command 70003 for that page; only the latest request's answer counts,
    // so a load-more landing after a pull-down adds nothing.
    void loadPage(int pageIndex);

    QString m_carVin;
    QList<KVRCarCommentModelPtr> m_commentList;
    RowHeightCache m_heights;
    // Further pages asked for since the last first page.
    int m_page = 0;
    TableView* m_tableView = nullptr;
    RefreshHeader* m_header = nullptr;
    RefreshFooter* m_footer = nullptr;
};

} // namespace kvr
