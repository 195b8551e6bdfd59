/*
 * Guides a driver from a start to an end coordinate through a NavigationService owned by the
 * screen. push() refuses without a known fix or a readable destination, so a screen it opens has
 * both ends set before viewDidLoad() asks for the plan. From then on the service's signals steer:
 * a finished plan opens the guidance, while a failed plan or the end of the guidance leads to
 * returnToRoot().
 */
#include "map/KVRMapNavigationViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "platform/NavigationController.h"

namespace kvr {

KVRMapNavigationViewController::KVRMapNavigationViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMapNavigationViewController"));
    // Parented to the screen, so the service and its connections end with it.
    m_service = new NavigationService(this);
    connect(m_service, &NavigationService::planFinished, this, [this] { m_service->showGuidance(this); });
    connect(m_service, &NavigationService::planFailed, this, [this](const QString& message) {
        DataService::alertMessage(message);
        returnToRoot();
    });
    connect(m_service, &NavigationService::guidanceLeft, this, &KVRMapNavigationViewController::returnToRoot);
}

KVRMapNavigationViewController* KVRMapNavigationViewController::push(NavigationController* nav, const QString& lat,
                                                                     const QString& lng) {
    if (!nav)
        return nullptr;
    const std::optional<UserLocation>& fix = AppDelegate::shared()->bmkUserLocation;
    if (!fix) {
        DataService::alertMessage(QStringLiteral("还没有获取到您的位置，请稍候"));
        return nullptr;
    }
    const std::optional<GeoCoord> end = parseGeoCoord(lat, lng);
    if (!end) {
        DataService::alertMessage(QStringLiteral("目的地位置不明，无法导航"));
        return nullptr;
    }
    // Both points go in before the push, because viewDidLoad() plans from them at once.
    auto* screen = new KVRMapNavigationViewController;
    screen->setStartPoint(fix->coord);
    screen->setEndPoint(*end);
    screen->setTitleLabStr(QStringLiteral("充电桩导航"));
    nav->pushViewController(screen, true);
    return screen;
}

void KVRMapNavigationViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    startNavi();
}

void KVRMapNavigationViewController::startNavi() {
    // The nodes take longitude first, whereas push() takes latitude first; swapped values would
    // still compile.
    m_service->plan(RoutePlanNode{m_startPoint.lng, m_startPoint.lat, 1},
                    RoutePlanNode{m_endPoint.lng, m_endPoint.lat, 1});
}

void KVRMapNavigationViewController::viewDidDisappear(bool animated) {
    KVRMyBaseViewController::viewDidDisappear(animated);
    // Covered by the guidance screen it stays; taken off its stack, a plan
    // that answers later must open nothing.
    NavigationController* nav = navigationController();
    if (!nav || !nav->viewControllers().contains(this))
        m_service->cancel();
}

void KVRMapNavigationViewController::returnToRoot() {
    // Once off a stack there is no controller, and a late signal changes nothing here.
    if (NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}

} // namespace kvr
