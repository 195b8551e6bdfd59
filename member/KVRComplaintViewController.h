#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "member/KVRAppealModel.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

// The member's appeals with the service's answers, loaded once with 60006;
// rows as tall as their text, a tap opens the appeal's detail.
class KVRComplaintViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRComplaintViewController(QWidget* parent = nullptr);

    const QList<KVRAppealModelPtr>& dataList() const { return m_dataList; }
    TableView* listView() const { return m_listView; }
    // A successful 60006 answer: its appeals join the list.
    void appealsAnswered(const QList<KVRAppealModelPtr>& records);

    // TableViewDataSource
    int numberOfRows(TableView*, int) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForRow(TableView* table, IndexPath index, int width) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadData();
    void didSelectRow(IndexPath index);

    QList<KVRAppealModelPtr> m_dataList;
    RowHeightCache m_heights;
    TableView* m_listView = nullptr;
    QLabel* m_emptyLabel = nullptr;
};

} // namespace kvr
