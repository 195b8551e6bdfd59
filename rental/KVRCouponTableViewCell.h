#pragma once
#include "platform/TableView.h"
#include "rental/KVRCouponModel.h"

class QLabel;

namespace kvr {

// One voucher as a card: kind, what is left, daily limit, expiry, the face
// value with its unit, and the expired mark on a grey card.
class KVRCouponTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRCouponTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // Sets every field from the voucher, whatever the card showed before.
    void setModel(const KVRCouponModelPtr& model);
    const KVRCouponModelPtr& model() const { return m_model; }
    QWidget* card() const { return m_card; }
    // White for a valid voucher, grey for an expired one.
    QColor cardColor() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutCard();

    KVRCouponModelPtr m_model;
    QWidget* m_card = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_limitLabel = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_unitLabel = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLabel* m_expiredLabel = nullptr;
};

} // namespace kvr
