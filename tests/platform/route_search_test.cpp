// Walking and driving routes on a few streets whose answers can be worked out
// by hand (StreetsFixture.h): one-way roads, steps and their instructions,
// joining the nearest road, and the answer always on a later turn.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "StreetsFixture.h"
#include "Ui.h"
#include "platform/RouteSearch.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// The error starts at -1, so a search that never answered can't pass for a success, which is 0.
struct Answer {
    int error = -1;
    QList<Route> routes;
};

// One search through the object the screens use, on the fixture's streets.
Answer searchOnce(TravelMode mode, const GeoCoord& from, const GeoCoord& to) {
    // The streets are put in place before the search is made, so it can't pick up a graph left by
    // another test.
    RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
    RouteSearch search;
    Answer answer;
    int answers = 0;
    // Both result signals feed the same function, so an answer on the wrong signal in addition to
    // the right one would raise the count to two.
    auto take = [&](int error, const QList<Route>& routes) {
        answer = {error, routes};
        ++answers;
    };
    QObject::connect(&search, &RouteSearch::walkingResult, take);
    QObject::connect(&search, &RouteSearch::drivingResult, take);
    // The return value says only that the request was accepted. It is true even for searches that
    // later answer with an error, such as an end too far from a road.
    EXPECT_TRUE(mode == TravelMode::Walking ? search.walkingSearch(from, to) : search.drivingSearch(from, to));
    EXPECT_EQ(answers, 0) << "never inside the call";
    processEvents();
    EXPECT_EQ(answers, 1);
    return answer;
}

// The entrance text says how a step is entered and the instruction how far to go along it. They
// are gathered separately so that a mismatch shows which of the two is wrong.
QStringList entrances(const Route& r) {
    QStringList out;
    for (const RouteStep& s : r.steps)
        out.append(s.entranceInstruction);
    return out;
}

QStringList instructions(const Route& r) {
    QStringList out;
    for (const RouteStep& s : r.steps)
        out.append(s.instruction);
    return out;
}

} // namespace

TEST(RouteSearch, StepsAndInstructionsFollowRoadsTurnsAndOneWays) {
    struct Case {
        const char* name;
        TravelMode mode;
        QPointF from, to;
        QStringList entrances, instructions;
    };
    // Points are metres east and north on the fixture's streets. The lane at x 200 is one-way
    // northwards, so driving from (200, 300) to (200, 0) goes 200 west, 300 south and 200 east,
    // while walking takes the 300 straight down. From (190, 300) the first 10 metres are too short
    // for a step of their own and are added to the lane's 300, giving 310.
    const QList<Case> cases{
        {"walking takes the one-way lane against its direction",
         TravelMode::Walking,
         {200, 300},
         {200, 0},
         {"从起点向南出发，进入中巷"},
         {"沿中巷向南步行300米"}},
        {"driving goes round it, turning left twice",
         TravelMode::Driving,
         {200, 300},
         {200, 0},
         {"从起点向西出发，进入北街", "左转，进入西巷", "左转，进入南街"},
         {"沿北街向西行驶200米", "沿西巷向南行驶300米", "沿南街向东行驶200米"}},
        {"driving the one-way lane its own way",
         TravelMode::Driving,
         {200, 0},
         {200, 300},
         {"从起点向北出发，进入中巷"},
         {"沿中巷向北行驶300米"}},
        {"an unnamed road reads -",
         TravelMode::Walking,
         {450, 50},
         {450, 250},
         {"从起点向北出发，-"},
         {"沿-向北步行200米"}},
        {"a bend on one road starts a step",
         TravelMode::Walking,
         {0, 600},
         {200, 800},
         {"从起点向东出发，进入曲街", "左转，进入曲街"},
         {"沿曲街向东步行200米", "沿曲街向北步行200米"}},
        {"a few metres before a turn fold into the next step",
         TravelMode::Walking,
         {190, 300},
         {200, 0},
         {"从起点向南出发，进入中巷"},
         {"沿中巷向南步行310米"}},
        {"turning left onto the unnamed road",
         TravelMode::Walking,
         {100, 0},
         {450, 150},
         {"从起点向东出发，进入南街", "左转，-"},
         {"沿南街向东步行350米", "沿-向北步行150米"}},
        {"turning right",
         TravelMode::Walking,
         {0, 150},
         {100, 300},
         {"从起点向北出发，进入西巷", "右转，进入北街"},
         {"沿西巷向北步行150米", "沿北街向东步行100米"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = searchOnce(c.mode, at(c.from.x(), c.from.y()), at(c.to.x(), c.to.y()));
        ASSERT_EQ(a.error, 0);
        ASSERT_EQ(a.routes.size(), 1);
        const Route& r = a.routes.first();
        EXPECT_EQ(entrances(r), c.entrances);
        EXPECT_EQ(instructions(r), c.instructions);
        // Steps chain from the start to the terminal, each a polyline from its entrance to its exit.
        ASSERT_FALSE(r.steps.isEmpty());
        // The chain is compared with the route's own start and terminal, which are the points
        // joined on the road and may differ from the ones asked for.
        EXPECT_LT(apart(r.steps.first().entrance, r.start), 0.01);
        EXPECT_LT(apart(r.steps.last().exit, r.terminal), 0.01);
        for (int i = 0; i < r.steps.size(); ++i) {
            const RouteStep& s = r.steps[i];
            ASSERT_GE(s.points.size(), 2);
            // A step's points are map points while its entrance and exit are coordinates, so the
            // latter are converted before measuring.
            EXPECT_LT(metresBetween(s.points.first(), toMapPoint(s.entrance)), 0.01);
            EXPECT_LT(metresBetween(s.points.last(), toMapPoint(s.exit)), 0.01);
            if (i > 0) {
                // Each step must begin where the one before ended. A gap here would show as a
                // break in the drawn line.
                EXPECT_LT(apart(r.steps[i - 1].exit, s.entrance), 0.01);
            }
        }
    }
}

TEST(RouteSearch, EndsJoinTheNearestRoadWithinFiveHundredMetres) {
    struct Case {
        const char* name;
        QPointF from, to;
        int error;
        QPointF start, terminal; // where the ends joined
    };
    // The limit is tested from both sides: 480 metres below the street at y 0 still joins it, 520
    // doesn't. The last row is no matter of distance: both ends lie on roads, but no road links
    // them.
    const QList<Case> cases{
        {"both ends beside the roads", {100, -40}, {330, 320}, 0, {100, 0}, {330, 300}},
        {"an end 480 m from the nearest road", {100, -480}, {200, 150}, 0, {100, 0}, {200, 150}},
        {"a start 520 m from any road", {100, -520}, {200, 150}, int(RouteError::FarFromRoad), {}, {}},
        {"a destination 520 m from any road", {100, 0}, {970, 150}, int(RouteError::FarFromRoad), {}, {}},
        {"roads that never meet", {100, 0}, {100, 600}, int(RouteError::NotFound), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Joining the nearest road must not depend on the mode, so each row is searched on foot
        // and by car with the same expectation.
        for (TravelMode mode : {TravelMode::Walking, TravelMode::Driving}) {
            const Answer a = searchOnce(mode, at(c.from.x(), c.from.y()), at(c.to.x(), c.to.y()));
            EXPECT_EQ(a.error, c.error);
            // A failed search has to come back without routes, and the checks below would read the
            // first entry of an empty list.
            if (c.error != 0) {
                EXPECT_TRUE(a.routes.isEmpty());
                continue;
            }
            ASSERT_EQ(a.routes.size(), 1);
            EXPECT_LT(apart(a.routes.first().start, at(c.start.x(), c.start.y())), 1.0);
            EXPECT_LT(apart(a.routes.first().terminal, at(c.terminal.x(), c.terminal.y())), 1.0);
        }
    }
}

// With both ends on one stretch, the piece between them may be used only in the allowed direction.
// A search that just measured along the segment would give 100 metres both ways.
TEST(RouteSearch, OneWayStretchBetweenTwoEndsOnItsOwnSegment) {
    // Both ends on the one-way lane: forwards along it, backwards round the block.
    const Answer forwards = searchOnce(TravelMode::Driving, at(200, 100), at(200, 200));
    ASSERT_EQ(forwards.error, 0);
    EXPECT_NEAR(forwards.routes.first().metres, 100, 1);

    const Answer backwards = searchOnce(TravelMode::Driving, at(200, 200), at(200, 100));
    ASSERT_EQ(backwards.error, 0);
    // The detour runs 100 north to the corner, 200 west, 300 south, 200 east and 100 north again
    // up to the goal, 900 in all.
    EXPECT_NEAR(backwards.routes.first().metres, 100 + 200 + 300 + 200 + 100, 2);

    const Answer walking = searchOnce(TravelMode::Walking, at(200, 200), at(200, 100));
    ASSERT_EQ(walking.error, 0);
    EXPECT_NEAR(walking.routes.first().metres, 100, 1);
}

TEST(RouteSearch, EveryRequestIsAnsweredInOrderOnALaterTurnAndNotAfterTheSearchIsGone) {
    RoadGraph::setShared(std::make_shared<const RoadGraph>(fixtureStreets()));
    auto* search = new RouteSearch;
    QSignalSpy walking(search, &RouteSearch::walkingResult), driving(search, &RouteSearch::drivingResult);
    search->walkingSearch(at(0, 0), at(450, 0));
    search->drivingSearch(at(200, 300), at(200, 0));
    // This destination is far from any road. Its failure has to wait its turn like a success and
    // come after the first walking answer, which the two error values show below.
    search->walkingSearch(at(0, 0), at(0, 2000));
    EXPECT_EQ(walking.size() + driving.size(), 0);
    processEvents();
    ASSERT_EQ(walking.size(), 2);
    ASSERT_EQ(driving.size(), 1);
    EXPECT_EQ(walking.at(0).at(0).toInt(), 0);
    EXPECT_EQ(walking.at(1).at(0).toInt(), int(RouteError::FarFromRoad));
    EXPECT_EQ(driving.at(0).at(0).toInt(), 0);

    // Destroyed with a request outstanding: nothing arrives, nothing breaks.
    int late = 0;
    QObject::connect(search, &RouteSearch::walkingResult, [&] { ++late; });
    search->walkingSearch(at(0, 0), at(450, 0));
    // The request is still waiting when the search is deleted. Processing events afterwards gives
    // a leftover answer the chance to arrive, and the counter must stay at zero.
    delete search;
    processEvents();
    EXPECT_EQ(late, 0);
}

TEST(RouteSearch, ShippedDistrictHasRoutesAcrossItOnFootAndByCar) {
    // Clearing the shared graph drops the small fixture, so the next call to shared has to supply
    // the district's own roads.
    RoadGraph::setShared(nullptr);
    const auto graph = RoadGraph::shared();
    EXPECT_GT(graph->nodeCount(), 200);
    // Corner to corner of the district.
    const GeoCoord nw{32.079248, 118.759755}, se{32.0527, 118.8081};
    for (TravelMode mode : {TravelMode::Walking, TravelMode::Driving}) {
        Route r;
        // The graph is searched directly here, without the RouteSearch object: the result comes
        // back at once, the route through the pointer.
        ASSERT_EQ(graph->search(nw, se, mode, &r), RouteError::None);
        // The straight line between the corners is the lower bound and twice that the upper one,
        // which catches both a route that stops short and one that wanders.
        EXPECT_GT(r.metres, metresBetween(nw, se));
        EXPECT_LT(r.metres, 2 * metresBetween(nw, se));
        EXPECT_GE(r.steps.size(), 2);
        Route back;
        // The way back is searched as well because one-way roads can leave a place that is
        // reachable but can't be left. Only success is asked for, as the two directions may differ
        // in length.
        ASSERT_EQ(graph->search(se, nw, mode, &back), RouteError::None);
    }
}
