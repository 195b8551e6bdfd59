/*
 * Declares a page that is its own table's data source: the table asks it for the row count and the
 * cells, and both answers come from m_newList.
 */
#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRNewsModel.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

// The first page of the service's news; a tapped item opens its page.
class KVRNewsViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRNewsViewController(QWidget* parent = nullptr);

    TableView* listView() const { return m_listView; }
    const QList<KVRNewsModelPtr>& newList() const { return m_newList; }

    // TableViewDataSource
    int numberOfRows(TableView*, int) override { return int(m_newList.size()); }
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadData();
    void _initView();
    void didSelectRow(IndexPath index);

    // Replaced as a whole by a successful reply; a failed one leaves it as it was.
    QList<KVRNewsModelPtr> m_newList;
    TableView* m_listView = nullptr;
    // Stays null unless a successful reply brings no records.
    QLabel* m_emptyLabel = nullptr;
};

} // namespace kvr
