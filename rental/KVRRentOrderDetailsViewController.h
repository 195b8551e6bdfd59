#pragma once
#include "app/core/KVRBaseViewController.h"
#include "rental/KVRRentOrderDetailsModel.h"

class QAbstractButton;
class QLabel;

namespace kvr {

class ImageView;

// One rental order read with 60003: its state, cost, car and times, and a
// bottom bar to rate it ("评论") or appeal it ("申诉"). Read once; a failed
// read leaves the texts as built.
class KVRRentOrderDetailsViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRRentOrderDetailsViewController(QWidget* parent = nullptr);

    void setRentNum(const QString& rentNum) { m_rentNum = rentNum; }
    QString rentNum() const { return m_rentNum; }
    QAbstractButton* commentButton() const { return m_commentButton; }
    QAbstractButton* appealButton() const { return m_appealButton; }

    void commentAction();
    void appealAction();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadData();
    void _initViews();
    void showOrder(const KVRRentOrderDetailsModel& order);
    QRect costFrame() const;
    QLabel* addRow(const QString& title, int top, const QString& value, const char* name);

    QString m_rentNum;
    ImageView* m_stateImage = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_numberPlateLabel = nullptr;
    QLabel* m_rentNumLabel = nullptr;
    QLabel* m_costLabel = nullptr;
    QLabel* m_startTimeLabel = nullptr;
    QLabel* m_startStationLabel = nullptr;
    QLabel* m_endTimeLabel = nullptr;
    QLabel* m_endStationLabel = nullptr;
    QWidget* m_bottomBar = nullptr;
    QAbstractButton* m_commentButton = nullptr;
    QAbstractButton* m_appealButton = nullptr;
};

} // namespace kvr
