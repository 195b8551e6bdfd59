#pragma once
#include "app/core/KVRBaseViewController.h"
#include "platform/SharedList.h"
#include "platform/TableView.h"
#include "rental/KVRMyCarModel.h"

#include <QSet>

class QLabel;

namespace kvr {

// My cars: the Me tab's current rentals, the doors of each and its return.
// The list is the Me tab's own object; a return removes that rental from it.
class KVRMyCarViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMyCarViewController(QWidget* parent = nullptr);

    void setMyCarList(const SharedListPtr<KVRMyCarModel>& list);
    const SharedListPtr<KVRMyCarModel>& myCarList() const { return m_myCarList; }
    TableView* tabView() const { return m_tabView; }
    QLabel* emptyLabel() const { return m_lable; }

    // Command 50004 for the rental; a rental with a command in flight sends nothing.
    void openAndCloseCarDoor(const KVRMyCarModelPtr& record, bool close);
    // The return's confirmation, then 50007.
    void repayCar(const KVRMyCarModelPtr& record);

    // TableViewDataSource
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void returnCar(const KVRMyCarModelPtr& record);
    // Marks the rental busy (false when it already was) and shows it.
    bool begin(const QString& rentNum);
    void finish(const QString& rentNum);

    SharedListPtr<KVRMyCarModel> m_myCarList;
    QMetaObject::Connection m_listConnection;
    QSet<QString> m_busy; // rentNums with a door command or a return in flight
    TableView* m_tabView = nullptr;
    QLabel* m_lable = nullptr;
};

} // namespace kvr
