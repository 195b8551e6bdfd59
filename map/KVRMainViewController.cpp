/*
 * Runs a screen with two sides stacked in one background view, a map with marks and a pair of
 * paged tables, and flips between them by raising one over the other. A feed object holds the
 * records both sides show: refresh controls and map buttons ask it to reload, and its signals come
 * back to end the spinners, replace the marks of one kind and reload the matching table. A tapped
 * mark or row leads to the same page-opening methods. The views, tables and refresh controls have
 * to exist before the feed is started, because its answers write to them unchecked. A small "+"
 * menu floats above both sides and is closed by nearly every other action.
 */
#include "map/KVRMainViewController.h"

#include "app/core/DataService.h"
#include "app/core/Session.h"
#include "map/FleetLists.h"
#include "map/MapCommands.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRSearchViewController.h"
#include "map/KVRStationDetailsViewController.h"
#include "map/KVRStationTableViewCell.h"
#include "platform/Images.h"
#include "platform/MenuBar.h"
#include "platform/NavigationController.h"
#include "platform/PagingScrollView.h"
#include "platform/RefreshControl.h"
#include "platform/Transitions.h"
#include "platform/Widgets.h"
#include "rental/KVRScanViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace kvr {

namespace {
constexpr int kNavH = 64;
constexpr int kMenuH = 38;
constexpr int kFlipMs = 700;
constexpr int kFadeMs = 150;
// Used for both spans of the region, and only for the first position fix, so later fixes do not
// undo the member's own zoom.
constexpr double kFirstSpan = 0.05;
// Two rows of 38 fill the 76 high table of the "+" menu exactly, which leaves nothing to scroll.
constexpr int kRowH = 38;

Button* makeMapButton(QWidget* parent, const QString& name, const QString& icon, int iconSize) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setImageName(QStringLiteral("map_bg2_down"));
    auto* image = new ImageView(b);
    image->setObjectName(name + QStringLiteral("Icon"));
    image->setImageName(icon);
    // Centres the icon in the 40 x 40 button that layoutSubviews() lays out: a 24 wide icon starts
    // at (40 - 24) / 2 = 8. A change of button size has to be made in both places.
    image->setGeometry((40 - iconSize) / 2, (40 - iconSize) / 2, iconSize, iconSize);
    // The icon covers the middle of the button; without this it would take the presses meant for
    // the button beneath.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pressed look swaps the background, as the highlighted image did.
    QObject::connect(b, &Button::pressed, b, [b] { b->setImageName(QStringLiteral("map_bg2")); });
    QObject::connect(b, &Button::released, b, [b] { b->setImageName(QStringLiteral("map_bg2_down")); });
    return b;
}
} // namespace

KVRMainViewController::KVRMainViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMainViewController"));
    setTitle(QStringLiteral("找车"));
    // Made here and not in viewDidLoad(), because carList(), stationList() and cardType() read
    // through it without a null check. The signals are connected now, while loading starts later
    // in initLocation(), so no answer comes before its handler is in place.
    m_feed = new FleetFeed(this);
    connect(m_feed, &FleetFeed::located, this, [this](const LocationFix& fix, bool first) { located(fix, first); });
    connect(m_feed, &FleetFeed::stopped, this, [this] { endAllRefreshing(); });
    connect(m_feed, &FleetFeed::listAnswered, this,
            [this](FleetFeed::List list, bool changed, bool noMoreData) { listAnswered(list, changed, noMoreData); });
}

bool KVRMainViewController::isLargeScreen(const QString& deviceName) {
    // The whole string has to match; an unknown or empty device name counts as a normal screen.
    return deviceName == QLatin1String("iPhone 6 Plus (A1522/A1524)") || deviceName == QLatin1String("iPhone 6s Plus");
}

void KVRMainViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    m_deviceNO = DataService::doDevicePlatform();
    // Read before any mark exists, as markLook() picks images, font size and label offset by this
    // flag.
    m_largeScreen = isLargeScreen(m_deviceNO);

    m_navView = makeView(this, QRect(0, 0, width(), kNavH), Colors::green());
    m_navView->setObjectName(QStringLiteral("navView"));
    m_leftBut = new Button(m_navView);
    m_leftBut->setObjectName(QStringLiteral("leftBut"));
    m_leftBut->setImageName(QStringLiteral("map_nav_list"));
    connect(m_leftBut, &Button::clicked, this, [this] { leftButAction(); });
    m_titleLabel = makeLabel(m_navView, QRect(), QStringLiteral("找车"), 20, Qt::white, Qt::AlignCenter);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(systemFont(20, true));
    m_addBut = new Button(m_navView);
    m_addBut->setObjectName(QStringLiteral("addBut"));
    m_addBut->setImageName(QStringLiteral("map_add"));
    m_addBut->setImageInsets(QMargins(20, 12, 20, 12));
    connect(m_addBut, &Button::clicked, this, [this] { butSearch(); });

    m_bgView = makeView(this, QRect(), Qt::white);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    // Opaque, so nothing of the map beneath shows under the last row.
    m_listView = makeView(m_bgView, QRect(), Qt::white);
    m_listView->setObjectName(QStringLiteral("listView"));

    // The order of these steps matters. The lists need the menu they are tied to, the map step
    // starts the feed whose handlers use the lists' refresh controls, and the "+" menu comes last
    // to lie on top. The map container is also made after the list view, so as the later sibling
    // it covers it, which agrees with m_leftButBool starting as false.
    _initMenuBar();
    _initListView();
    initLocation();
    _initDropdownView();
    layoutSubviews();
}

// The first view built serves as the sign that viewDidLoad() has begun. The rest are used
// unchecked, so nothing in viewDidLoad() may trigger a layout before its closing call.
void KVRMainViewController::layoutSubviews() {
    if (!m_navView)
        return;
    const int w = width();
    m_navView->setGeometry(0, 0, w, kNavH);
    m_leftBut->setGeometry(0, 20, 60, 44);
    m_titleLabel->setGeometry((w - 100) / 2, 20, 100, 44);
    m_addBut->setGeometry(w - 60, 20, 60, 44);

    // The tab bar sits below this screen in the shell, so the lists and the
    // map end at the screen's bottom.
    const int bgH = std::max(0, height() - kNavH);
    // Both sides get the full area under the bar: a height of 667 leaves 667 - 64 = 603. A screen
    // lower than the bar gives 0, not a negative height.
    m_bgView->setGeometry(0, kNavH, w, bgH);
    m_listView->setGeometry(0, 0, w, bgH);
    m_mapContainer->setGeometry(0, 0, w, bgH);
    m_mapView->setGeometry(0, 0, w, bgH);
    m_mapView->setScalePosition(QPoint(70, bgH - 22));
    // Stacks the buttons upwards in list order with gaps of 5: for a height of 603 their tops are
    // at 539, 494 and 449.
    for (int i = 0; i < m_mapButtons.size(); ++i)
        m_mapButtons[i]->setGeometry(10, bgH - 64 - 45 * i, 40, 40);

    m_menu->setGeometry(0, 0, w, kMenuH);
    m_scrollView->setGeometry(0, kMenuH, w, std::max(0, bgH - kMenuH));

    // The bubble hangs 2 below the bar and ends 11 from the right edge, under the "+" button. It
    // is placed in the screen's coordinates, since its parent is the screen and not the background
    // view.
    m_bgImg->setGeometry(w - 111, 66, 100, 90);
}

// ---- lists page ------------------------------------------------------------

void KVRMainViewController::_initMenuBar() {
    m_menu = new MenuBar(m_listView);
    m_menu->setObjectName(QStringLiteral("menu"));
    setBackgroundColor(m_menu, Colors::background());
    // The width may still be 0 at this point, in which case 375 is assumed and each item gets 375
    // / 2 = 187.
    const int half = (width() > 0 ? width() : 375) / 2;
    m_menu->setItems({{QStringLiteral("车辆列表"), half, QStringLiteral("menu_index")},
                      {QStringLiteral("站点列表"), half, QString()}});
    m_menu->setSelectedIndex(0);
}

void KVRMainViewController::_initListView() {
    m_scrollView = new PagingScrollView(m_listView);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setBounces(false);
    // Ties the selected menu item to the visible page, so the pages have to be added in the order
    // of the menu items: cars, then stations.
    keepInStep(m_menu, m_scrollView);
    connect(m_scrollView, &ScrollView::didScroll, this, [this] { closeDropdown(); });

    // Builds one page of the pager. Both tables use this screen as data source and share one row
    // height, so car and station rows have to be equally high.
    auto makeTable = [this](const QString& name) {
        auto* t = new TableView;
        t->setObjectName(name);
        t->setRowHeight(KVRListTableViewCell::Height);
        t->setDataSource(this);
        connect(t, &ScrollView::didScroll, this, [this] { closeDropdown(); });
        m_scrollView->addPage(t);
        return t;
    };
    m_carListView = makeTable(QStringLiteral("carListView"));
    m_stationListView = makeTable(QStringLiteral("stationListView"));

    // The type string travels with the controls: listAnswered() hands it on to choose which marks
    // to replace, and everything but "car" is taken as stations there.
    m_carControls = {QStringLiteral("car"), m_carListView, new RefreshHeader(m_carListView),
                     new RefreshFooter(m_carListView)};
    m_stationControls = {QStringLiteral("station"), m_stationListView, new RefreshHeader(m_stationListView),
                         new RefreshFooter(m_stationListView)};
    connect(m_carControls.header, &RefreshHeader::refreshRequested, this, [this] { carHeaderRefresh(); });
    connect(m_carControls.footer, &RefreshFooter::loadMoreRequested, this, [this] { carFooterRefresh(); });
    connect(m_stationControls.header, &RefreshHeader::refreshRequested, this, [this] { stationHeaderRefresh(); });
    connect(m_stationControls.footer, &RefreshFooter::loadMoreRequested, this, [this] { stationFooterRefresh(); });

    connect(m_carListView, &TableView::didSelectRow, this, [this](IndexPath index) {
        m_carListView->deselectRow(index);
        // The list belongs to the feed and may have become shorter since the table last drew its
        // rows, so a tap on a leftover row is ignored.
        if (index.row < carList().size())
            openCarPage(carList().at(index.row));
    });
    connect(m_stationListView, &TableView::didSelectRow, this, [this](IndexPath index) {
        m_stationListView->deselectRow(index);
        // The same guard as for cars. The true marks the page as opened from a row, which makes it
        // load the cars at the station.
        if (index.row < stationList().size())
            openStationPage(stationList().at(index.row), true);
    });
}

// Serves three tables, told apart by pointer. One that is neither list is the "+" menu with its
// two fixed rows.
int KVRMainViewController::numberOfRows(TableView* table, int) {
    if (table == m_carListView)
        return int(carList().size());
    if (table == m_stationListView)
        return int(stationList().size());
    return 2;
}

TableViewCell* KVRMainViewController::cellForRow(TableView* table, IndexPath index) {
    // The index is used unchecked, so a list that changes needs a reloadData() to bring the
    // table's row count back in line with it.
    if (table == m_carListView)
        return KVRListTableViewCell::hostRow(table, carList().at(index.row), cardType());
    if (table == m_stationListView)
        return KVRStationTableViewCell::hostRow(table, stationList().at(index.row));
    // The "+" menu: two plain rows.
    auto* cell = table->dequeueReusableCell(QStringLiteral("dropCell"));
    // Only what both menu rows have in common is set up here. Icon and text are written on every
    // call, since a reused cell may have shown the other row.
    if (!cell) {
        cell = new TableViewCell(QStringLiteral("dropCell"));
        auto* icon = new ImageView(cell);
        icon->setObjectName(QStringLiteral("dropIcon"));
        icon->setGeometry(15, 12, 15, 15);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->textLabel()->setFont(systemFont(13));
        setTextColor(cell->textLabel(), Colors::secondaryText());
        icon->raise();
    }
    const bool scan = index.row == 0;
    cell->findChild<ImageView*>(QStringLiteral("dropIcon"))
        ->setImageName(scan ? QStringLiteral("map_add_sweep") : QStringLiteral("map_add_search"));
    // The leading spaces move the text clear of the icon, which covers x 15 to 30 of the same
    // cell.
    cell->textLabel()->setText(scan ? QStringLiteral("      扫一扫") : QStringLiteral("      搜索"));
    return cell;
}

// ---- map side ----------------------------------------------------------------

void KVRMainViewController::initLocation() {
    m_mapContainer = new QWidget(m_bgView);
    m_mapContainer->setObjectName(QStringLiteral("mapContainer"));
    m_mapView = new MapView(m_mapContainer);
    m_mapView->setObjectName(QStringLiteral("mapView"));
    m_mapView->setShowsUserLocation(true);
    m_mapView->setShowsScale(true);
    // The map asks for a mark's look through this callback and passes the record given to
    // addMark(), so the marks themselves hold no text or colour set by this screen.
    m_mapView->setLookProvider([this](MapView::MarkId, const QVariant& record) { return markLook(record); });
    connect(m_mapView, &MapView::markSelected, this,
            [this](MapView::MarkId, const QVariant& record) { openRecord(record); });
    connect(m_mapView, &MapView::blankTapped, this, [this] { closeDropdown(); });
    connect(m_mapView, &MapView::regionChanged, this, [this] { closeDropdown(); });

    // The position in this list counts twice: the connections below go by index, and
    // layoutSubviews() stacks the buttons from the bottom up in this order.
    m_mapButtons = {
        makeMapButton(m_mapContainer, QStringLiteral("myBut"), QStringLiteral("map_my"), 24),
        makeMapButton(m_mapContainer, QStringLiteral("moreCarBut"), QStringLiteral("map_nav_trajectory"), 22),
        makeMapButton(m_mapContainer, QStringLiteral("refreshBut"), QStringLiteral("Ranking_refresh_icon"), 22)};
    connect(m_mapButtons[0], &Button::clicked, this, [this] { myOrCarAction(); });
    connect(m_mapButtons[1], &Button::clicked, this, [this] { moreCarAction(); });
    connect(m_mapButtons[2], &Button::clicked, this, [this] { refreshAction(); });

    // Last on purpose: by now the map, its buttons and both lists' controls are ready for whatever
    // the feed reports.
    m_feed->begin();
}

MarkLook KVRMainViewController::markLook(const QVariant& record) const {
    MarkLook look;
    look.font = systemFont(m_largeScreen ? 8 : 9);
    look.labelBottomOffset = m_largeScreen ? 14 : 16;
    look.labelHeight = 10;
    // A variant that holds another type yields a null pointer here, so the kind of record is found
    // by trying one after the other. If neither fits, only font and label sizes are filled in.
    if (const auto car = record.value<KVRCarModelPtr>()) {
        // With a state code outside the table, image and colour keep the defaults of MarkLook, but
        // the charge text is still written.
        if (const KVRCarState* state = KVRCarState::find(car->state())) {
            look.image = Images::named(m_largeScreen ? state->largeMarkImage : state->markImage);
            look.textColor = state->color;
        }
        // "57" reads "57%". This part follows the state lookup because the grey for a missing
        // figure has to overwrite the state's colour.
        const QString electricity = car->electricity();
        look.text = (electricity.isEmpty() ? QStringLiteral("0") : electricity) + QLatin1Char('%');
        // No figure sent: the "0%" is grey, as on the row, whatever the state's colour.
        if (electricity.isEmpty())
            look.textColor = Colors::secondaryText();
    } else if (const auto station = record.value<KVRStationModelPtr>()) {
        look.image = Images::named(m_largeScreen ? QStringLiteral("map_site2") : QStringLiteral("map_site1"));
        look.textColor = Colors::orange();
        // A station that sends no count reads the same as one with none idle: "" and "0" both give
        // "0个".
        const QString idle = station->idleNum();
        look.text = (idle.isEmpty() ? QStringLiteral("0") : idle) + QStringLiteral("个");
    }
    return look;
}

// Replaces the marks of one kind and refreshes the member's own position. The region stays as it
// is and the coordinate passed in is not used; the position comes from the feed.
void KVRMainViewController::setMapRegionWithCoordinate(const GeoCoord&, const QString& type) {
    if (const auto& here = m_feed->userLoc())
        m_mapView->updateUserLocation(*here);
    // A record without a readable position keeps its row but gets no mark:
    // a mark at 0,0 would stand in the ocean and be tappable there.
    auto place = [this](QList<MapView::MarkId>& marks, const auto& records, auto positionOf) {
        // Old marks go before their ids are forgotten, as the ids are the only handle for removing
        // them. Marks of the other kind stay on the map.
        m_mapView->removeMarks(marks);
        marks.clear();
        for (const auto& record : records) {
            // Each record is dereferenced unchecked, so the feed's lists must not hold null
            // entries.
            const std::optional<GeoCoord> at = positionOf(*record);
            // Only a pair of zeros is rejected; a position with just one coordinate at 0 still
            // gets its mark. The mark carries the shared record, which is what openRecord() later
            // receives.
            if (at && !(at->lat == 0 && at->lng == 0))
                marks.append(m_mapView->addMark(*at, QVariant::fromValue(record)));
        }
    };
    // Cars and stations keep their position in differently named fields, hence a reader for each.
    if (type == QLatin1String("car"))
        place(m_carAnnotationList, carList(),
              [](const KVRCarModel& c) { return parseGeoCoord(c.baiduLat(), c.baiduLng()); });
    else
        place(m_stationAnnotationList, stationList(),
              [](const KVRStationModel& s) { return parseGeoCoord(s.lat(), s.lng()); });
}

// ---- the feed's answers -------------------------------------------------------

void KVRMainViewController::located(const LocationFix& fix, bool first) {
    // Only the first fix moves the map. Later ones update the member's dot alone, so the map does
    // not jump back while someone looks elsewhere.
    if (first)
        m_mapView->setRegion({fix.coord, kFirstSpan, kFirstSpan}, false);
    m_mapView->setShowsUserLocation(true);
    m_mapView->updateUserLocation(fix);
}

void KVRMainViewController::endAllRefreshing() {
    // The feed's stop signal names no list, so both are handled, whichever was loading.
    for (ListControls* c : {&m_carControls, &m_stationControls}) {
        c->header->endRefreshing();
        // Only a running load-more ends: a list without more data keeps saying so.
        if (c->footer->isRefreshing())
            c->footer->endRefreshing();
    }
}

void KVRMainViewController::listAnswered(FleetFeed::List list, bool changed, bool noMoreData) {
    const ListControls& c = list == FleetFeed::List::Cars ? m_carControls : m_stationControls;
    c.header->endRefreshing();
    // Ends the load before the line below can mark the list as complete. In the reverse order this
    // call could wipe out the "no more data" state.
    c.footer->endRefreshing();
    if (noMoreData)
        c.footer->endRefreshingWithNoMoreData();
    // Unchanged records keep their marks and rows, which spares the map and the table a needless
    // rebuild.
    if (!changed)
        return;
    setMapRegionWithCoordinate(m_feed->position(), c.type);
    c.table->reloadData();
}

void KVRMainViewController::_loadCarInStationListData(const QString& stationId) {
    // The answer belongs to the page it was asked for, and only while that
    // page exists; a newer station's request supersedes it.
    QPointer<KVRStationDetailsViewController> page = m_stationDetailsCtrl;
    DataService::requestList<KVRCarModel>(
        MapCommands::carsAtStation(stationId, m_feed->position()), keyed(this, QStringLiteral("carsAtStation")),
        [page](KVRMainViewController* self, bool ok, const Answer&, std::vector<KVRCarModel> records) {
            // After a failure the list and the page stay as they were; the member is told through
            // the failure handler passed at the end.
            if (!ok)
                return;
            // The card type is read when the answer arrives, not when the request was sent.
            const QList<KVRCarModelPtr> cars = readCarList(std::move(records), self->cardType());
            self->m_carInStationList = cars;
            // The list is kept even if the page is gone by now. For a living page the cars are set
            // first, because the reload reads them.
            if (page) {
                page->setCarList(cars);
                page->commentView()->reloadData();
            }
        },
        DataService::toastFailure);
}

// ---- reload triggers -----------------------------------------------------------

void KVRMainViewController::carHeaderRefresh() {
    // The flag tells the two kinds of load apart for both lists: false for a pull-down refresh,
    // true for loading more.
    m_feed->reload(FleetFeed::List::Cars, false);
}
void KVRMainViewController::carFooterRefresh() {
    m_feed->reload(FleetFeed::List::Cars, true);
}
void KVRMainViewController::stationHeaderRefresh() {
    m_feed->reload(FleetFeed::List::Stations, false);
}
void KVRMainViewController::stationFooterRefresh() {
    m_feed->reload(FleetFeed::List::Stations, true);
}
// The map's buttons for the car list, as its pull-down and load-more.
void KVRMainViewController::refreshAction() {
    carHeaderRefresh();
}
void KVRMainViewController::moreCarAction() {
    carFooterRefresh();
}

void KVRMainViewController::myOrCarAction() {
    const auto& here = m_feed->userLoc();
    // Before the first fix there is no position to centre on, so the button answers with a
    // message.
    if (!here) {
        DataService::alertMessage(QStringLiteral("还没有获取到您的位置，请稍候"));
        return;
    }
    m_mapView->setCenter(here->coord, true);
}

// ---- appearance --------------------------------------------------------------

void KVRMainViewController::viewWillAppear(bool animated) {
    KVRBaseViewController::viewWillAppear(animated);
    m_feed->appear();
    // A tap that opened the scanner or the search leaves its row selected, as the menu's handler
    // does not deselect it. The highlight is cleared here on return.
    if (auto selected = m_dropdownView->indexPathForSelectedRow())
        m_dropdownView->deselectRow(*selected);
    closeDropdown();
}

void KVRMainViewController::viewWillDisappear(bool animated) {
    KVRBaseViewController::viewWillDisappear(animated);
    // Counterpart of the appear() call in viewWillAppear(); the two have to stay paired so the
    // feed knows whether the screen is showing.
    m_feed->disappear();
}

// ---- flip and "+" menu -----------------------------------------------------------

void KVRMainViewController::leftButAction() {
    // The callback chooses by the flag's old value: true means the lists are in front, so the map
    // is raised. It therefore has to run before the flag is turned over further down.
    Transitions::flipFromLeft(m_bgView, kFlipMs, [this] { (m_leftButBool ? m_mapContainer : m_listView)->raise(); });
    // Still the old value. The title names the side being turned to, while the button's icon shows
    // the side it would lead back to.
    if (m_leftButBool) {
        m_titleLabel->setText(QStringLiteral("找车"));
        m_leftBut->setImageName(QStringLiteral("map_nav_list"));
    } else {
        m_leftBut->setImageName(QStringLiteral("map_nav_map"));
        m_titleLabel->setText(QStringLiteral("车桩列表"));
    }
    m_leftButBool = !m_leftButBool;
    closeDropdown();
}

void KVRMainViewController::_initDropdownView() {
    // A child of the screen and not of the background view, so it stays put during the flip and
    // lies over both sides.
    m_bgImg = new ImageView(this);
    m_bgImg->setObjectName(QStringLiteral("bgImg"));
    m_bgImg->setImageName(QStringLiteral("map_add_pop"));
    m_dropdownView = new TableView(m_bgImg);
    m_dropdownView->setObjectName(QStringLiteral("dropdownView"));
    m_dropdownView->setGeometry(2, 11, 95, 76);
    m_dropdownView->setBounces(false);
    m_dropdownView->setRowHeight(kRowH);
    m_dropdownView->setDataSource(this);
    connect(m_dropdownView, &ScrollView::didScroll, this, [this] { closeDropdown(); });
    // The row numbers have to agree with cellForRow(), where row 0 is the scanner and row 1 the
    // search.
    connect(m_dropdownView, &TableView::didSelectRow, this, [this](IndexPath index) {
        if (index.row == 0)
            openScanner();
        else
            openSearch();
    });
    // Lies on the last pixel line of the first row, which covers y 11 to 48 (11 + 37 = 48), and is
    // inset by 15 on both sides of the table.
    auto* line = makeView(m_bgImg, QRect(2 + 15, 11 + 37, 95 - 30, 1), Colors::separator());
    // Lets a tap on the line through to the row under it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts out invisible, in step with m_dropViewIsShow being false.
    Transitions::setAlpha(m_bgImg, 0);
    m_bgImg->raise();
}

void KVRMainViewController::butSearch() {
    const bool show = !m_dropViewIsShow;
    m_bgImg->raise();
    // The fade may finish after the screen is destroyed, so its callback checks a guarded pointer
    // instead of using this.
    QPointer<KVRMainViewController> self = this;
    // The flag changes only when the fade has ended. Until an opening fade is done closeDropdown()
    // does nothing, so a scroll signal set off by the reload below cannot close the bubble again.
    Transitions::fade(m_bgImg, show ? 1 : 0, kFadeMs, [self, show] {
        if (self)
            self->m_dropViewIsShow = show;
    });
    // Rows laid out before the bubble first showed were never painted:
    // they are laid out each time it opens.
    if (show)
        m_dropdownView->reloadData();
}

void KVRMainViewController::closeDropdown() {
    // Scrolls, map moves and presses all end up here, so the usual case of a closed menu returns
    // without starting a fade. The pointer is checked because some of those signals are connected
    // before the bubble is made.
    if (!m_dropViewIsShow || !m_bgImg)
        return;
    QPointer<KVRMainViewController> self = this;
    Transitions::fade(m_bgImg, 0, kFadeMs, [self] {
        if (self)
            self->m_dropViewIsShow = false;
    });
}

void KVRMainViewController::mousePressEvent(QMouseEvent* e) {
    closeDropdown();
    KVRBaseViewController::mousePressEvent(e);
}

// ---- pages opened --------------------------------------------------------------

void KVRMainViewController::openRecord(const QVariant& record) {
    // Tells the record kinds apart as markLook() does. The false given for a station marks it as
    // opened from the map.
    if (const auto car = record.value<KVRCarModelPtr>())
        openCarPage(car);
    else if (const auto station = record.value<KVRStationModelPtr>())
        openStationPage(station, false);
}

void KVRMainViewController::openCarPage(const KVRCarModelPtr& car) {
    // The signal goes out only if the page was really pushed, so listeners do not hear of a page
    // that never opened.
    if (!KVRCarDetailsViewController::push(navigationController(), car, cardType()))
        return;
    Q_EMIT carPageOpened(car);
}

// A mark hands over the station alone; a row also the member's position and
// card type, and asks for the cars at that station.
void KVRMainViewController::openStationPage(const KVRStationModelPtr& station, bool fromList) {
    auto* page = new KVRStationDetailsViewController;
    page->setHidesBottomBarWhenPushed(true);
    page->setStationModel(station);
    if (fromList) {
        // May hold no position yet; the page gets whatever the feed knows at this moment.
        page->setUserLoc(m_feed->userLoc());
        page->setCardType(cardType());
        // Set before the request, which takes its target page from this member. It is a guarded
        // pointer and turns null by itself once the page is destroyed.
        m_stationDetailsCtrl = page;
        _loadCarInStationListData(station->I_D());
    }
    if (NavigationController* nav = navigationController())
        nav->pushViewController(page, true);
    Q_EMIT stationPageOpened(station, fromList);
}

void KVRMainViewController::openScanner() {
    auto* scan = new KVRScanViewController;
    scan->setTitleLabStr(QStringLiteral("二维码/条码"));
    scan->setHidesBottomBarWhenPushed(true);
    // The page has no parent, so without a navigation controller to take it nothing would ever
    // free it; it is deleted in that case.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(scan, true);
    else
        delete scan;
}

void KVRMainViewController::openSearch() {
    auto* search = new KVRSearchViewController;
    search->setTitleLabStr(QStringLiteral("搜索车辆"));
    // Position and card type are handed over once, at opening; this screen passes no later fix on
    // to the search.
    search->setUserLoc(m_feed->userLoc());
    search->setCardType(cardType());
    search->setHidesBottomBarWhenPushed(true);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(search, true);
    else
        delete search;
}

} // namespace kvr
