#pragma once
#include "platform/TableView.h"
#include "rental/KVRRentCarRecordModel.h"

class QLabel;

namespace kvr {

// One period's rentals: a table that is its own data source, with an empty
// text in a band at its top while it has no rows. A tapped row is unselected
// again and reported with its rental number.
class KVRRecordListView : public TableView, public TableViewDataSource {
    Q_OBJECT
public:
    KVRRecordListView(const QString& emptyText, QWidget* parent);

    const QList<KVRRentCarRecordModelPtr>& records() const { return m_records; }
    QLabel* emptyLabel() const { return m_emptyLabel; }

    int numberOfRows(TableView*, int) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

Q_SIGNALS:
    void rentPushNotifi(const QString& rentNum);

protected:
    void setRecords(const QList<KVRRentCarRecordModelPtr>& records);
    void resizeEvent(QResizeEvent* e) override;

private:
    void rowTapped(IndexPath index);
    QList<KVRRentCarRecordModelPtr> m_records;
    QLabel* m_emptyLabel = nullptr;
};

class KVRWeekView : public KVRRecordListView {
    Q_OBJECT
public:
    explicit KVRWeekView(QWidget* parent = nullptr) : KVRRecordListView(QStringLiteral("近一周没有租车记录"), parent) {}
    void setRecordWeekList(const QList<KVRRentCarRecordModelPtr>& list) { setRecords(list); }
};

class KVRMonthView : public KVRRecordListView {
    Q_OBJECT
public:
    explicit KVRMonthView(QWidget* parent = nullptr)
        : KVRRecordListView(QStringLiteral("近一个月没有租车记录"), parent) {}
    void setRecordMonthList(const QList<KVRRentCarRecordModelPtr>& list) { setRecords(list); }
};

class KVRHalfYear : public KVRRecordListView {
    Q_OBJECT
public:
    explicit KVRHalfYear(QWidget* parent = nullptr) : KVRRecordListView(QStringLiteral("近半年没有租车记录"), parent) {}
    void setRecordYearList(const QList<KVRRentCarRecordModelPtr>& list) { setRecords(list); }
};

} // namespace kvr
