/*
 * Shows a planned route on a map and guides the member along it. Each location fix goes to the
 * guidance engine, and the screen carries out the update that comes back: it starts a search,
 * speaks the prompts and sets the banner. A search answers later through drivingResult, which
 * either replaces both the drawn line and the engine's steps or tells the engine that it failed.
 * Fixes are asked for from viewWillAppear until viewDidDisappear, and both rely on viewDidLoad
 * having made the location service.
 */
#include "platform/DrivingGuidanceViewController.h"

#include <QLabel>

#include "platform/Clock.h"
#include "platform/Images.h"
#include "platform/LocationService.h"
#include "platform/NavigationController.h"
#include "platform/Speech.h"
#include "platform/Widgets.h"

namespace kvr {

QLabel* makeGuidanceBanner(QWidget* parent) {
    QLabel* banner = makeLabel(parent, {}, QString(), 18, Qt::white, Qt::AlignCenter);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setFont(systemFont(18, true));
    banner->setWordWrap(true);
    banner->setAutoFillBackground(true);
    // An alpha of 204 out of 255 is the 0.8 opacity.
    setBackgroundColor(banner, QColor(128, 128, 128, 204));
    return banner;
}

namespace {
constexpr int kBannerHeight = 80;
constexpr int kBottomHeight = 60;
} // namespace

DrivingGuidanceViewController::DrivingGuidanceViewController(const Route& route, const GeoCoord& destination,
                                                             QWidget* parent)
    : ViewController(parent), m_route(route), m_destination(destination),
      m_engine({QStringLiteral("距离目的地 %1 米"), QStringLiteral("到达目的地 导航结束")}) {
    setObjectName(QStringLiteral("DrivingGuidanceViewController"));
    setHidesBottomBarWhenPushed(true);
    // Handing over the route here marks the engine as planned, so the first fix guides along it
    // instead of starting a search.
    m_engine.setRoute(route.steps);
}

void DrivingGuidanceViewController::viewDidLoad() {
    m_map = new MapView(this);
    m_map->setObjectName(QStringLiteral("mapView"));
    m_map->setRoadFile(defaultRoadFile());
    m_map->setRegion({m_route.start, 0.01, 0.01}, false);
    m_map->setUserLocationImage(Images::named(QStringLiteral("bnavi_icon_location_fixed")));
    m_map->setShowsUserLocation(true);
    m_map->setTracking(MapView::Tracking::Follow);
    m_map->setShowsScale(true);
    // Following resumes after the member panned.
    connect(m_map, &MapView::regionChanged, this, [this](bool byUser) {
        // Region changes that the program makes itself are ignored; only the member's own need
        // following switched on again.
        if (byUser)
            m_map->setTracking(MapView::Tracking::Follow);
    });

    m_banner = makeGuidanceBanner(this);

    m_bottom = makeView(this, {}, Qt::white);
    m_exit = new Button(m_bottom);
    m_exit->setObjectName(QStringLiteral("exitButton"));
    m_exit->setTitle(QStringLiteral("退出导航"));
    m_exit->setTitleColor(Qt::white);
    m_exit->setTitleFont(systemFont(17, true));
    m_exit->setBackgroundColor(QColor(230, 60, 50));
    m_exit->setCornerRadius(5);
    connect(m_exit, &QAbstractButton::clicked, this, [this] {
        if (NavigationController* nav = navigationController())
            nav->popViewController(true);
    });

    m_location = new LocationService(this);
    connect(m_location, &LocationService::fixed, this, &DrivingGuidanceViewController::located);
    m_search = new RouteSearch(this);
    connect(m_search, &RouteSearch::drivingResult, this, [this](int error, const QList<Route>& routes) {
        if (error != 0 || routes.isEmpty()) {
            // The engine has to hear of the failure: while it believes a search is running, it
            // stays silent about further deviations. The old line and steps remain in use.
            m_engine.searchFailed();
            return;
        }
        showRoute(routes.first());
        m_engine.setRoute(routes.first().steps);
    });
    showRoute(m_route);
    // Layout calls made before the map existed did nothing, so the new widgets are placed here.
    layoutSubviews();
}

void DrivingGuidanceViewController::layoutSubviews() {
    if (!m_map)
        return;
    // In a 400 by 600 view the map is 540 high with the banner over its top 80, the bottom bar
    // starts at 540, and the button in it is 370 by 44.
    m_map->setGeometry(0, 0, width(), height() - kBottomHeight);
    m_map->setScalePosition({70, height() - kBottomHeight - 22 - 20});
    m_banner->setGeometry(0, 0, width(), kBannerHeight);
    m_bottom->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
    m_exit->setGeometry(15, 8, width() - 30, kBottomHeight - 16);
}

void DrivingGuidanceViewController::showRoute(const Route& route) {
    // The old line goes first, so a re-planned route replaces it rather than being drawn over it.
    if (m_line)
        m_map->removeOverlay(*m_line);
    QList<GeoCoord> points;
    for (const RouteStep& step : route.steps)
        for (const MapPoint& p : step.points)
            points.append(toGeoCoord(p));
    m_line = m_map->addPolyline(points, Images::named(QStringLiteral("map_route")), 5);
}

void DrivingGuidanceViewController::viewWillAppear(bool) {
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    m_location->start();
}

void DrivingGuidanceViewController::viewDidDisappear(bool) {
    m_location->stop();
    NavigationController* nav = navigationController();
    // Disappearing is not the same as leaving: while this screen is still in the stack, nothing is
    // reported. The flag keeps the signal to one emission if the screen disappears again later.
    if (!m_reportedLeft && (!nav || !nav->viewControllers().contains(this))) {
        m_reportedLeft = true;
        Q_EMIT left();
    }
}

void DrivingGuidanceViewController::located(const LocationFix& fix) {
    const GuidanceUpdate update = m_engine.fix(fix.coord, Clock::now());
    if (update.search)
        m_search->drivingSearch(fix.coord, m_destination);
    for (const QString& prompt : update.prompts)
        Speech::speak(prompt);
    m_banner->setText(update.banner);
}

} // namespace kvr
