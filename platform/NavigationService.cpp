/*
 * Runs one route search at a time and reports it as planFinished or planFailed. A new plan first
 * drops the running search and the stored route, so showGuidance has nothing to show until the new
 * search succeeds.
 */
#include "platform/NavigationService.h"

#include "platform/DrivingGuidanceViewController.h"
#include "platform/NavigationController.h"

namespace kvr {

NavigationService::NavigationService(QObject* parent) : QObject(parent) {}

QString NavigationService::failureMessage(int error) {
    switch (RouteError(error)) {
    case RouteError::FarFromRoad:
        return QStringLiteral("起点或终点附近没有道路");
    case RouteError::NoRoads:
        return QStringLiteral("没有可用的道路数据");
    default:
        return QStringLiteral("未找到可行驶的路线");
    }
}

void NavigationService::plan(const RoutePlanNode& start, const RoutePlanNode& end) {
    cancel();
    m_route.reset();
    // Nodes hold x as longitude and y as latitude, while the coordinates here take y first, hence
    // the swap.
    m_destination = {end.y, end.x};
    m_search = new RouteSearch(this);
    connect(m_search, &RouteSearch::drivingResult, this, [this](int error, const QList<Route>& routes) {
        // The search is dropped before either signal, so isPlanning is already false in their
        // slots and a slot may start a new plan.
        cancel();
        if (error != 0 || routes.isEmpty()) {
            Q_EMIT planFailed(failureMessage(error));
            return;
        }
        m_route = routes.first();
        Q_EMIT planFinished();
    });
    m_search->drivingSearch({start.y, start.x}, m_destination);
}

void NavigationService::cancel() {
    // Its queued answer then reaches no one.
    if (m_search) {
        m_search->disconnect(this);
        // Deferred because cancel also runs inside the search's own result signal.
        m_search->deleteLater();
        m_search = nullptr;
    }
}

ViewController* NavigationService::showGuidance(ViewController* host) {
    NavigationController* nav = host ? host->navigationController() : nullptr;
    if (!m_route || !nav)
        return nullptr;
    auto* screen = new DrivingGuidanceViewController(*m_route, m_destination);
    connect(screen, &DrivingGuidanceViewController::left, this, &NavigationService::guidanceLeft);
    nav->pushViewController(screen, true);
    return screen;
}

} // namespace kvr
