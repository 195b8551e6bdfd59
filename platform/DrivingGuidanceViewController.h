#pragma once
#include "platform/GuidanceEngine.h"
#include "platform/MapView.h"
#include "platform/ViewController.h"

class QLabel;

class QLabel;

namespace kvr {

class Button;
class LocationService;
class RouteSearch;

// The guidance banner both guidance screens show at the top of their map: white
// bold 18-pt text, as many lines as needed, on grey at 0.8 opacity.
QLabel* makeGuidanceBanner(QWidget* parent);

// Driving guidance along a planned route: the map follows the member, the
// route line, the banner and spoken prompts of the guidance engine, and a new
// driving route from the member's position after leaving the route.
// "退出导航" leaves the screen; `left` reports that it has left its stack,
// however it went.
class DrivingGuidanceViewController : public ViewController {
    Q_OBJECT
public:
    DrivingGuidanceViewController(const Route& route, const GeoCoord& destination, QWidget* parent = nullptr);

    MapView* mapView() const { return m_map; }
    QLabel* banner() const { return m_banner; }
    Button* exitButton() const { return m_exit; }
    const GuidanceEngine& engine() const { return m_engine; }

Q_SIGNALS:
    void left();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void showRoute(const Route& route);
    void located(const LocationFix& fix);

    Route m_route;
    GeoCoord m_destination;
    GuidanceEngine m_engine;
    MapView* m_map = nullptr;
    QLabel* m_banner = nullptr;
    QWidget* m_bottom = nullptr;
    Button* m_exit = nullptr;
    LocationService* m_location = nullptr;
    RouteSearch* m_search = nullptr;
    std::optional<MapView::OverlayId> m_line;
    bool m_reportedLeft = false;
};

} // namespace kvr
