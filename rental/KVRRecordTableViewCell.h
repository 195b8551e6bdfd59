#pragma once
#include "platform/TableView.h"
#include "rental/KVRRentCarRecordModel.h"

class QLabel;

namespace kvr {

// A rental record's row: plate, charge, total cost, order number and the
// return time (or that the car is still out).
class KVRRecordTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int RowHeight = 90;
    explicit KVRRecordTableViewCell(QWidget* parent = nullptr);

    // Fills every field from the record; nullptr empties the row.
    void setModel(const KVRRentCarRecordModelPtr& model);
    const KVRRentCarRecordModelPtr& model() const { return m_model; }
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void layoutFigures();

    KVRRentCarRecordModelPtr m_model;
    QLabel* m_plateLabel = nullptr;
    QLabel* m_socLabel = nullptr;
    QLabel* m_costLabel = nullptr;
    QLabel* m_orderLabel = nullptr;
    QLabel* m_endLabel = nullptr;
};

} // namespace kvr
