/*
 * Loads the member's rentals for three periods and shows each in its own page under a menu.
 * viewDidLoad builds the menu and the pages first, then sends three requests that differ in their
 * time window and tab number. Each successful answer comes back through recordsAnswered, which
 * adds its records to that tab's list and refreshes the pages. A tapped row arrives in
 * rentNumAction as a rental number and opens the order's screen.
 */
#include "rental/KVRRentCarRecordViewController.h"

#include "app/core/DataService.h"
#include "platform/Clock.h"
#include "platform/MenuBar.h"
#include "platform/NavigationController.h"
#include "platform/PagingScrollView.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "rental/KVRRecordListViews.h"
#include "rental/KVRRentOrderDetailsViewController.h"
#include "rental/RentalCommands.h"

#include <QLocale>

namespace kvr {

namespace {
// Kept in 64 bits, the type addSecs takes; 180 days come to 15,552,000 seconds.
constexpr qint64 kDaySecs = 86400;
constexpr int kMenuH = 44;
} // namespace

KVRRentCarRecordViewController::KVRRentCarRecordViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRRentCarRecordViewController"));
}

// The C locale keeps plain digits whatever the system's language is. In the pattern MM is the
// month and mm the minutes, so their case matters.
QString KVRRentCarRecordViewController::dateToNSString(const QDateTime& date) {
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void KVRRentCarRecordViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    // The menu divides the width set just above, and the pages must exist before an answer can
    // fill them, so both are built ahead of the requests.
    _initMenuBar();
    _initViews();
    layoutSubviews();

    // Each boundary is made once and closes one window where the next opens,
    // so every rental of the half year lies in exactly one tab. The week stays
    // open-ended: a rental the server began a moment ahead of this clock shows.
    const QDateTime now = Clock::now();
    // Counted back from now, the three windows are 7 days ago onward, 30 to 7 days ago, and 180 to
    // 30 days ago.
    const QString week = dateToNSString(now.addSecs(-7 * kDaySecs));
    const QString month = dateToNSString(now.addSecs(-30 * kDaySecs));
    const QString halfYear = dateToNSString(now.addSecs(-180 * kDaySecs));
    _loadData(week, QString(), 1);
    _loadData(month, week, 2);
    _loadData(halfYear, month, 3);
}

void KVRRentCarRecordViewController::_initMenuBar() {
    m_menu = new MenuBar(this);
    m_menu->setObjectName(QStringLiteral("menu"));
    setBackgroundColor(m_menu, Colors::background());
    // Whole-number division: a width of 375 gives 125 for each item, while 320 gives 106 and
    // leaves 2 pixels over.
    const int third = width() / 3;
    m_menu->setItems({{QStringLiteral("近一周"), third, QStringLiteral("menu_index")},
                      {QStringLiteral("近一个月"), third, QStringLiteral("menu_index")},
                      {QStringLiteral("近半年"), third, QStringLiteral("menu_index")}});
    m_menu->setSelectedIndex(0);
}

void KVRRentCarRecordViewController::_initViews() {
    m_scrollView = new PagingScrollView(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_weekView = new KVRWeekView;
    m_weekView->setObjectName(QStringLiteral("weekView"));
    m_monthView = new KVRMonthView;
    m_monthView->setObjectName(QStringLiteral("monthView"));
    m_halfYear = new KVRHalfYear;
    m_halfYear->setObjectName(QStringLiteral("halfYear"));
    for (KVRRecordListView* list :
         {static_cast<KVRRecordListView*>(m_weekView), static_cast<KVRRecordListView*>(m_monthView),
          static_cast<KVRRecordListView*>(m_halfYear)}) {
        // Pages are added in the order of the menu's items (week, month, half year), since the two
        // are kept in step below.
        m_scrollView->addPage(list);
        // Reloading while the list is still empty shows the tab's empty text before any answer is
        // in.
        list->reloadData();
        connect(list, &KVRRecordListView::rentPushNotifi, this, &KVRRentCarRecordViewController::rentNumAction);
    }
    keepInStep(m_menu, m_scrollView);
}

// Does nothing until the menu exists. The check covers the menu alone, so the scroll view has to
// be there as well by the first layout after that.
void KVRRentCarRecordViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_menu)
        return;
    m_menu->setGeometry(0, naviH(), width(), kMenuH);
    // The page area takes what is left below the navigation bar and the menu; a window shorter
    // than those two gives height 0 instead of a negative one.
    m_scrollView->setGeometry(0, naviH() + kMenuH, width(), std::max(0, height() - naviH() - kMenuH));
}

// The tab number is copied into the handler, so the three answers may arrive in any order and each
// still reaches its own tab. A failed answer leaves the tab's records alone.
void KVRRentCarRecordViewController::_loadData(const QString& startTime, const QString& endTime, int forCount) {
    DataService::requestList<KVRRentCarRecordModel>(
        RentalCommands::rentalRecords(startTime, endTime), this,
        [forCount](KVRRentCarRecordViewController* self, bool ok, const Answer&,
                   std::vector<KVRRentCarRecordModel> records) {
            if (ok)
                self->recordsAnswered(forCount, std::move(records));
        },
        DataService::toastFailure);
}

void KVRRentCarRecordViewController::recordsAnswered(int forCount, std::vector<KVRRentCarRecordModel> records) {
    // No records (an empty list, or none that is a list) leave the tab as it is.
    if (records.empty())
        return;
    // 1 is the week and 2 the month; any other number lands in the half year.
    auto& models = forCount == 1 ? m_weekModels : forCount == 2 ? m_monthModels : m_halfYearModels;
    // Records are appended, not replaced, so a second answer for the same tab would list its
    // rentals twice. viewDidLoad asks once for each tab.
    models.append(sharedRecords(std::move(records)));
    showRecords();
}

// Lists are handed over before the reloads, because setting them alone does not touch the rows.
void KVRRentCarRecordViewController::showRecords() {
    m_weekView->setRecordWeekList(m_weekModels);
    m_monthView->setRecordMonthList(m_monthModels);
    m_halfYear->setRecordYearList(m_halfYearModels);
    m_weekView->reloadData();
    m_monthView->reloadData();
    m_halfYear->reloadData();
}

void KVRRentCarRecordViewController::rentNumAction(const QString& rentNum) {
    auto* details = new KVRRentOrderDetailsViewController;
    // Set before the push, since the details screen uses the number for its request as soon as it
    // loads.
    details->setRentNum(rentNum);
    details->setTitleLabStr(QStringLiteral("订单详情"));
    details->setHidesBottomBarWhenPushed(true);
    // The screen was made without a parent. With no navigation controller to take it, it is
    // deleted here so that it does not leak.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(details, true);
    else
        delete details;
}

} // namespace kvr
