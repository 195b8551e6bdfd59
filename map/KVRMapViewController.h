#pragma once
#include "app/core/KVRBaseViewController.h"
#include "platform/GuidanceEngine.h"
#include "platform/MapView.h"
#include "rental/KVRAppointmentModel.h"

#include <QPointer>
#include <optional>

class QLabel;

namespace kvr {

class KVRAppointmentMapCell;
class LocationService;
class RouteSearch;

// A route from the member to a car or a station. One-fix mode takes one fix,
// searches once (on foot, or by car) and draws the route. Guidance mode
// follows the member, guides along a walking route with a banner and spoken
// prompts, searches again after the member left the route, and shows the
// reservation walked to in a card at the bottom. Leaving the stack ends it
// all: no fix, search result or re-plan touches the screen afterwards.
class KVRMapViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMapViewController(QWidget* parent = nullptr);
    ~KVRMapViewController() override;

    // Set before the push. Without a start point the first region waits for
    // the first fix.
    void setStartPoint(const std::optional<GeoCoord>& p) { m_startPoint = p; }
    void setEndPoint(const GeoCoord& p) { m_endPoint = p; }
    void setIsUpdateUserLoc(bool guidance) { m_isUpdateUserLoc = guidance; }
    void setIsDrive(bool drive) { m_isDrive = drive; }
    void setRemaining(int seconds) { m_remaining = seconds; }
    void setAppointmentModel(const KVRAppointmentModelPtr& record) { m_appointmentModel = record; }
    bool isUpdateUserLoc() const { return m_isUpdateUserLoc; }
    bool isDrive() const { return m_isDrive; }
    std::optional<GeoCoord> startPoint() const { return m_startPoint; }
    GeoCoord endPoint() const { return m_endPoint; }
    int remaining() const { return m_remaining; }
    const KVRAppointmentModelPtr& appointmentModel() const { return m_appointmentModel; }

    // What an opener asks for. The destination is the record's texts, read
    // as numbers here.
    struct Request {
        QString title;
        QString lat, lng;
        bool guidance = false;
        bool drive = false;
        KVRAppointmentModelPtr record;
        int remaining = 0;
    };
    // Pushes a route map on `from`'s stack, starting at the member's last fix.
    // A destination that does not read as a position is refused with a toast
    // and nothing is pushed.
    static KVRMapViewController* open(ViewController* from, const Request& request);

    MapView* mapView() const { return m_map; }
    QLabel* banner() const { return m_lab; }
    KVRAppointmentMapCell* card() const { return m_card; }
    const GuidanceEngine& engine() const { return m_engine; }
    // The searches started so far, and whether the screen still listens.
    int searchCount() const { return m_searchCount; }
    bool isLocating() const;
    std::optional<MapView::MarkId> startMark() const { return m_startMark; }
    std::optional<MapView::MarkId> endMark() const { return m_endMark; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void located(const LocationFix& fix);
    void search(const GeoCoord& from);
    void dropSearch();
    void walkingResult(int error, const QList<Route>& routes);
    void drivingResult(int error, const QList<Route>& routes);
    void showRoute(const GeoCoord& start, const GeoCoord& end, const QList<RouteStep>& steps, bool centre);
    void showBothEnds(const GeoCoord& start, const GeoCoord& end);
    void clearRoute();
    void placeFirstRegion(const GeoCoord& centre);
    void tearDown(bool farewell);

    std::optional<GeoCoord> m_startPoint;
    GeoCoord m_endPoint;
    bool m_isUpdateUserLoc = false;
    bool m_isDrive = false;
    int m_remaining = 0;
    KVRAppointmentModelPtr m_appointmentModel;

    GuidanceEngine m_engine;
    MapView* m_map = nullptr;
    QLabel* m_lab = nullptr;
    KVRAppointmentMapCell* m_card = nullptr;
    LocationService* m_location = nullptr;
    // The running search; replaced by each new one, so an older answer is never heard.
    QPointer<RouteSearch> m_search;
    std::optional<MapView::MarkId> m_startMark, m_endMark;
    std::optional<MapView::OverlayId> m_line;
    bool m_regionSet = false;
    std::optional<GeoCoord> m_firstRegion; // waiting for the map's size
    bool m_sized = false;                  // laid out in its stack
    bool m_oneFixTaken = false;
    bool m_tornDown = false;
    int m_searchCount = 0;
};

} // namespace kvr
