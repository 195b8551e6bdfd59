#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "rental/KVRRentCarRecordModel.h"

#include <QDateTime>

namespace kvr {

class KVRHalfYear;
class KVRMonthView;
class KVRWeekView;
class MenuBar;
class PagingScrollView;

// The member's rentals in three tabs by period, each loaded once with its own
// window: the last week (open-ended), the month before it, the rest of the
// half year. A tapped rental opens its order.
class KVRRentCarRecordViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRRentCarRecordViewController(QWidget* parent = nullptr);

    // A time as the server's texts read: local time, fixed digits.
    static QString dateToNSString(const QDateTime& date);

    MenuBar* menu() const { return m_menu; }
    PagingScrollView* scrollView() const { return m_scrollView; }
    KVRWeekView* weekView() const { return m_weekView; }
    KVRMonthView* monthView() const { return m_monthView; }
    KVRHalfYear* halfYear() const { return m_halfYear; }

    void rentNumAction(const QString& rentNum);
    // A successful 60002 answer for tab 1, 2 or 3: its records join that tab
    // and every tab shows its records again.
    void recordsAnswered(int forCount, std::vector<KVRRentCarRecordModel> records);

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _initMenuBar();
    void _initViews();
    void _loadData(const QString& startTime, const QString& endTime, int forCount);
    void showRecords();

    MenuBar* m_menu = nullptr;
    PagingScrollView* m_scrollView = nullptr;
    KVRWeekView* m_weekView = nullptr;
    KVRMonthView* m_monthView = nullptr;
    KVRHalfYear* m_halfYear = nullptr;
    QList<KVRRentCarRecordModelPtr> m_weekModels, m_monthModels, m_halfYearModels;
};

} // namespace kvr
