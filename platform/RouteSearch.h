#pragma once
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/Geo.h"
#include "platform/Roads.h"

namespace kvr {

// A stretch of a route along one road in one direction.
struct RouteStep {
    GeoCoord entrance;
    GeoCoord exit;
    QString instruction;         // "沿晴川路向东步行320米"
    QString entranceInstruction; // "左转，进入晴川路"; where the road has no name, "左转，-"
    QList<MapPoint> points;      // the whole stretch, entrance and exit included
};

struct Route {
    GeoCoord start;    // where the start joins the road
    GeoCoord terminal; // where the destination joins it
    QList<RouteStep> steps;
    double metres = 0;
};

enum class TravelMode { Walking, Driving };

// 0 is a route found; the numbers are what the result call-back reports.
enum class RouteError { None = 0, NoRoads = 1, FarFromRoad = 2, NotFound = 3 };

// The streets as a graph. Walking may use every road both ways; driving
// follows one-way roads in the direction of their points. Each end joins the
// nearest point of a road, and must lie within kMaxJoinMetres of one.
class RoadGraph {
public:
    static constexpr double kMaxJoinMetres = 500;

    explicit RoadGraph(const QList<Road>& roads);
    ~RoadGraph();
    RoadGraph(const RoadGraph&) = delete;
    RoadGraph& operator=(const RoadGraph&) = delete;

    // The district's road file, read and built on first use and kept for the run.
    static std::shared_ptr<const RoadGraph> shared();
    // Another street set from now on (tests); null returns to the district's.
    static void setShared(std::shared_ptr<const RoadGraph> graph);

    RouteError search(const GeoCoord& from, const GeoCoord& to, TravelMode mode, Route* route) const;

    int nodeCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Walking and driving route searches on the shared road graph. Each request
// is answered on a later turn of the event loop, never inside the call; a
// search object destroyed first answers nothing.
class RouteSearch : public QObject {
    Q_OBJECT
public:
    explicit RouteSearch(QObject* parent = nullptr);

    // Whether the request was taken (always, here).
    bool walkingSearch(const GeoCoord& from, const GeoCoord& to);
    bool drivingSearch(const GeoCoord& from, const GeoCoord& to);

Q_SIGNALS:
    // error 0: routes holds the route found; otherwise routes is empty.
    void walkingResult(int error, const QList<kvr::Route>& routes);
    void drivingResult(int error, const QList<kvr::Route>& routes);

private:
    void answerLater(const GeoCoord& from, const GeoCoord& to, TravelMode mode);
};

} // namespace kvr

Q_DECLARE_METATYPE(kvr::Route)
