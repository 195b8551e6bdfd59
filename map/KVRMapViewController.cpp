/*
 * Draws a route to a destination on a map and, in guidance mode, talks the member along it. open()
 * fills in the settings and pushes the screen; viewDidLoad() builds the map and starts the
 * location service, whose fixes drive the rest through located(). A fix can lead to search(), and
 * the result handlers pass the first route found to showRoute(). In guidance mode m_engine decides
 * on each fix whether to search again and what to say. tearDown() ends this flow once, whether the
 * screen leaves its stack or is destroyed.
 */
#include "map/KVRMapViewController.h"

#include <QLabel>
#include <algorithm>

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "platform/Clock.h"
#include "platform/DrivingGuidanceViewController.h"
#include "platform/Images.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/RouteSearch.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentMapCell.h"

namespace kvr {

namespace {
constexpr int kCardH = 80, kBannerH = 55;
constexpr double kFirstSpan = 0.01;
// Room kept around a route's ends when the region widens: their pictures stand above them.
constexpr int kEndMargin = 40;
const QString kStartTitle = QStringLiteral("起点");
const QString kEndTitle = QStringLiteral("终点");
} // namespace

KVRMapViewController::KVRMapViewController(QWidget* parent)
    : KVRMyBaseViewController(parent),
      m_engine({QStringLiteral("距离车辆 %1 米"), QStringLiteral("到达车辆位置 导航结束")}) {
    setObjectName(QStringLiteral("KVRMapViewController"));
}

// Silent, and without effect if the screen was torn down on leaving its stack. The child widgets
// still exist here, since QWidget deletes them only after this body, so tearDown() may still call
// them.
KVRMapViewController::~KVRMapViewController() {
    tearDown(false);
}

KVRMapViewController* KVRMapViewController::open(ViewController* from, const Request& request) {
    NavigationController* nav = from ? from->navigationController() : nullptr;
    if (!nav)
        return nullptr;
    const std::optional<GeoCoord> end = parseGeoCoord(request.lat, request.lng);
    if (!end) {
        DataService::alertMessage(QStringLiteral("目的地位置不明，无法规划路线"));
        return nullptr;
    }
    auto* map = new KVRMapViewController;
    map->setTitleLabStr(request.title);
    const auto& fix = AppDelegate::shared()->bmkUserLocation;
    // The settings must precede the push: viewDidLoad() builds the banner and card only if the
    // guidance flag is already set, and located() writes to that banner without a null check.
    map->setStartPoint(fix ? std::optional<GeoCoord>(fix->coord) : std::nullopt);
    // Only the destination goes through commonToMap(); the fix is handed on unchanged.
    map->setEndPoint(commonToMap(*end));
    map->setIsUpdateUserLoc(request.guidance);
    map->setIsDrive(request.drive);
    map->setAppointmentModel(request.record);
    map->setRemaining(request.remaining);
    map->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(map, true);
    return map;
}

void KVRMapViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_map = new MapView(this);
    m_map->setObjectName(QStringLiteral("mapView"));
    m_map->setRoadFile(defaultRoadFile());
    m_map->setShowsScale(true);
    m_map->setLookProvider([](MapView::MarkId, const QVariant& record) {
        MarkLook look;
        // A mark's record is the title showRoute() gave it, and the title alone picks the picture.
        look.image = Images::named(record.toString() == kStartTitle ? QStringLiteral("icon_nav_start")
                                                                    : QStringLiteral("icon_nav_end"));
        return look;
    });
    if (m_startPoint)
        placeFirstRegion(*m_startPoint);

    if (m_isUpdateUserLoc) {
        m_map->setUserLocationImage(Images::named(QStringLiteral("bnavi_icon_location_fixed")));
        m_map->setShowsUserLocation(true);
        m_map->setTracking(MapView::Tracking::Follow);
        // Following resumes after the member panned; the map's own re-centring
        // reports a change by code and is left alone, so it never loops.
        connect(m_map, &MapView::regionChanged, this, [this](bool byUser) {
            if (byUser && !m_tornDown)
                m_map->setTracking(MapView::Tracking::Follow);
        });

        m_card = new KVRAppointmentMapCell(this);
        m_card->setObjectName(QStringLiteral("appointmentMapCell"));
        m_card->setAppointmentModel(m_appointmentModel);
        m_card->setMapCtrl(this);
        m_card->setRemaining(m_remaining);

        m_lab = makeGuidanceBanner(this);
        // A replayed walk is shown from its beginning.
        LocationService::replayFromStart();
    }

    // Started last, after the connection and the guidance widgets, so that even a fix delivered at
    // once finds everything located() uses.
    m_location = new LocationService(this);
    connect(m_location, &LocationService::fixed, this, &KVRMapViewController::located);
    m_location->start();
    layoutSubviews();
}

void KVRMapViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_map)
        return;
    const int top = naviH();
    // With a height of 667 and a naviH() of 64 the map gets 603, or 523 in guidance mode, where
    // the card takes the bottom 80. The banner instead lies over the map's top edge and takes no
    // height from it.
    const int mapH = std::max(0, height() - top - (m_isUpdateUserLoc ? kCardH : 0));
    m_map->setGeometry(0, top, width(), mapH);
    m_map->setScalePosition({70, std::max(0, mapH - 22 - 20)});
    if (m_lab)
        m_lab->setGeometry(0, top, width(), kBannerH);
    if (m_card) {
        m_card->setGeometry(0, height() - kCardH, width(), kCardH);
        m_card->raise();
    }
    // The span needs the map's final size: the first region waits for it.
    if (m_firstRegion && m_sized && !m_map->size().isEmpty()) {
        m_map->setRegion({*m_firstRegion, kFirstSpan, kFirstSpan}, false);
        // Used up after one go; otherwise each later layout would throw the member's panning and
        // zooming away.
        m_firstRegion.reset();
    }
}

void KVRMapViewController::placeFirstRegion(const GeoCoord& centre) {
    // Set at once, although the region itself may still wait for the map's size, so that located()
    // does not replace a known start point with the first fix.
    m_regionSet = true;
    m_firstRegion = centre;
    layoutSubviews();
}

void KVRMapViewController::viewWillAppear(bool animated) {
    KVRMyBaseViewController::viewWillAppear(animated);
    m_sized = true;
    layoutSubviews();
}

void KVRMapViewController::viewDidDisappear(bool animated) {
    KVRMyBaseViewController::viewDidDisappear(animated);
    NavigationController* nav = navigationController();
    // Being covered by another screen also ends up here, but then this one is still in the stack
    // and goes on locating.
    if (!nav || !nav->viewControllers().contains(this))
        tearDown(true);
}

bool KVRMapViewController::isLocating() const {
    return m_location && m_location->isRunning();
}

void KVRMapViewController::tearDown(bool farewell) {
    if (m_tornDown)
        return;
    // Set before anything is stopped, so a fix or region change arriving meanwhile is already
    // ignored. It also keeps the farewell from being spoken twice when the destructor follows.
    m_tornDown = true;
    if (farewell && m_isUpdateUserLoc)
        DataService::voiceFromString(QStringLiteral("谢谢使用！"));
    if (m_location)
        m_location->stop();
    if (m_map)
        m_map->setShowsUserLocation(false);
    dropSearch();
}

void KVRMapViewController::located(const LocationFix& fix) {
    if (m_tornDown)
        return;
    if (!m_regionSet) {
        // No fix was known at the push: the first one places the map.
        placeFirstRegion(fix.coord);
    }
    if (!m_isUpdateUserLoc) {
        // A second fix may already be on its way when the service is stopped; it must not start
        // another search.
        if (m_oneFixTaken)
            return;
        m_oneFixTaken = true;
        m_map->showUserLocationAt(fix);
        m_location->stop();
        search(fix.coord);
        return;
    }
    // The engine gets the time along with the position. Its answer is acted on in order: the
    // search first, then the prompts as listed, then the banner, which is rewritten on each fix.
    const GuidanceUpdate update = m_engine.fix(fix.coord, Clock::now());
    if (update.search)
        search(fix.coord);
    for (const QString& prompt : update.prompts)
        DataService::voiceFromString(prompt);
    m_lab->setText(update.banner);
}

// A search still running answers no one once dropped.
void KVRMapViewController::dropSearch() {
    // Disconnecting silences the search immediately, while the object is deleted later by the
    // event loop. Until then m_search still points to it, and dropping it a second time does no
    // harm.
    if (m_search) {
        m_search->disconnect(this);
        m_search->deleteLater();
    }
}

void KVRMapViewController::search(const GeoCoord& from) {
    dropSearch();
    m_search = new RouteSearch(this);
    connect(m_search, &RouteSearch::walkingResult, this, &KVRMapViewController::walkingResult);
    connect(m_search, &RouteSearch::drivingResult, this, &KVRMapViewController::drivingResult);
    ++m_searchCount;
    if (m_isDrive)
        m_search->drivingSearch(from, m_endPoint);
    else
        m_search->walkingSearch(from, m_endPoint);
}

void KVRMapViewController::walkingResult(int error, const QList<Route>& routes) {
    if (error != 0 || routes.isEmpty()) {
        // The engine has to hear of the failure, as it is what asks for searches. A route drawn
        // earlier stays on the map, because only showRoute() clears it.
        m_engine.searchFailed();
        return;
    }
    const Route& route = routes.first();
    showRoute(route.start, route.terminal, route.steps, true);
    if (m_isUpdateUserLoc)
        m_engine.setRoute(route.steps);
}

void KVRMapViewController::drivingResult(int error, const QList<Route>& routes) {
    if (error != 0 || routes.isEmpty())
        return;
    const Route& route = routes.first();
    // The end mark goes to the requested destination, not to the route's own terminal as on foot,
    // and the map centres on the start only if the route has steps.
    showRoute(route.start, m_endPoint, route.steps, !route.steps.isEmpty());
}

void KVRMapViewController::clearRoute() {
    QList<MapView::MarkId> marks;
    for (const auto& m : {m_startMark, m_endMark})
        if (m)
            marks.append(*m);
    m_map->removeMarks(marks);
    // The ids are forgotten along with the marks, so a later clear cannot remove them again.
    m_startMark.reset();
    m_endMark.reset();
    if (m_line)
        m_map->removeOverlay(*m_line);
    m_line.reset();
}

void KVRMapViewController::showRoute(const GeoCoord& start, const GeoCoord& end, const QList<RouteStep>& steps,
                                     bool centre) {
    clearRoute();
    m_startMark = m_map->addMark(start, kStartTitle);
    m_endMark = m_map->addMark(end, kEndTitle);
    if (centre)
        m_map->setCenter(start, false);
    // The points of all steps are joined, in step order, into a single line.
    QList<GeoCoord> points;
    for (const RouteStep& step : steps)
        for (const MapPoint& p : step.points)
            points.append(toGeoCoord(p));
    m_line = m_map->addPolyline(points, Images::named(QStringLiteral("map_route")), 5);
    // In guidance mode the map follows the member, so widening it to both ends is left to one-fix
    // mode.
    if (!m_isUpdateUserLoc)
        showBothEnds(start, end);
}

void KVRMapViewController::showBothEnds(const GeoCoord& start, const GeoCoord& end) {
    // The first region stays while both ends show in it, with room for their
    // pictures; otherwise it widens just enough, about the middle of the two.
    const QRectF inner = QRectF(m_map->rect()).adjusted(kEndMargin, kEndMargin, -kEndMargin, -kEndMargin);
    // A map no more than 80 wide or high leaves no inner area; returning here also keeps the
    // divisions below from dividing by zero.
    if (inner.isEmpty() || (inner.contains(m_map->pointForCoord(start)) && inner.contains(m_map->pointForCoord(end))))
        return;
    const MapRegion now = m_map->region();
    const double w = m_map->width(), h = m_map->height();
    // The distance between the ends has to fit the inner area, so it is scaled up to the whole
    // map. Ends 0.02 degrees of latitude apart on a map 603 high, with 523 inside the margins,
    // need 0.02 * 603 / 523, about 0.0231. The larger of this and the current span wins, so the
    // map never zooms in here.
    const MapRegion wider{{(start.lat + end.lat) / 2, (start.lng + end.lng) / 2},
                          std::max(now.latSpan, std::abs(start.lat - end.lat) * h / inner.height()),
                          std::max(now.lngSpan, std::abs(start.lng - end.lng) * w / inner.width())};
    m_map->setRegion(wider, false);
}

} // namespace kvr
