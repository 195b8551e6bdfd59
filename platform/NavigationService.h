#pragma once
#include <QObject>
#include <QPointer>
#include <optional>

#include "platform/RouteSearch.h"

namespace kvr {

class RouteSearch;
class ViewController;

// A node of a route plan: x is the longitude, y the latitude, in the map's
// own coordinate system (coordinate type 1, the only one here).
struct RoutePlanNode {
    double x = 0;
    double y = 0;
    int coordinateType = 1;
};

// Driving navigation: plans a route between two positions and shows our
// driving-guidance screen along it. Answers come on a later turn of the event
// loop; a cancelled plan (or one replaced by a newer plan) answers nothing.
class NavigationService : public QObject {
    Q_OBJECT
public:
    explicit NavigationService(QObject* parent = nullptr);

    void plan(const RoutePlanNode& start, const RoutePlanNode& end);
    void cancel();
    bool isPlanning() const { return m_search != nullptr; }
    // The route of the last plan that finished.
    std::optional<Route> route() const { return m_route; }

    // Pushes the guidance screen for the planned route onto the host's stack;
    // guidanceLeft follows once it has left the stack. Null without a route
    // or a stack.
    ViewController* showGuidance(ViewController* host);

    // A failed plan's message for the member.
    static QString failureMessage(int error);

Q_SIGNALS:
    void planFinished();
    void planFailed(const QString& message);
    void guidanceLeft();

private:
    QPointer<RouteSearch> m_search;
    std::optional<Route> m_route;
    GeoCoord m_destination;
};

} // namespace kvr
