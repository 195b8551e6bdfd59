// Step guidance, fix by fix: what is spoken, what the banner says, when a
// new search starts and which steps are used up. Positions are metres east
// and north of one corner (StreetsFixture.h).
#include <gtest/gtest.h>

#include <QTimeZone>

#include "StreetsFixture.h"
#include "platform/GuidanceEngine.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// %1 takes the metres to go. These texts serve the last step of a route; earlier steps announce
// the distance to the next junction, a text the engine has itself.
const GuidanceTexts kWalking{QStringLiteral("距离车辆 %1 米"), QStringLiteral("到达车辆位置 导航结束")};

// Builds a step from its corner points, given in metres. The first is the entrance and the last
// the exit, and both are also kept among the points, so the list must not be empty.
RouteStep step(const QList<QPointF>& metres, const QString& entranceInstruction,
               const QString& instruction = QStringLiteral("沿路步行")) {
    RouteStep s;
    s.entrance = at(metres.first().x(), metres.first().y());
    s.exit = at(metres.last().x(), metres.last().y());
    for (const QPointF& p : metres)
        s.points.append(toMapPoint(at(p.x(), p.y())));
    s.instruction = instruction;
    s.entranceInstruction = entranceInstruction;
    return s;
}

// East 100 m through a point half-way, then north 100 m.
QList<RouteStep> eastThenNorth() {
    // The first instruction ends in "-", which the engine is expected to replace before speaking
    // it.
    return {step({{0, 0}, {50, 0}, {100, 0}}, QStringLiteral("从起点向东出发，-")),
            step({{100, 0}, {100, 100}}, QStringLiteral("左转，进入北巷"))};
}

// With one step the first is also the last, so the banner speaks of the vehicle from the start.
QList<RouteStep> eastOnly() {
    return {step({{0, 0}, {100, 0}}, QStringLiteral("从起点向东出发，进入东街"))};
}

// A long step of seven points, then a shorter one of six.
QList<RouteStep> longThenShort() {
    return {step({{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}, {250, 0}, {300, 0}}, QStringLiteral("向东")),
            step({{300, 0}, {300, 8}, {300, 16}, {300, 24}, {300, 32}, {300, 40}}, QStringLiteral("左转"))};
}

struct Fix {
    QPointF where;
    // Counted from kStart, not from the fix before.
    qint64 atMs;
    // Prompts in the order expected; an empty list means that this fix must stay silent.
    QStringList spoken;
    QString banner;
    bool search = false;
};

struct Case {
    const char* name;
    QList<RouteStep> steps;
    QList<Fix> fixes;
    // Steps the engine still holds after the last fix; the others must have been reported as
    // consumed.
    int stepsLeft;
};

// The engine gets its time with each fix, so a fixed start lets the tests cover its waits without
// sleeping.
const QDateTime kStart = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);

void run(const Case& c) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each case, since fixes build on what earlier ones spoke and reached.
    // Setting the route directly skips the search that a first fix without a route would ask for.
    GuidanceEngine engine(kWalking);
    engine.setRoute(c.steps);
    int consumed = 0;
    for (int i = 0; i < c.fixes.size(); ++i) {
        const Fix& f = c.fixes[i];
        SCOPED_TRACE(testing::Message() << "fix " << i << " at (" << f.where.x() << ", " << f.where.y() << ")");
        const GuidanceUpdate u = engine.fix(at(f.where.x(), f.where.y()), kStart.addMSecs(f.atMs));
        EXPECT_EQ(u.prompts, f.spoken);
        EXPECT_EQ(u.banner, f.banner);
        EXPECT_EQ(u.search, f.search);
        // Summed over all fixes, so that the total below also catches a step that was reported
        // twice or dropped without being reported.
        consumed += int(u.consumed.size());
    }
    EXPECT_EQ(engine.steps().size(), c.stepsLeft);
    EXPECT_EQ(consumed, c.steps.size() - c.stepsLeft);
}

} // namespace

TEST(GuidanceEngine, FixSequences) {
    const QString entrance = QStringLiteral("从起点向东出发，沿规划路线走");
    // Speaking this starts a wait of 2 s. Off the route at 0 ms, the fix at 1999 ms still waits
    // and the one at 2000 ms asks for the search. The banner then goes back to the straight
    // distance to the step's exit: from (25, 66) to (100, 0) that is 99.9, shown as 100.
    const QString offRoute = QStringLiteral("您已偏离路线，正在为您重新规划路线");
    // Spoken ahead of the off-route prompt only while no later point of the current step was
    // reached. After a fix at (50, 0), the second point, it is left out.
    const QString toRoute = QStringLiteral("请行驶至规划路径上");
    // At (100, 93) the exit is 7 m away, which counts as arrival. The step is removed, yet the
    // banner stays, even when a later fix is 40 m off.
    const QString arrived = QStringLiteral("到达车辆位置 导航结束");
    // A repeated prompt carries the banner of the fix before, not the new one: at (48, 0), close
    // to the point at 50, the engine speaks the 70 m shown at (30, 0) while the banner already
    // says 52.
    const QList<Case> cases{
        {"entrance spoken once with - replaced, again after leaving it beyond 10 m",
         eastThenNorth(),
         {{{0, 0}, 0, {entrance}, entrance},
          {{4, 0}, 1000, {}, entrance},
          {{30, 0}, 2000, {}, QStringLiteral("距离下个路口 70 米")},
          {{3, 0}, 3000, {entrance}, entrance}},
         2},
        {"a point passed on the way repeats the banner once",
         eastThenNorth(),
         {{{30, 0}, 0, {}, QStringLiteral("距离下个路口 70 米")},
          {{48, 0}, 1000, {QStringLiteral("距离下个路口 70 米")}, QStringLiteral("距离下个路口 52 米")},
          {{52, 0}, 2000, {}, QStringLiteral("距离下个路口 48 米")},
          {{75, 0}, 3000, {}, QStringLiteral("距离下个路口 25 米")}},
         2},
        {"a step's exit ends it silently; the last one's arrival is spoken once and the step removed",
         eastThenNorth(),
         {{{62, 0}, 0, {}, QStringLiteral("距离下个路口 38 米")},
          {{95, 0}, 1000, {QStringLiteral("距离下个路口 38 米")}, QStringLiteral("距离下个路口 5 米")},
          {{100, 20}, 2000, {}, QStringLiteral("距离车辆 80 米")},
          {{100, 93}, 3000, {QStringLiteral("距离车辆 80 米"), arrived}, arrived},
          {{100, 97}, 4000, {}, arrived},
          {{100, 60}, 5000, {}, arrived}},
         0},
        {"off the route at point 0 within the corridor: both prompts once, one search 2 s later",
         eastThenNorth(),
         {{{25, 60}, 0, {toRoute, offRoute}, offRoute},
          {{25, 62}, 1000, {}, offRoute},
          {{25, 64}, 1999, {}, offRoute},
          // The re-plan: a new search from here, and the member counts as on the route.
          {{25, 66}, 2000, {}, QStringLiteral("距离下个路口 %1 米").arg(qRound(std::hypot(75.0, 66.0))), true},
          {{25, 70}, 5000, {}, QStringLiteral("距离下个路口 %1 米").arg(qRound(std::hypot(75.0, 70.0)))}},
         2},
        {"off the route after walking part of it: only the re-plan prompt",
         eastThenNorth(),
         {{{50, 0}, 0, {}, QStringLiteral("距离下个路口 50 米")}, {{50, 62}, 1000, {offRoute}, offRoute}},
         2},
        {"outside the corridor nothing is said or planned",
         eastThenNorth(),
         {{{50, 200}, 0, {}, QString()}, {{50, 210}, 3000, {}, QString()}, {{-80, 0}, 6000, {}, QString()}},
         2},
        {"a long step then a shorter one: the new step starts from its own first point",
         longThenShort(),
         {{{0, 0}, 0, {QStringLiteral("向东")}, QStringLiteral("向东")},
          {{148, 0}, 1000, {QStringLiteral("向东")}, QStringLiteral("距离下个路口 152 米")},
          {{252, 0}, 2000, {}, QStringLiteral("距离下个路口 48 米")},
          {{296, 0}, 3000, {QStringLiteral("距离下个路口 48 米")}, QStringLiteral("距离下个路口 4 米")},
          // Never near a point of the new step yet, so both prompts.
          {{325, 20}, 4000, {toRoute, offRoute}, offRoute}},
         1},
        {"arrival on a one-step route",
         eastOnly(),
         {{{50, 0}, 0, {}, QStringLiteral("距离车辆 50 米")},
          {{95, 0}, 1000, {QStringLiteral("距离车辆 50 米"), arrived}, arrived}},
         0},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(GuidanceEngine, FirstFixStartsTheSearchAndANewRouteIsGuidedFromItsFirstStep) {
    GuidanceEngine engine(kWalking);
    // Without a route the first fix only asks for a search; the fixes after it must neither speak
    // nor ask again.
    GuidanceUpdate u = engine.fix(at(0, 0), kStart);
    EXPECT_TRUE(u.search);
    EXPECT_TRUE(u.prompts.isEmpty());
    EXPECT_TRUE(engine.fix(at(1, 0), kStart.addSecs(1)).prompts.isEmpty()) << "no route yet";
    EXPECT_FALSE(engine.fix(at(1, 0), kStart.addSecs(1)).search) << "one search per plan";

    engine.setRoute(eastThenNorth());
    u = engine.fix(at(1, 0), kStart.addSecs(2));
    EXPECT_EQ(u.prompts, QStringList{QStringLiteral("从起点向东出发，沿规划路线走")});

    // Off the route; the re-plan's search answers with a route starting here.
    engine.fix(at(50, 65), kStart.addSecs(3));
    EXPECT_TRUE(engine.replanning());
    // Two seconds after the off-route fix the search is due. The exit at (100, 0) is 82.8 m from
    // here, so the banner says 83.
    u = engine.fix(at(50, 66), kStart.addSecs(5));
    ASSERT_TRUE(u.search);
    EXPECT_EQ(u.banner, QStringLiteral("距离下个路口 %1 米").arg(qRound(std::hypot(50.0, 66.0))));
    EXPECT_TRUE(engine.replanning()) << "its search runs";
    // Further from the route than before, but nothing is repeated while the search is running.
    EXPECT_TRUE(engine.fix(at(50, 90), kStart.addSecs(6)).prompts.isEmpty());

    // A failed search ends the wait; the old route stays.
    engine.searchFailed();
    EXPECT_FALSE(engine.replanning());
    EXPECT_EQ(engine.steps().size(), 2);

    // The new route starts where the search was made, so the fix 2 m from there speaks its first
    // entrance, with "-" replaced again. Nothing spoken on the old route may hold it back.
    engine.setRoute(
        {step({{50, 66}, {50, 0}}, QStringLiteral("向南-")), step({{50, 0}, {100, 0}}, QStringLiteral("左转"))});
    EXPECT_FALSE(engine.replanning());
    u = engine.fix(at(50, 64), kStart.addSecs(7));
    EXPECT_EQ(u.prompts, QStringList{QStringLiteral("向南沿规划路线走")});
    EXPECT_FALSE(u.search);
}
