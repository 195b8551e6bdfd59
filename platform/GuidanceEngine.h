#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/RouteSearch.h"

namespace kvr {

// What the guidance says about the destination; "%1" is the metres left.
struct GuidanceTexts {
    QString toDestination; // "距离车辆 %1 米"
    QString arrived;       // "到达车辆位置 导航结束"
};

// The outcome of one fix.
struct GuidanceUpdate {
    bool search = false;       // start a new route search from this fix now
    QStringList prompts;       // to speak, in order
    QString banner;            // the banner's text after this fix
    QList<RouteStep> consumed; // steps completed by this fix
};

// Step-by-step guidance along a route, fix by fix. Pure: nothing is drawn,
// spoken or searched here; the screen does what the updates say. Distances
// are ground metres.
//
// The member is on the route while within kNearMetres of a segment of the
// current step (or while a re-plan's route is still new); off it but within
// the step's corridor they hear that they left it and a re-plan follows
// kReplanDelayMs later, at the next fix. Outside the corridor nothing is said.
class GuidanceEngine {
public:
    static constexpr double kNearMetres = 10;
    static constexpr int kReplanDelayMs = 2000;

    explicit GuidanceEngine(GuidanceTexts texts);

    GuidanceUpdate fix(const GeoCoord& at, const QDateTime& now);

    // A route search answered: its steps are the route from now on.
    void setRoute(const QList<RouteStep>& steps);
    // A route search failed: the old steps stay.
    void searchFailed();

    const QList<RouteStep>& steps() const { return m_steps; }
    QString banner() const { return m_banner; }
    // A re-plan is due or its search runs.
    bool replanning() const { return m_replanDue.has_value() || m_searching; }

private:
    void startSearch(GuidanceUpdate& out);
    void guide(const MapPoint& u, const QDateTime& now, GuidanceUpdate& out);
    void say(const QString& text, GuidanceUpdate& out);

    GuidanceTexts m_texts;
    QList<RouteStep> m_steps;
    QString m_banner;

    bool m_planned = false;   // a search has been started for the current plan
    bool m_searching = false; // that search has not answered yet
    std::optional<QDateTime> m_replanDue;

    bool m_stepBuilt = false; // m_points is the current step's point list
    QList<MapPoint> m_points;
    int m_currentPoint = 0;    // the point the member last came near
    bool m_onNewRoute = false; // a re-plan's route counts as walked until its first step ends
    bool m_entranceSpoken = false;
    bool m_exitHandled = false;
    bool m_pointSpoken = false;
    bool m_toRouteSpoken = false;
};

} // namespace kvr
