/*
 * Builds a graph from road polylines and answers walking and driving requests on it. The
 * constructor merges equal points into vertices and fills one directed graph per travel mode. A
 * search snaps both ends to their nearest segments, adds them to its own copy of the graph, runs
 * A* and passes the path as hops to steps(), which cuts it into worded instructions. RouteSearch
 * puts each request on a later turn of the event loop and reports by signal. The slot holding the
 * shared graph has no lock, so its users must stay on one thread.
 */
#include "platform/RouteSearch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Log.h"

namespace kvr {

namespace {

constexpr double kMetresPerDegree = 111195.0; // mean Earth radius, one degree of arc
// A new step begins where the way bends more than this, even on one road.
constexpr double kTurnDegrees = 35;
// Shorter stretches are folded into their neighbour: a step must be long
// enough for a member to be near its exit without being near its entrance.
constexpr double kShortestStepMetres = 20;
// Guidance tells "on the route" by the segments between a step's points, each
// with a margin; points this close make leaving the route by about a street's
// width show (on foot) or turning into a wrong street (by car).
constexpr double kWalkingPointSpacing = 30;
constexpr double kDrivingPointSpacing = 120;

// The length is the search weight. The road index travels along so that a found path can be named
// afterwards.
struct EdgeInfo {
    double metres = 0;
    int road = -1;
};
using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property, EdgeInfo>;
using Vertex = Graph::vertex_descriptor;

struct Segment {
    int a, b; // vertices, in the direction of the road's points
    int road;
};

// The nearest point of a segment: which one, how far along it (0..1) and where.
struct Join {
    int segment = -1;
    double t = 0;
    GeoCoord at;
    double metres = std::numeric_limits<double>::infinity();
};

// Bearing in degrees clockwise from north; flat-earth is plenty within a district.
double bearing(const GeoCoord& a, const GeoCoord& b) {
    const double dx = (b.lng - a.lng) * std::cos(a.lat * M_PI / 180);
    const double dy = b.lat - a.lat;
    // East comes before north in atan2, which puts zero at north and counts clockwise. Due west
    // comes out as -90 and is returned as 270.
    const double deg = std::atan2(dx, dy) * 180 / M_PI;
    return deg < 0 ? deg + 360 : deg;
}

// -180..180, positive to the right.
double turnBetween(double fromBearing, double toBearing) {
    // Adding 540 keeps the value positive for bearings of 0 to 360. From 350 to 10 this is
    // fmod(200, 360) - 180 = 20, a slight right, not -340.
    double d = std::fmod(toBearing - fromBearing + 540.0, 360.0) - 180.0;
    return d == -180.0 ? 180.0 : d;
}

QString compassWord(double deg) {
    static const char* const words[] = {"北", "东北", "东", "东南", "南", "西南", "西", "西北"};
    // Each word covers 45 degrees centred on its direction, hence the 22.5. A bearing of 350 gives
    // floor(372.5 / 45) = 8, which the remainder brings back to north.
    return QString::fromUtf8(words[int(std::floor((deg + 22.5) / 45.0)) % 8]);
}

QString turnWord(double turn) {
    // A step can begin without a real bend, because steps() also cuts where the road changes.
    if (std::abs(turn) < kTurnDegrees)
        return QStringLiteral("直行");
    if (std::abs(turn) > 150)
        return QStringLiteral("掉头");
    return turn > 0 ? QStringLiteral("右转") : QStringLiteral("左转");
}

// Thrown by the visitor to leave astar_search early; search() catches it and takes it as success.
struct Found : std::exception {};

class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(Vertex goal) : m_goal(goal) {}
    // A vertex is examined when it leaves the queue, and by then its distance is final. Stopping
    // when the goal is first discovered could return a longer path.
    void examine_vertex(Vertex v, const Graph&) {
        if (v == m_goal)
            throw Found();
    }

private:
    Vertex m_goal;
};

// Estimates the remaining way as the straight distance. Edge weights come from the same
// metresBetween(), so the estimate does not exceed the way along the roads, which A* needs to find
// the shortest path. The coordinates are held by reference and must outlive the search.
class Straight : public boost::astar_heuristic<Graph, double> {
public:
    Straight(const std::vector<GeoCoord>& coords, Vertex goal) : m_coords(coords), m_goal(m_coords[goal]) {}
    double operator()(Vertex v) const { return metresBetween(m_coords[v], m_goal); }

private:
    const std::vector<GeoCoord>& m_coords;
    GeoCoord m_goal;
};

// One hop of a found path.
struct Hop {
    GeoCoord from, to;
    double metres;
    int road;
};

std::shared_ptr<const RoadGraph>& sharedSlot() {
    static std::shared_ptr<const RoadGraph> graph;
    return graph;
}

} // namespace

// Vertex numbers index coords and are the same in both graphs; the road numbers in segments and
// edges index roads. None of these lists may be reordered once the graphs are built.
struct RoadGraph::Impl {
    QList<Road> roads;
    std::vector<GeoCoord> coords;
    std::vector<Segment> segments;
    Graph walking;
    Graph driving;

    Join nearest(const GeoCoord& p) const;
    QList<RouteStep> steps(const QList<Hop>& hops, TravelMode mode) const;
    QString roadName(int road) const {
        const QString& n = roads.at(road).name;
        // steps() compares against this dash to leave out the "进入" before a missing name.
        return n.isEmpty() ? QStringLiteral("-") : n;
    }
};

RoadGraph::RoadGraph(const QList<Road>& roads) : d(std::make_unique<Impl>()) {
    d->roads = roads;
    QHash<QPair<qint64, qint64>, int> ids; // a crossing is where roads share a point
    auto vertexFor = [&](const GeoCoord& c) {
        // Rounding to 1e-7 degrees, about a centimetre, lets coordinates be compared as integers.
        // Roads that cross on the map without a common point stay unconnected.
        const QPair<qint64, qint64> key(std::llround(c.lat * 1e7), std::llround(c.lng * 1e7));
        auto it = ids.constFind(key);
        if (it != ids.constEnd())
            return *it;
        const int id = int(d->coords.size());
        d->coords.push_back(c);
        ids.insert(key, id);
        return id;
    };
    for (int r = 0; r < roads.size(); ++r) {
        const Road& road = roads.at(r);
        for (qsizetype i = 0; i + 1 < road.points.size(); ++i) {
            const int a = vertexFor(road.points.at(i)), b = vertexFor(road.points.at(i + 1));
            // Repeated points would give segments of no length and no direction.
            if (a != b)
                d->segments.push_back({a, b, r});
        }
    }
    // The graphs are sized only now, when every vertex is known.
    d->walking = Graph(d->coords.size());
    d->driving = Graph(d->coords.size());
    for (const Segment& s : d->segments) {
        const EdgeInfo e{metresBetween(d->coords[s.a], d->coords[s.b]), s.road};
        boost::add_edge(s.a, s.b, e, d->walking);
        boost::add_edge(s.b, s.a, e, d->walking);
        boost::add_edge(s.a, s.b, e, d->driving);
        if (!roads.at(s.road).oneway)
            boost::add_edge(s.b, s.a, e, d->driving);
    }
}

RoadGraph::~RoadGraph() = default;

int RoadGraph::nodeCount() const {
    return int(d->coords.size());
}

std::shared_ptr<const RoadGraph> RoadGraph::shared() {
    std::shared_ptr<const RoadGraph>& g = sharedSlot();
    // An empty slot, at first use or after setShared(nullptr), triggers the build. Callers get
    // their own shared pointer, so a graph replaced during a search lives on until that search
    // ends.
    if (!g) {
        QElapsedTimer t;
        t.start();
        g = std::make_shared<const RoadGraph>(loadRoads(defaultRoadFile()));
        qCInfo(lcApp) << "road graph:" << g->nodeCount() << "crossings and bends in" << t.elapsed() << "ms";
    }
    return g;
}

void RoadGraph::setShared(std::shared_ptr<const RoadGraph> graph) {
    sharedSlot() = std::move(graph);
}

// Checks every segment on a flat map in metres with p at the origin. For a segment from (-30, 40)
// to (70, 40), t is 3000 / 10000 = 0.3 and the nearest point is (0, 40), 40 metres away.
Join RoadGraph::Impl::nearest(const GeoCoord& p) const {
    Join best;
    const double kx = kMetresPerDegree * std::cos(p.lat * M_PI / 180), ky = kMetresPerDegree;
    for (int i = 0; i < int(segments.size()); ++i) {
        const GeoCoord& a = coords[segments[i].a];
        const GeoCoord& b = coords[segments[i].b];
        // Metres east and north of p.
        const double ax = (a.lng - p.lng) * kx, ay = (a.lat - p.lat) * ky;
        const double bx = (b.lng - p.lng) * kx, by = (b.lat - p.lat) * ky;
        const double vx = bx - ax, vy = by - ay;
        const double len2 = vx * vx + vy * vy;
        const double t = len2 > 0 ? std::clamp(-(ax * vx + ay * vy) / len2, 0.0, 1.0) : 0.0;
        const double cx = ax + t * vx, cy = ay + t * vy;
        const double dist = std::hypot(cx, cy);
        // On a tie the earlier segment stays. A NaN distance is never smaller, so bad coordinates
        // leave segment at -1 and metres infinite.
        if (dist < best.metres)
            best = {i, t, {a.lat + t * (b.lat - a.lat), a.lng + t * (b.lng - a.lng)}, dist};
    }
    // Measured again with metresBetween(), so that the join limit uses the same measure as the
    // edges.
    if (best.segment >= 0)
        best.metres = metresBetween(p, best.at);
    return best;
}

RouteError RoadGraph::search(const GeoCoord& from, const GeoCoord& to, TravelMode mode, Route* route) const {
    if (d->segments.empty())
        return RouteError::NoRoads;
    const Join start = d->nearest(from), end = d->nearest(to);
    // A join that found nothing has infinite metres and is turned away here, before its segment of
    // -1 could serve as an index.
    if (!(start.metres <= kMaxJoinMetres) || !(end.metres <= kMaxJoinMetres))
        return RouteError::FarFromRoad;

    // The ends become two more vertices of a copy, joined to the ends of their
    // segments the ways the mode may travel them.
    Graph g = mode == TravelMode::Walking ? d->walking : d->driving;
    std::vector<GeoCoord> coords = d->coords;
    const Vertex s = boost::add_vertex(g), t = boost::add_vertex(g);
    // Pushed in the order of the add_vertex calls, so that s and t index their own coordinates.
    coords.push_back(start.at);
    coords.push_back(end.at);
    const Segment& ss = d->segments[start.segment];
    const Segment& es = d->segments[end.segment];
    const bool bothWays = mode == TravelMode::Walking;
    auto link = [&](Vertex u, Vertex v, int road) {
        boost::add_edge(u, v, EdgeInfo{metresBetween(coords[u], coords[v]), road}, g);
    };
    // Forward along the segment is open to both modes; back to its first point only if the road
    // may be travelled that way. The destination's links mirror this.
    link(s, ss.b, ss.road);
    if (bothWays || !d->roads.at(ss.road).oneway)
        link(s, ss.a, ss.road);
    link(es.a, t, es.road);
    if (bothWays || !d->roads.at(es.road).oneway)
        link(es.b, t, es.road);
    // With both ends on one segment, the way need not pass through a crossing. On a one-way road,
    // driving from 0.2 to 0.7 gets this direct link, while 0.7 to 0.2 has to go round.
    if (start.segment == end.segment && (bothWays || !d->roads.at(ss.road).oneway || start.t <= end.t))
        link(s, t, ss.road);

    std::vector<Vertex> pred(boost::num_vertices(g));
    std::vector<double> dist(boost::num_vertices(g));
    bool found = false;
    try {
        boost::astar_search(g, s, Straight(coords, t),
                            boost::predecessor_map(pred.data())
                                .distance_map(dist.data())
                                .weight_map(boost::get(&EdgeInfo::metres, g))
                                .visitor(StopAtGoal(t)));
    } catch (const Found&) {
        found = true;
    }
    // The search returned normally, so it ran out of reachable vertices without meeting the goal.
    // One-way roads can cause this for driving alone.
    if (!found)
        return RouteError::NotFound;

    QList<Hop> hops;
    // Walks back from the goal, so each hop is put in front of those before it.
    for (Vertex v = t; v != s; v = pred[v]) {
        const Vertex u = pred[v];
        // The cheapest edge u -> v is the one the search took.
        EdgeInfo best{std::numeric_limits<double>::infinity(), -1};
        // Two roads can join the same pair of vertices, and the search records only the previous
        // vertex, not the edge.
        for (auto [e, eEnd] = boost::out_edges(u, g); e != eEnd; ++e)
            if (boost::target(*e, g) == v && g[*e].metres < best.metres)
                best = g[*e];
        // An end that falls exactly on a vertex gives a link of zero length, which has no bearing.
        // If both ends join at the same place, no hops remain and the route is found with no
        // steps.
        if (best.metres > 0)
            hops.prepend({coords[u], coords[v], best.metres, best.road});
    }
    // The route is written only on success; the error returns above leave it untouched.
    route->start = start.at;
    route->terminal = end.at;
    route->metres = dist[t];
    route->steps = d->steps(hops, mode);
    return RouteError::None;
}

// Works in three passes: cut the hops into stretches, fold short stretches into a neighbour, then
// word each one.
QList<RouteStep> RoadGraph::Impl::steps(const QList<Hop>& hops, TravelMode mode) const {
    struct Stretch {
        QList<Hop> hops;
        double metres = 0;
    };
    QList<Stretch> stretches;
    for (const Hop& h : hops) {
        const Hop* before = stretches.isEmpty() ? nullptr : &stretches.last().hops.last();
        // Only the bend from the previous hop counts, so a road that curves by 20 degrees three
        // times stays one stretch.
        const bool sameWay =
            before && before->road == h.road
            && std::abs(turnBetween(bearing(before->from, before->to), bearing(h.from, h.to))) < kTurnDegrees;
        if (!sameWay)
            stretches.append(Stretch{});
        stretches.last().hops.append(h);
        stretches.last().metres += h.metres;
    }
    // The index stays put after a fold, so the enlarged stretch is checked again: 10, 5 and 40
    // metres become 15 and 40, then 55. A single stretch is kept however short it is.
    for (int i = 0; i < stretches.size() && stretches.size() > 1;) {
        if (stretches[i].metres >= kShortestStepMetres) {
            ++i;
            continue;
        }
        // Into the next stretch; the last one into the one before it.
        const int into = i + 1 < stretches.size() ? i + 1 : i - 1;
        // The hops must stay in travel order, because the first and last become the step's
        // entrance and exit.
        if (into > i)
            stretches[into].hops = stretches[i].hops + stretches[into].hops;
        else
            stretches[into].hops += stretches[i].hops;
        stretches[into].metres += stretches[i].metres;
        stretches.removeAt(i);
        if (into < i)
            break;
    }

    QList<RouteStep> out;
    for (int i = 0; i < stretches.size(); ++i) {
        const Stretch& st = stretches[i];
        // The road it is named after is the one it runs along longest.
        QHash<int, double> along;
        for (const Hop& h : st.hops)
            along[h.road] += h.metres;
        // Folding can mix roads: 12 metres of one and 80 of another take the second's name. The
        // first hop's road wins a tie with any other.
        int road = st.hops.first().road;
        for (auto it = along.cbegin(); it != along.cend(); ++it)
            if (it.value() > along.value(road))
                road = it.key();
        const QString name = roadName(road);

        RouteStep step;
        step.entrance = st.hops.first().from;
        step.exit = st.hops.last().to;
        step.points.append(toMapPoint(step.entrance));
        const double spacing = mode == TravelMode::Walking ? kWalkingPointSpacing : kDrivingPointSpacing;
        for (const Hop& h : st.hops) {
            // A 70 metre hop gives ceil(70 / 30) = 3 pieces on foot and one by car. The last piece
            // ends exactly at the hop's end, and the entrance was added before the loop, so joints
            // are not doubled.
            const int pieces = std::max(1, int(std::ceil(h.metres / spacing)));
            for (int k = 1; k <= pieces; ++k) {
                const double f = double(k) / pieces;
                step.points.append(
                    toMapPoint({h.from.lat + f * (h.to.lat - h.from.lat), h.from.lng + f * (h.to.lng - h.from.lng)}));
            }
        }
        // Taken straight from entrance to exit, so a winding stretch gets its overall direction.
        const QString direction = compassWord(bearing(step.entrance, step.exit));
        step.instruction =
            QStringLiteral("沿%1向%2%3%4米")
                .arg(name, direction, mode == TravelMode::Walking ? QStringLiteral("步行") : QStringLiteral("行驶"))
                .arg(std::lround(st.metres));
        const QString onto = name == QLatin1String("-") ? name : QStringLiteral("进入") + name;
        // The first step has no way before it to turn from, so it names a compass direction.
        if (i == 0) {
            step.entranceInstruction = QStringLiteral("从起点向%1出发，%2").arg(direction, onto);
        } else {
            const Hop& before = stretches[i - 1].hops.last();
            const Hop& after = st.hops.first();
            // Uses the two hops that meet at the joint, not the overall directions of the
            // stretches.
            const double turn = turnBetween(bearing(before.from, before.to), bearing(after.from, after.to));
            step.entranceInstruction = QStringLiteral("%1，%2").arg(turnWord(turn), onto);
        }
        out.append(step);
    }
    return out;
}

RouteSearch::RouteSearch(QObject* parent) : QObject(parent) {}

bool RouteSearch::walkingSearch(const GeoCoord& from, const GeoCoord& to) {
    answerLater(from, to, TravelMode::Walking);
    return true;
}

bool RouteSearch::drivingSearch(const GeoCoord& from, const GeoCoord& to) {
    answerLater(from, to, TravelMode::Driving);
    return true;
}

// The coordinates are captured by value, since the caller's references may be gone by the time the
// search runs.
void RouteSearch::answerLater(const GeoCoord& from, const GeoCoord& to, TravelMode mode) {
    // The search itself runs on that later turn too, so the caller's turn
    // stays short and the graph is first built there, not at start-up.
    QMetaObject::invokeMethod(
        this,
        [this, from, to, mode] {
            Route route;
            const RouteError error = RoadGraph::shared()->search(from, to, mode, &route);
            const QList<Route> routes = error == RouteError::None ? QList<Route>{route} : QList<Route>{};
            if (mode == TravelMode::Walking)
                Q_EMIT walkingResult(int(error), routes);
            else
                Q_EMIT drivingResult(int(error), routes);
        },
        Qt::QueuedConnection);
}

} // namespace kvr
