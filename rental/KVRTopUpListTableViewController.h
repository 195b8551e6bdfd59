#pragma once
#include "app/core/KVRBaseViewController.h"
#include "platform/TableView.h"

#include <QVariantMap>

namespace kvr {

// The amount list: seven amounts from 50 to 600 元; a tap announces the
// chosen row's text (TopUP) and pops the list.
class KVRTopUpListTableViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRTopUpListTableViewController(QWidget* parent = nullptr);

    static constexpr int RowCount = 7;
    static QString rowText(int row);
    TableView* tableView() const { return m_tableView; }

    // TableViewDataSource
    int numberOfRows(TableView*, int) override { return RowCount; }
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForRow(TableView*, IndexPath, int) override { return 40; }

Q_SIGNALS:
    // {"CellText": the chosen row's text, such as "100 元"}.
    void TopUP(const QVariantMap& userInfo);

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void didSelectRow(IndexPath index);
    TableView* m_tableView = nullptr;
};

} // namespace kvr
