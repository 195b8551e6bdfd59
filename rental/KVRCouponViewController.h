#pragma once
#include "app/core/KVRBaseViewController.h"
#include "platform/TableView.h"
#include "rental/KVRCouponModel.h"

class QLabel;

namespace kvr {

class RefreshHeader;

// The member's vouchers, the whole list at once: loaded on opening and on
// each pull-down; only the latest request's answer counts.
class KVRCouponViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRCouponViewController(QWidget* parent = nullptr);

    const QList<KVRCouponModelPtr>& dataList() const { return m_dataList; }
    TableView* listView() const { return m_listView; }
    RefreshHeader* header() const { return m_header; }
    QLabel* lable() const { return m_lable; }

    void _loadData();
    void refreshAction() { _loadData(); }

    // TableViewDataSource
    int numberOfRows(TableView*, int) override { return int(m_dataList.size()); }
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForRow(TableView*, IndexPath index, int) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    QList<KVRCouponModelPtr> m_dataList;
    TableView* m_listView = nullptr;
    RefreshHeader* m_header = nullptr;
    QLabel* m_lable = nullptr;
};

} // namespace kvr
