/*
 * Sends one typed text as two independent requests, one for cars and one for stations, and shows
 * both answers in a single table with cars in section 0 and stations in section 1. Each request
 * goes through searchList, which drops superseded answers; an accepted answer replaces its own
 * list and reloads the table. The table callbacks read those lists by row index, so a list and the
 * table's rows have to change together. The view must be loaded before a search, because the text
 * is read from the field.
 */
#include "map/KVRSearchViewController.h"

#include "app/core/KVRSectionHeader.h"
#include "map/FleetLists.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRStationDetailsViewController.h"
#include "map/KVRStationTableViewCell.h"
#include "map/MapCommands.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QPointer>

namespace kvr {

namespace {
constexpr int kFieldTop = 74, kFieldH = 28, kMargin = 12;

// Without a fix the car search still goes out, carrying a default-constructed coordinate; the
// station search is skipped instead.
GeoCoord position(const std::optional<UserLocation>& at) {
    return at ? at->coord : GeoCoord{};
}

// One list's search: the screen shows only the answer to its latest search of
// that list. A failure is toasted unless a newer search of the list
// superseded it, also once the screen has gone.
template <class Record>
void searchList(const Command& command, KVRSearchViewController* screen, const QString& key,
                std::function<void(KVRSearchViewController*, std::vector<Record>)> show) {
    QPointer<QObject> owner(screen);
    // The serial belongs to this screen and key, so a car search never supersedes a station
    // search.
    const quint64 serial = RequestKeys::begin(screen, key);
    DataService::requestList<Record>(
        command, [owner, key, serial, show](bool ok, const Answer& head, std::vector<Record> records) {
            // Search "A" and then "B" for cars: when A's answer arrives late, its serial is no
            // longer the current one, and it is neither shown nor toasted while the screen exists.
            const bool latest = RequestKeys::current(owner, key, serial);
            if (!ok && (latest || !owner))
                DataService::alertMessage(head.value(QStringLiteral("msg")));
            // The cast holds because owner was made from a KVRSearchViewController; QPointer only
            // keeps it as a QObject.
            if (ok && latest)
                show(static_cast<KVRSearchViewController*>(owner.data()), std::move(records));
        });
}
} // namespace

KVRSearchViewController::KVRSearchViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRSearchViewController"));
}

void KVRSearchViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_searchBar = new TextField(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholder(QStringLiteral("车牌号/充电站名 搜索"));
    m_searchBar->setFont(systemFont(14));
    m_searchBar->setTextMargins(8, 0, 8, 0);
    setBackgroundColor(m_searchBar, Qt::white);
    m_searchBar->setAutoFillBackground(true);
    // The field ends its editing itself before this runs.
    connect(m_searchBar, &TextField::returnPressed2, this, [this] { search(); });

    m_carListView = new TableView(this);
    m_carListView->setObjectName(QStringLiteral("carListView"));
    m_carListView->setRowHeight(FleetRow::Height);
    m_carListView->setBounces(false);
    m_carListView->setDataSource(this);
    connect(m_carListView, &TableView::didSelectRow, this, [this](IndexPath index) { didSelectRow(index); });
    connect(m_carListView, &ScrollView::didScroll, m_searchBar, &TextField::resignFirstResponder);
    // The field and table have no geometry yet, and any earlier layout pass returned early because
    // they did not exist.
    layoutSubviews();
    // Both lists are still empty here, so this load brings up the two headers with their "nothing
    // found" or "position unknown" texts.
    m_carListView->reloadData();
}

void KVRSearchViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // Layout can run before viewDidLoad; the field is created first and stands for both widgets.
    if (!m_searchBar)
        return;
    m_searchBar->setGeometry(kMargin, kFieldTop, width() - 2 * kMargin, kFieldH);
    const int top = kFieldTop + kFieldH;
    // The table starts at 74 + 28 = 102, so a height of 640 leaves it 538; a screen shorter than
    // 102 gives 0, not a negative height.
    m_carListView->setGeometry(0, top, width(), std::max(0, height() - top));
}

void KVRSearchViewController::mousePressEvent(QMouseEvent* e) {
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
    KVRMyBaseViewController::mousePressEvent(e);
}

// ---- searching -----------------------------------------------------------------

void KVRSearchViewController::search() {
    // Needed for callers other than the keyboard, whose field may still be editing.
    m_searchBar->resignFirstResponder();
    _loadCarListData();
    _loadStationListData();
}

void KVRSearchViewController::_loadCarListData() {
    // Copied so that the answer is read with the card type it was requested for, even if
    // setCardType runs in between.
    const QString cardType = m_cardType;
    const Command c = MapCommands::carsByPlate(m_searchBar->text(), position(m_userLoc), seesIdleCarsOnly(cardType));
    searchList<KVRCarModel>(c, this, QStringLiteral("cars"),
                            [cardType](KVRSearchViewController* self, std::vector<KVRCarModel> records) {
                                self->showCars(readCarList(std::move(records), cardType));
                            });
}

void KVRSearchViewController::_loadStationListData() {
    // Stations are searched around the member: without a fix there is no around.
    if (!m_userLoc)
        return;
    searchList<KVRStationModel>(MapCommands::stationsByName(m_searchBar->text(), m_userLoc->coord), this,
                                QStringLiteral("stations"),
                                [](KVRSearchViewController* self, std::vector<KVRStationModel> records) {
                                    // The reload follows at once, since the old row count no
                                    // longer fits the new list.
                                    self->m_stationList = sharedRecords(std::move(records));
                                    self->m_carListView->reloadData();
                                });
}

void KVRSearchViewController::showCars(const QList<KVRCarModelPtr>& cars) {
    m_carList = cars;
    m_carListView->reloadData();
}

// ---- table -----------------------------------------------------------------------

int KVRSearchViewController::numberOfRows(TableView*, int section) {
    return int(section == 0 ? m_carList.size() : m_stationList.size());
}

TableViewCell* KVRSearchViewController::cellForRow(TableView* table, IndexPath index) {
    if (index.section == 1)
        return KVRStationTableViewCell::hostRow(table, m_stationList.at(index.row));
    KVRListTableViewCell* cell = KVRListTableViewCell::hostRow(table, m_carList.at(index.row), m_cardType);
    // The request then carried no real position, so a distance would not be measured from the
    // member.
    if (!m_userLoc)
        cell->hideDistance();
    return cell;
}

QString KVRSearchViewController::headerText(int section) const {
    if (section == 0)
        return m_carList.isEmpty() ? QStringLiteral("    没有车辆结果") : QStringLiteral("    车辆");
    // Tested before emptiness: without a fix no station search is sent, so "no results" would
    // mislead.
    if (!m_userLoc)
        return QStringLiteral("    位置未知，无法搜索充电站");
    return m_stationList.isEmpty() ? QStringLiteral("    没有充电站结果") : QStringLiteral("    充电站");
}

int KVRSearchViewController::heightForHeader(TableView*, int) {
    return KVRSectionHeader::Height;
}

QWidget* KVRSearchViewController::viewForHeader(TableView* table, int section) {
    // The second argument is true when the section has no rows.
    auto* header = new KVRSectionHeader(headerText(section), numberOfRows(table, section) == 0);
    header->setObjectName(QStringLiteral("sectionHeader%1").arg(section));
    return header;
}

void KVRSearchViewController::didSelectRow(IndexPath index) {
    m_carListView->deselectRow(index);
    m_searchBar->resignFirstResponder();
    NavigationController* nav = navigationController();
    // Checked before a page is created, so none is left without a controller to take it.
    if (!nav)
        return;
    if (index.section == 0) {
        // The row is compared with the present list, which an answer may have replaced.
        if (index.row >= m_carList.size())
            return;
        auto* page = new KVRCarDetailsViewController;
        page->setCarModel(m_carList.at(index.row));
        page->setCardType(m_cardType);
        page->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(page, true);
        return;
    }
    if (index.row >= m_stationList.size())
        return;
    // The station alone: no card type, position or cars from here.
    auto* page = new KVRStationDetailsViewController;
    // The station page reads its model when its view loads and substitutes an empty one if there
    // is none, so it is set before the push.
    page->setStationModel(m_stationList.at(index.row));
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, true);
}

} // namespace kvr
