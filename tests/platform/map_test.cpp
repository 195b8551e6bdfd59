// The map: projection, gestures about the pointer, marks and their hit-tests,
// the member's position, the street map and tiles.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>

#include "FakeService.h"
#include "Ui.h"
#include "Watchers.h"
#include "Warnings.h"
#include "platform/Geo.h"
#include "platform/MapMarkIndex.h"
#include "platform/MapView.h"
#include "platform/Settings.h"
#include "platform/TileSource.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// The centre that most helpers and tests here share. Offsets in degrees are added to it, and the
// shipped streets lie around it.
const GeoCoord kDistrict{32.066, 118.784};

// A map in the window, laid out and painted.
std::unique_ptr<MapView> shownMap(double zoom = 15) {
    // The window is the Qt parent, but the caller's unique_ptr destroys the map first, and a
    // destroyed child takes itself off its parent's list.
    auto map = std::make_unique<MapView>(window());
    // Puts the view's centre at (187.5, 277), which is why tests look at pixel (187, 277) for the
    // middle.
    map->setGeometry(0, 0, 375, 554);
    map->show();
    map->setCenter(kDistrict, false);
    map->setZoomLevel(zoom);
    processEvents();
    return map;
}

QPixmap solid(QSize size, QColor c) {
    QPixmap p(size);
    p.fill(c);
    return p;
}

// eps is in degrees, and 0 asks for equal values. The checks do not stop the test, so a loop
// reports each case that is off.
void expectNear(const GeoCoord& a, const GeoCoord& b, double eps, const char* what) {
    EXPECT_NEAR(a.lat, b.lat, eps) << what;
    EXPECT_NEAR(a.lng, b.lng, eps) << what;
}

} // namespace

TEST(Geo, ProjectionRoundTripsAndMeasures) {
    // Takes in the origin, the southern hemisphere, both sides of the 180° line and a latitude
    // just short of the Web Mercator limit of about 85.05°.
    for (const GeoCoord c :
         {kDistrict, GeoCoord{0, 0}, GeoCoord{-33.9, 18.4}, GeoCoord{60, -179.99}, GeoCoord{84.9, 179.99}}) {
        const MapPoint p = toMapPoint(c);
        // Map points live in the unit square, whatever the zoom.
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
        expectNear(toGeoCoord(p), c, 1e-9, "coord -> map point -> coord");
    }
    EXPECT_LT(toMapPoint({40, 0}).y, toMapPoint({30, 0}).y) << "north is up";
    // Ground distances: one degree of latitude, and 0.01° of longitude here.
    EXPECT_NEAR(metresBetween(GeoCoord{31.5, 118}, GeoCoord{32.5, 118}), 111195, 50);
    // A degree on a sphere of radius 6371 km is about 111195 m. Along a parallel it shrinks by the
    // cosine of the latitude: 1111.95 × cos 32.066° is about 942.3 m, within the metre allowed.
    EXPECT_NEAR(metresBetween(kDistrict, GeoCoord{kDistrict.lat, kDistrict.lng + 0.01}), 942.6, 1);
    EXPECT_NEAR(metresBetween(toMapPoint(kDistrict), toMapPoint({kDistrict.lat + 0.01, kDistrict.lng})), 1112, 1);

    // The map view's own conversion at several zoom levels and points.
    auto map = shownMap();
    // Includes a zoom between whole levels, and below also a point outside the view, since the
    // conversion has to hold beyond the visible part.
    for (double zoom : {4.0, 12.5, 15.0, 19.0}) {
        map->setZoomLevel(zoom);
        for (const QPointF pt : {QPointF(0, 0), QPointF(187.5, 277), QPointF(374, 553), QPointF(-50, 900)}) {
            const QPointF back = map->pointForCoord(map->coordForPoint(pt));
            EXPECT_NEAR(back.x(), pt.x(), 1e-6) << zoom;
            EXPECT_NEAR(back.y(), pt.y(), 1e-6) << zoom;
        }
    }
}

TEST(Geo, ServerTextsGiveAPositionOnlyWhenReadable) {
    struct Case {
        const char* lat;
        const char* lng;
        bool readable;
    };
    // Blanks around a number are accepted and the range ends count as valid. "nan" and "inf" need
    // a check of their own, because Qt's number parsing accepts both words; a decimal comma or
    // trailing text must spoil the whole value.
    for (const Case c : std::initializer_list<Case>{{"32.066", "118.784", true},
                                                    {" 32.066 ", "118.784", true},
                                                    {"-90", "180", true},
                                                    {"0", "0", true},
                                                    {"", "118.784", false},
                                                    {"32.066", "", false},
                                                    {"abc", "118.784", false},
                                                    {"32,066", "118,784", false},
                                                    {"nan", "118.784", false},
                                                    {"32.066", "inf", false},
                                                    {"90.5", "118.784", false},
                                                    {"32.066", "-180.01", false},
                                                    {"32.066x", "118.784", false}}) {
        const auto got = parseGeoCoord(c.lat, c.lng);
        EXPECT_EQ(got.has_value(), c.readable) << c.lat << " / " << c.lng;
        // The second condition keeps a wrongly accepted text, already reported above, from being
        // compared with a meaningless number.
        if (got && c.readable)
            expectNear(*got, {QString(c.lat).toDouble(), QString(c.lng).toDouble()}, 0, c.lat);
    }
}

TEST(MapViewGestures, ZoomKeepsThePointUnderThePointer) {
    auto map = shownMap();
    // Made after the map is laid out, so the region changes of setting it up are not in the count.
    QSignalSpy changed(map.get(), &MapView::regionChanged);
    struct Case {
        QPoint pointer;
        int notches;
    };
    for (const Case c : {Case{{40, 60}, 1}, Case{{300, 500}, 2}, Case{{187, 277}, -3}, Case{{10, 540}, -1}}) {
        // Noted before the wheel turns; afterwards the same pixel has to give the same place.
        const GeoCoord under = map->coordForPoint(c.pointer);
        const double zoom = map->zoomLevel();
        wheel(map.get(), c.pointer, c.notches);
        EXPECT_NE(map->zoomLevel(), zoom);
        EXPECT_EQ(map->zoomLevel() > zoom, c.notches > 0);
        expectNear(map->coordForPoint(c.pointer), under, 1e-9, "the same place under the pointer");
    }
    // A pinch alike: twice the size is one zoom level.
    for (const auto& [pointer, factor] : {std::pair{QPoint(60, 400), 2.0}, std::pair{QPoint(350, 30), 0.5}}) {
        const GeoCoord under = map->coordForPoint(pointer);
        const double zoom = map->zoomLevel();
        pinch(map.get(), pointer, factor);
        // Scale doubles per level, so a factor of 2 adds log2(2) = 1 and a factor of 0.5 takes one
        // away.
        EXPECT_NEAR(map->zoomLevel(), zoom + std::log2(factor), 1e-9);
        expectNear(map->coordForPoint(pointer), under, 1e-9, "the same place under the fingers");
    }
    // Four wheel turns and two pinches. A turn of several notches reports one change, not one for
    // each notch.
    ASSERT_EQ(changed.size(), 6);
    for (const auto& args : changed)
        EXPECT_TRUE(args.at(0).toBool()) << "a wheel turn or pinch is the member's change";

    // Zoom stops at its limits, still about the pointer.
    for (int i = 0; i < 40; ++i)
        wheel(map.get(), {100, 100}, 1);
    // Compared exactly: forty notches go past the limit, and the result must be cut to it, not
    // merely come close.
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoom);
}

TEST(MapViewGestures, RegionChangesByTheMemberAndByCode) {
    auto map = shownMap();
    QSignalSpy changed(map.get(), &MapView::regionChanged);
    QSignalSpy taps(map.get(), &MapView::blankTapped);

    // A drag moves the place under the finger with it and is the member's.
    const GeoCoord grabbed = map->coordForPoint({100, 300});
    // The drag ends 150 to the right and 100 up, and the place grabbed at (100, 300) must now lie
    // at (250, 200).
    drag(map.get(), {100, 300}, {250, 200});
    expectNear(map->coordForPoint({250, 200}), grabbed, 1e-9, "dragged with the finger");
    ASSERT_EQ(changed.size(), 1);
    // takeFirst() also empties the spy, so the later count of two covers the changes made by code
    // alone.
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(taps.size(), 0) << "a drag is no tap";

    // Code: centre, region (animated asks land at once with animations off).
    map->setCenter({32.07, 118.79}, true);
    expectNear(map->center(), {32.07, 118.79}, 1e-9, "centred");
    map->setRegion({kDistrict, 0.05, 0.05}, true);
    const MapRegion r = map->region();
    expectNear(r.center, kDistrict, 1e-9, "region centre");
    // The whole span fits and fills the view in one direction.
    EXPECT_GE(r.latSpan, 0.05 - 1e-9);
    EXPECT_GE(r.lngSpan, 0.05 - 1e-9);
    EXPECT_TRUE(std::abs(r.latSpan - 0.05) < 1e-6 || std::abs(r.lngSpan - 0.05) < 1e-6);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());

    // A tap on a blank spot tells where; it changes no region.
    changed.clear();
    // A press and release on one spot, with no mark there.
    click(map.get(), {200, 100});
    ASSERT_EQ(taps.size(), 1);
    expectNear(taps.first().at(0).value<GeoCoord>(), map->coordForPoint({200, 100}), 1e-9, "tapped place");
    EXPECT_EQ(changed.size(), 0);
}

TEST(MapViewGestures, RegionSetBeforeLayoutIsFittedWhenShown) {
    MapView map(window());
    // The view does not have its size yet, so no zoom can be worked out. The region has to be
    // remembered and fitted once the geometry is known.
    map.setRegion({kDistrict, 0.05, 0.05}, false);
    map.setGeometry(0, 0, 375, 554);
    map.show();
    processEvents();
    const MapRegion r = map.region();
    expectNear(r.center, kDistrict, 1e-9, "centre kept");
    // The smaller surplus must be zero: one direction fits exactly and the other may show more.
    // With surpluses of 0.0126 and 0 the minimum is 0; a cut-off span would make it negative.
    EXPECT_NEAR(std::min(r.latSpan - 0.05, r.lngSpan - 0.05), 0, 1e-6);
}

TEST(MapViewMarks, TheTopmostMarkUnderATapWins) {
    auto map = shownMap();
    // Every mark a 30 × 40 picture centred on its place.
    map->setLookProvider([](MapView::MarkId, const QVariant&) { return MarkLook{solid({30, 40}, Qt::red)}; });
    QSignalSpy selected(map.get(), &MapView::markSelected);
    QSignalSpy blank(map.get(), &MapView::blankTapped);
    // Taken once and used for both the mark and the taps. It stays valid because nothing in this
    // test moves the map.
    const QPointF at = map->pointForCoord(kDistrict);
    const auto under = map->addMark(kDistrict, QStringLiteral("under"));
    const auto over = map->addMark(map->coordForPoint(at + QPointF(10, 10)), QStringLiteral("over"));

    struct Case {
        QPointF offset;
        const char* expected; // nullptr: a blank tap
    };
    const auto tapAll = [&](std::initializer_list<Case> cases) {
        for (const Case c : cases) {
            selected.clear();
            blank.clear();
            click(map.get(), (at + c.offset).toPoint());
            if (!c.expected) {
                EXPECT_EQ(selected.size(), 0) << c.offset.x() << "," << c.offset.y();
                EXPECT_EQ(blank.size(), 1);
                continue;
            }
            // Inside a lambda ASSERT leaves only the lambda, which is enough to keep first() from
            // being called on an empty spy.
            ASSERT_EQ(selected.size(), 1) << c.offset.x() << "," << c.offset.y();
            EXPECT_EQ(selected.first().at(1).toString(), c.expected);
        }
    };
    // Offsets are from the first mark's centre. It covers -15 to 15 across and -20 to 20 down; the
    // later one, shifted by 10 each way, covers -5 to 25 and -10 to 30. So (-12, -18) lies in the
    // first alone and (22, 28) in the second alone, while (30, 35) is outside both.
    tapAll({{{0, 0}, "over"},      // both cover it: the later one is on top
            {{-12, -18}, "under"}, // only the first
            {{22, 28}, "over"},    // only the second
            {{-20, 0}, nullptr},   // left of both
            {{30, 35}, nullptr}});
    EXPECT_EQ(selected.size(), 0);
    map->removeMark(over);
    // With the upper mark gone, the shared spot falls to the lower one, and the spot that only the
    // upper one covered is blank.
    tapAll({{{0, 0}, "under"}, {{22, 28}, nullptr}});
    // Removing one mark must leave the other's id and record untouched.
    EXPECT_EQ(map->markRecord(under).toString(), "under");
}

TEST(MapViewMarks, HitTestsAgreeWithEveryMarkChecked) {
    // Many marks crowded into a few grid cells and their borders: the grid must
    // answer as a check of every mark would.
    auto map = shownMap(14);
    // Sizes follow from the id: widths of 10, 22 or 34 and heights from 14 to 38 in steps of 6.
    // With mixed sizes, a mark in a neighbouring grid cell may reach the tapped point or just miss
    // it.
    map->setLookProvider([](MapView::MarkId id, const QVariant&) {
        return MarkLook{solid(QSize(10 + int(id % 3) * 12, 14 + int(id % 5) * 6), Qt::blue)};
    });
    // A fixed seed, so a failing point comes up again in the next run.
    QRandomGenerator rng(7);
    QList<MapView::MarkId> ids;
    QList<GeoCoord> places;
    for (int i = 0; i < 3000; ++i) {
        const GeoCoord c{kDistrict.lat + (rng.generateDouble() - 0.5) * 0.02,
                         kDistrict.lng + (rng.generateDouble() - 0.5) * 0.02};
        ids.append(map->addMark(c, i));
        places.append(c);
    }
    map->grab(); // paints, as the screen would before a tap
    for (int t = 0; t < 400; ++t) {
        const QPointF pt(rng.bounded(375), rng.bounded(554));
        std::optional<MapView::MarkId> expected;
        for (int i = 0; i < ids.size(); ++i) {
            // The same formula as in the look provider above; the two must be changed together or
            // the comparison loses its meaning.
            const QSizeF s(10 + int(ids[i] % 3) * 12, 14 + int(ids[i] % 5) * 6);
            const QPointF c = map->pointForCoord(places[i]);
            if (QRectF(c - QPointF(s.width() / 2, s.height() / 2), s).contains(pt))
                expected = ids[i]; // later marks are on top
        }
        // An empty optional has to match as well: where no picture covers the point, markAt() must
        // find nothing.
        EXPECT_EQ(map->markAt(pt), expected) << pt.x() << "," << pt.y();
    }
}

TEST(MapViewMarks, LooksAreAskedForMarksInViewWithTheirOwnRecord) {
    auto map = shownMap();
    QList<QString> asked;
    // Keeps the order of the requests, so both a repeated one and one for the wrong mark show up
    // in the list.
    map->setLookProvider([&](MapView::MarkId, const QVariant& record) {
        asked.append(record.toString());
        MarkLook look{solid({20, 20}, Qt::darkGreen), record.toString(), Qt::red};
        return look;
    });
    map->addMark(kDistrict, QStringLiteral("here"));
    map->addMark({kDistrict.lat + 0.5, kDistrict.lng}, QStringLiteral("far away"));
    // Painted twice on purpose: the second paint must reuse the look from the first.
    map->grab();
    map->grab();
    EXPECT_EQ(asked, QStringList{"here"}) << "once while it stays in view; never for a mark out of view";
    // Six pixels above the centre is still inside the 20-pixel picture, but away from its middle.
    // The look also carries a text and red, neither of which may colour this spot.
    EXPECT_EQ(pixelAt(map.get(), map->pointForCoord(kDistrict).toPoint() + QPoint(0, -6)), QColor(Qt::darkGreen));

    // Out of view and back: asked again, still with its own record.
    map->setCenter({kDistrict.lat + 0.5, kDistrict.lng}, false);
    map->grab();
    map->setCenter(kDistrict, false);
    map->grab();
    // A look is given up once its mark leaves the view. Coming back therefore costs a new request,
    // so a provider may be asked about the same mark many times.
    EXPECT_EQ(asked, (QStringList{"here", "far away", "here"}));
}

TEST(MapViewMarks, MarksShowWithoutTheStreetMap) {
    auto map = shownMap();
    EXPECT_GE(map->roadCount(), 30) << "the shipped streets";
    Warnings warnings;
    map->setRoadFile(QStringLiteral("/nonexistent/roads.geojson"));
    // The failed load is logged once and also drops the streets shown before, instead of leaving
    // the old ones up.
    EXPECT_EQ(warnings.seen().size(), 1);
    EXPECT_EQ(map->roadCount(), 0);
    map->setLookProvider([](MapView::MarkId, const QVariant&) { return MarkLook{solid({16, 16}, Qt::magenta)}; });
    map->addMark(kDistrict, 1);
    EXPECT_EQ(pixelAt(map.get(), map->pointForCoord(kDistrict).toPoint()), QColor(Qt::magenta));
    // A corner pixel away from the mark, showing the background colour that the overlay test
    // compares with as well.
    EXPECT_EQ(pixelAt(map.get(), {5, 5}), QColor(242, 239, 233)) << "a plain canvas";
}

TEST(MapViewUser, PositionFollowsFixesTurnsWithHeadingAndTracks) {
    // Comes before the map starts listening. With scripted fixes, injectFix() takes effect at once
    // and the test needs no waiting.
    LocationService::useScriptedFixes();
    auto map = shownMap(17);
    map->setShowsUserLocation(true);
    processEvents();
    const GeoCoord here{kDistrict.lat + 0.0005, kDistrict.lng + 0.0005};
    LocationService::injectFix({here, std::nullopt, {}});
    ASSERT_TRUE(map->userLocation());
    // Worked out once. It holds until tracking is switched on further down, because the fixes
    // before that do not move the map.
    const QPoint dot = map->pointForCoord(here).toPoint();
    EXPECT_EQ(pixelAt(map.get(), dot), QColor(30, 130, 240)) << "the default dot";
    expectNear(map->center(), kDistrict, 1e-12, "not following: the map stays");

    // An image turned by the heading: red on its top half, green below.
    QPixmap arrow(solid({20, 20}, Qt::green));
    // The temporary painter is gone at the end of the statement, which ends the painting before
    // the pixmap is handed over.
    QPainter(&arrow).fillRect(0, 0, 20, 10, Qt::red);
    map->setUserLocationImage(arrow);
    // At heading 0 the red half stays on top; turned by 180 the green half is above the centre.
    // Sampling six pixels up tells the two apart.
    for (const auto& [heading, above] : {std::pair{0.0, QColor(Qt::red)}, std::pair{180.0, QColor(Qt::green)}}) {
        LocationService::injectFix({here, heading, {}});
        EXPECT_EQ(pixelAt(map.get(), dot + QPoint(0, -6)), above) << heading;
    }

    // Following centres every fix until the member drags the map.
    QSignalSpy changed(map.get(), &MapView::regionChanged);
    map->setTracking(MapView::Tracking::Follow);
    expectNear(map->center(), here, 1e-12, "follow centres at once");
    const GeoCoord next{here.lat + 0.001, here.lng};
    LocationService::injectFix({next, std::nullopt, {}});
    expectNear(map->center(), next, 1e-12, "and on every fix");
    drag(map.get(), {100, 100}, {150, 150});
    EXPECT_EQ(map->tracking(), MapView::Tracking::None);
    const GeoCoord afterDrag = map->center();
    LocationService::injectFix({here, std::nullopt, {}});
    expectNear(map->center(), afterDrag, 1e-12, "no following after a drag");
    // Switching to Follow, the fix that moved the centre, and the drag. The fix after the drag
    // adds nothing, and the last of the three is the member's own.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_TRUE(changed.last().at(0).toBool());

    // Hidden: fixes no longer reach the display.
    map->setShowsUserLocation(false);
    LocationService::injectFix({next, std::nullopt, {}});
    // The fix sent while hidden was "next", so getting "here" back shows that it did not arrive.
    expectNear(map->userLocation()->coord, here, 0, "last shown fix kept");
}

TEST(MapViewUser, ARepeatedFixPaintsNothingAndAChangePaintsOnlyAroundIt) {
    LocationService::useScriptedFixes();
    auto map = shownMap(17);
    map->setShowsUserLocation(true);
    // About 0.0005° off the centre, so that the dot is drawn apart from the middle of the map.
    const GeoCoord here{kDistrict.lat + 0.0005, kDistrict.lng + 0.0005};
    LocationService::injectFix({here, std::nullopt, QDateTime::currentDateTimeUtc()});
    processEvents();
    // A 60-pixel square about the dot is the most a change of the position may repaint. It is
    // measured while the map stands still.
    const QRect dot(map->pointForCoord(here).toPoint() - QPoint(30, 30), QSize(60, 60));
    const GeoCoord moved{here.lat + 0.0001, here.lng};
    const QRect movedDot(map->pointForCoord(moved).toPoint() - QPoint(30, 30), QSize(60, 60));
    const GeoCoord farAway{kDistrict.lat + 1, kDistrict.lng + 1};
    struct Step {
        const char* what;
        std::function<void()> act;
        QRegion allowed; // empty: nothing may be painted
    };
    // The steps build on one another: "the same heading again" repeats nothing unless the step
    // before it has turned the heading to 90, so their order matters.
    const Step steps[] = {
        {"the same fix later",
         [&] {
             LocationService::injectFix({here, std::nullopt, QDateTime::currentDateTimeUtc().addSecs(1)});
         },
         {}},
        {"a turned heading",
         [&] {
             LocationService::injectFix({here, 90.0, {}});
         },
         dot},
        {"the same heading again",
         [&] {
             LocationService::injectFix({here, 90.0, {}});
         },
         {}},
        {"a step north",
         [&] {
             LocationService::injectFix({moved, 90.0, {}});
         },
         QRegion(dot) + movedDot},
        {"a mark out of view", [&] { map->addMark(farAway, {}); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Starts empty for each step. Earlier paints have been worked off by the processEvents()
        // of the step before.
        PaintLog log(map.get());
        step.act();
        processEvents(20);
        if (step.allowed.isEmpty()) {
            // A failure prints the width of the painted area, which tells a full repaint from a
            // small one.
            EXPECT_TRUE(log.paints().isEmpty()) << log.painted().boundingRect().width();
        } else {
            EXPECT_FALSE(log.paints().isEmpty());
            // Subtracting the allowed area must leave nothing. For the step north that area is the
            // old square plus the new one, since the dot has to be erased and drawn.
            EXPECT_EQ(log.painted() - step.allowed, QRegion()) << "only around the position";
        }
    }
    // A mark in view paints about its own point, and its removal the same place.
    MapView::MarkId mark{};
    // Round 0 adds the mark and round 1 removes it; mark lives outside the loop to carry the id
    // across.
    for (int round = 0; round < 2; ++round) {
        PaintLog log(map.get());
        const QPoint at = map->pointForCoord(kDistrict).toPoint();
        if (round == 0)
            mark = map->addMark(kDistrict, {});
        else
            map->removeMark(mark);
        processEvents(20);
        EXPECT_FALSE(log.paints().isEmpty()) << round;
        EXPECT_EQ(log.painted() - QRect(at - QPoint(60, 60), QSize(120, 120)), QRegion()) << round;
    }
    // Following a member who stands still moves nothing either.
    map->setTracking(MapView::Tracking::Follow);
    // Switching to Follow may move the map, so those paints are worked off before the log below
    // begins.
    processEvents(20);
    PaintLog log(map.get());
    // The position and heading already shown: the map is centred there and has nothing to draw.
    LocationService::injectFix({moved, 90.0, {}});
    processEvents(20);
    EXPECT_TRUE(log.paints().isEmpty());
}

TEST(MapViewOverlays, TexturedPolylineAndScaleBarAreDrawn) {
    auto map = shownMap();
    map->setRoadFile(QString()); // a plain canvas, so only the overlay paints
    const QPointF a(50, 300), b(320, 300);
    const auto line = map->addPolyline({map->coordForPoint(a), map->coordForPoint(b)}, solid({8, 8}, Qt::cyan), 5);
    EXPECT_EQ(pixelAt(map.get(), {180, 300}), QColor(Qt::cyan));
    map->removeOverlay(line);
    EXPECT_EQ(pixelAt(map.get(), {180, 300}), QColor(242, 239, 233));

    map->setShowsScale(true);
    map->setScalePosition({70, 500});
    const QImage shot = map->grab().toImage();
    int dark = 0;
    // Scans one row, 16 pixels below the scale's position, over 90 columns. Counting dark pixels
    // rather than comparing exact ones leaves the bar's length open.
    for (int x = 70; x < 160; ++x)
        dark += qGray(shot.pixel(x, 516)) < 120;
    EXPECT_GT(dark, 20) << "the bar under its text";
}

TEST(StreetMap, ShippedStreetsAreNamedConnectedAndInTheDistrict) {
    const QList<Road> roads = loadRoads(defaultRoadFile());
    ASSERT_GE(roads.size(), 30);
    ASSERT_LE(roads.size(), 60);
    QSet<QString> names;
    int oneway = 0;
    // Keyed by exact coordinates: two streets share a junction only when the road file gives it
    // the same numbers in both. A tiny difference would leave them unconnected.
    QHash<QPair<double, double>, int> uses; // how many streets pass each point
    for (const Road& r : roads) {
        EXPECT_FALSE(r.name.isEmpty());
        EXPECT_TRUE(r.name.front().script() == QChar::Script_Han) << qPrintable(r.name);
        names.insert(r.name);
        // Adds the flag as 0 or 1, giving the number of one-way streets.
        oneway += r.oneway;
        for (const GeoCoord& c : r.points) {
            EXPECT_LT(metresBetween(c, kDistrict), 3500) << qPrintable(r.name);
            uses[{c.lat, c.lng}]++;
        }
    }
    // The set drops repeated names, so a smaller size means that one street is listed twice.
    EXPECT_EQ(names.size(), roads.size()) << "each street once";
    EXPECT_GT(oneway, 0);
    // Every street meets another at a shared point, so a route can turn into it.
    for (const Road& r : roads) {
        bool meets = false;
        for (const GeoCoord& c : r.points)
            meets = meets || uses[{c.lat, c.lng}] > 1;
        // A street whose points are all its own would fail here even if it crosses another one on
        // the map: a crossing needs a common point.
        EXPECT_TRUE(meets) << qPrintable(r.name);
    }
}

namespace {
// A picture of a single colour, as PNG bytes.
QByteArray picturePng(QSize size, QColor c) {
    // A format without transparency, so the colour read back from the map is not blended with the
    // canvas.
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// One 256-pixel tile of a single colour, as PNG bytes.
QByteArray tilePng(QColor c) {
    return picturePng({256, 256}, c);
}

void useTilesFrom(const FakeService& fake) {
    // Position and zoom go into the query, not the path, so one scripted answer for tile.png
    // serves whichever tile is asked for.
    Settings::setOverride(QStringLiteral("map/tileUrl"), fake.baseUrl() + "tile.png?z={z}&x={x}&y={y}");
}
} // namespace

TEST(MapViewTiles, TilesComeFromTheServerThenFromTheDiskCache) {
    FakeService fake;
    fake.answer(QStringLiteral("tile.png"), Answer::raw(tilePng(QColor(10, 200, 90)), "image/png"));
    Settings::setOverride(QStringLiteral("map/tileUrl"), fake.baseUrl() + "tile.png?z={z}&x={x}&y={y}");
    int fetched = 0;
    {
        // The inner block destroys this map before the second part, which has to start like a
        // fresh program.
        auto map = shownMap();
        ASSERT_TRUE(map->usesTiles());
        map->grab();
        // The network may ask for a tile twice (a re-sent request): count tiles, not requests.
        ASSERT_TRUE(waitUntil([&] { return map->tilesLoaded() > 0 && fake.count() >= map->tilesLoaded(); }));
        processEvents(200);
        // Taken after a pause, so late tiles are included. The second map must reach this same
        // number.
        fetched = map->tilesLoaded();
        EXPECT_GE(fetched, 4) << "a 375 × 554 view spans several tiles";
        EXPECT_EQ(pixelAt(map.get(), {187, 277}), QColor(10, 200, 90));
    }
    EXPECT_TRUE(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/kvr/tiles").exists());
    // A new map, as at the next start: every tile from the disk, none asked for.
    fake.clearScripts();
    const int asked = fake.count();
    auto again = shownMap();
    again->grab();
    // The same place, size and zoom as before, so the same tiles are wanted and the counts can be
    // compared.
    ASSERT_TRUE(waitUntil([&] { return again->tilesLoaded() == fetched; }));
    EXPECT_EQ(fake.count(), asked);
    EXPECT_EQ(pixelAt(again.get(), {187, 277}), QColor(10, 200, 90));
}

TEST(MapViewTiles, AnUnusableTemplateMeansNoTilesAndOneLogLine) {
    // A scheme that is not HTTP, a missing {y}, no scheme at all, and a local file.
    for (const char* t : {"ftp://tiles.example.test/{z}/{x}/{y}.png", "http://tiles.example.test/{z}/{x}.png",
                          "tiles.example.test/{z}/{x}/{y}.png", "file:///tmp/{z}/{x}/{y}.png"}) {
        Settings::setOverride(QStringLiteral("map/tileUrl"), t);
        Warnings warnings;
        // Built after the override, and neither shown nor given a size: the template is already
        // judged when the view is created.
        MapView map;
        EXPECT_FALSE(map.usesTiles()) << t;
        EXPECT_EQ(warnings.seen().size(), 1) << t;
        EXPECT_GE(map.roadCount(), 30) << "the street map instead";
    }
}

TEST(TileSource, DownloadsKeepToTheTimeOutTheSizeCapAndATilesSize) {
    FakeService fake;
    useTilesFrom(fake);
    const QByteArray tile = tilePng(QColor(10, 200, 90));
    const auto png = [](const QByteArray& bytes) { return Answer::raw(bytes, "image/png"); };
    const struct {
        const char* what;
        Answer answer;
        const char* timeoutSeconds;
        // The cap counts as allowed: a download of exactly this size is kept, and with a cap one
        // byte smaller the same tile is refused.
        qsizetype maxBytes;
        bool kept;
    } cases[] = {
        {"a tile in time", png(tile), "0.3", tile.size(), true},
        {"held past the time-out", png(tile).held("late"), "0.3", tile.size(), false},
        {"arriving steadily but not whole in time", png(tile).dripped(64, 100), "0.3", tile.size(), false},
        {"one byte past the cap", png(tile), "60", tile.size() - 1, false},
        {"the largest picture a tile may be", png(picturePng({1024, 1024}, Qt::red)), "60", 8 << 20, true},
        {"a picture too large for a tile", png(picturePng({1025, 256}, Qt::red)), "60", 8 << 20, false},
        {"no picture", Answer::raw("<html>busy</html>", "text/html"), "60", 8 << 20, false},
    };
    // Raised before it is used, so the first case asks for tile 101.
    int x = 100; // a tile of its own per case: nothing comes from the disk cache
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both limits are set before the source is fetched and used, so that the transfer of this
        // case runs under them.
        Settings::setOverride(QString::fromLatin1(Settings::TimeoutSeconds), c.timeoutSeconds);
        Settings::setOverride(QString::fromLatin1(Settings::MaxAnswerBytes), QString::number(c.maxBytes));
        fake.answer(QStringLiteral("tile.png"), c.answer);
        const auto source = TileSource::shared();
        ASSERT_TRUE(source);
        // Listens before the tile is asked for, so an arrival cannot be missed.
        QSignalSpy arrived(source.get(), &TileSource::tileArrived);
        ++x;
        QElapsedTimer clock;
        clock.start();
        // tile() does not wait: what is not at hand gives a null picture at once and starts a
        // transfer, counted in the next check.
        EXPECT_TRUE(source->tile(15, x, 200).isNull());
        EXPECT_EQ(source->transfersInFlight(), 1);
        ASSERT_TRUE(waitUntil([&] { return source->transfersInFlight() == 0; }, 5000));
        // Much longer than the short 0.3 s time-out but far below the 60 s one, so the cases with
        // the long limit must end by their content and not by waiting.
        EXPECT_LT(clock.elapsed(), 1500) << "ended by its time-out, not by the server";
        EXPECT_EQ(arrived.size(), c.kept ? 1 : 0);
        // Only the held case has something to release. Its transfer has ended by now, and the
        // answer sent afterwards must be ignored.
        if (fake.release("late") > 0) {
            processEvents(200);
            EXPECT_EQ(arrived.size(), 0) << "a late answer brings no tile";
        }
        // Asking again tells the outcomes apart: a kept tile is returned, while a refused one
        // gives null and starts the new transfer that the next line counts.
        EXPECT_EQ(source->tile(15, x, 200).isNull(), !c.kept);
        EXPECT_EQ(source->transfersInFlight(), c.kept ? 0 : 1) << "a failed tile is asked for again when wanted";
        // Lets that second transfer end before the next case changes the limits and the answer.
        ASSERT_TRUE(waitUntil([&] { return source->transfersInFlight() == 0; }, 5000));
    }
}

TEST(MapViewTiles, ViewsShareOneSourceThatFetchesEachTileOnce) {
    FakeService fake;
    const QByteArray tile = tilePng(QColor(10, 200, 90));
    // Held back so that both views ask while no tile has come. An instant answer would hide a
    // second request for the same tile.
    fake.answer(QStringLiteral("tile.png"), Answer::raw(tile, "image/png").held("tiles"));
    useTilesFrom(fake);
    auto first = shownMap();
    auto second = shownMap();
    second->move(0, 560); // below the first: neither hides the other's paints
    // Both views want the same tiles before any has come.
    first->grab();
    second->grab();
    ASSERT_TRUE(fake.waitForCount(1));
    processEvents(200);
    // The script is changed before the release, so that requests still to come are answered at
    // once instead of being held as well.
    fake.answer(QStringLiteral("tile.png"), Answer::raw(tile, "image/png"));
    fake.release(QStringLiteral("tiles"));
    const auto source = TileSource::shared();
    ASSERT_TRUE(waitUntil([&] { return source->tilesKept() >= 4 && source->transfersInFlight() == 0; }));
    processEvents(100);
    // Had the two views fetched separately, the server would have seen about twice as many
    // requests as there are tiles.
    EXPECT_EQ(fake.count(), source->tilesKept()) << "each tile asked for once, by one source for both views";
    // Each view counts all the tiles it can show, whichever view caused the download.
    EXPECT_EQ(first->tilesLoaded(), source->tilesKept());
    EXPECT_EQ(second->tilesLoaded(), source->tilesKept());
    for (MapView* view : {first.get(), second.get()})
        EXPECT_EQ(pixelAt(view, {187, 277}), QColor(10, 200, 90));

    // A third view at the same place finds every tile there.
    const int asked = fake.count();
    auto third = shownMap();
    third->grab();
    processEvents(100);
    EXPECT_EQ(fake.count(), asked);
    EXPECT_EQ(pixelAt(third.get(), {187, 277}), QColor(10, 200, 90));

    // Tiles another view fetches elsewhere repaint nothing here.
    third.reset();
    processEvents(); // the first view, uncovered, paints before the log starts
    // Far enough away that the two views have no tile in common.
    second->setCenter({kDistrict.lat + 0.2, kDistrict.lng + 0.2}, false);
    PaintLog log(first.get());
    second->grab();
    // The count has to rise first. Without that condition the wait could end before the first
    // request, when nothing is in flight yet.
    ASSERT_TRUE(waitUntil([&] { return fake.count() > asked && source->transfersInFlight() == 0; }));
    processEvents(100);
    EXPECT_TRUE(log.paints().isEmpty());
    EXPECT_EQ(pixelAt(second.get(), {187, 277}), QColor(10, 200, 90));
}

TEST(MapMarkIndex, RectanglesFindWhatACheckOfEveryMarkFinds) {
    // Marks crowded about the district, on cell borders and at the world's edges.
    constexpr double kCell = 1 / 65536.0;
    const MapPoint district = toMapPoint(kDistrict);
    // Rounded down to the cell's corner with the smallest x and y; the rectangles below are
    // measured from here.
    const MapPoint corner{std::floor(district.x / kCell) * kCell, std::floor(district.y / kCell) * kCell};
    QList<MapPoint> points{
        corner, {corner.x + kCell, corner.y}, {corner.x, corner.y - kCell}, {0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.5, 0.5}};
    QRandomGenerator rng(11);
    for (int i = 0; i < 4000; ++i)
        points.append(
            {corner.x + (rng.generateDouble() - 0.5) * 6 * kCell, corner.y + (rng.generateDouble() - 0.5) * 6 * kCell});
    for (int i = 0; i < 200; ++i)
        points.append({rng.generateDouble(), rng.generateDouble()});
    MapMarkIndex index;
    QHash<MapMarkIndex::MarkId, MapPoint> all;
    // The x value doubles as the record, so that a record looked up later can be traced back to
    // its point.
    for (const MapPoint& p : points)
        all.insert(index.add(p, p.x), p);

    struct Rect {
        const char* what;
        MapPoint tl, br;
    };
    // Edges are included, so a rectangle of no size still finds a mark on that very point. One
    // given upside down contains nothing, and those reaching beyond 0 to 1 must neither fail nor
    // wrap round.
    const Rect rects[] = {
        {"one cell", corner, {corner.x + kCell * 0.999, corner.y + kCell * 0.999}},
        {"a point on a cell corner, edges included", corner, corner},
        {"across cell borders",
         {corner.x - kCell * 1.5, corner.y - kCell * 0.5},
         {corner.x + kCell * 0.5, corner.y + kCell * 2.2}},
        {"the district", {corner.x - 3 * kCell, corner.y - 3 * kCell}, {corner.x + 3 * kCell, corner.y + 3 * kCell}},
        {"the world and beyond it", {-0.5, -0.5}, {1.5, 1.5}},
        {"a world's corner", {-0.01, -0.01}, {0.001, 0.001}},
        {"the far side of the world", {0.999, 0.999}, {1.2, 1.2}},
        {"a strip far wider than tall", {0, corner.y}, {1, corner.y + kCell}},
        {"nothing there", {0.2, 0.2}, {0.2 + kCell, 0.2 + kCell}},
        {"upside down", {corner.x + kCell, corner.y + kCell}, corner},
    };
    const auto check = [&](const char* when) {
        for (const Rect& r : rects) {
            QList<MapMarkIndex::MarkId> expected;
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                if (it->x >= r.tl.x && it->x <= r.br.x && it->y >= r.tl.y && it->y <= r.br.y)
                    expected.append(it.key());
            // The hash has no order of its own. Sorting states what in() promises: ids in
            // ascending order.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(index.in(r.tl, r.br), expected) << r.what << " " << when;
        }
    };
    check("filled");
    // The other marks placed on borders are a full cell away, so just the first point answers
    // here.
    EXPECT_EQ(index.in(corner, corner).size(), 1);
    // Every third mark gone, the corner's among them: cells emptied and cells thinned.
    for (MapMarkIndex::MarkId id = 1; id <= MapMarkIndex::MarkId(points.size()); id += 3) {
        EXPECT_TRUE(index.remove(id));
        all.remove(id);
    }
    EXPECT_FALSE(index.remove(1)) << "gone once";
    EXPECT_EQ(index.size(), all.size());
    EXPECT_EQ(index.find(1), nullptr);
    ASSERT_NE(index.find(2), nullptr);
    // Id 2 belongs to points[1]; its record must survive the removal of the marks around it.
    EXPECT_EQ(index.find(2)->record.toDouble(), points[1].x);
    check("thinned");
}

TEST(MapMarkIndex, AHitIsTheLatestMarkNearTheSpotThatCoversIt) {
    MapMarkIndex index;
    const MapPoint spot = toMapPoint(kDistrict);
    const double near = 1e-7;
    // On an empty index even a test that accepts everything gives no hit.
    EXPECT_EQ(index.topmost(spot, spot, [](auto, const auto&) { return true; }), std::nullopt);
    const auto a = index.add(spot, "a");
    const auto b = index.add({spot.x + near, spot.y}, "b");
    const auto c = index.add({spot.x + 2 * near, spot.y}, "c");
    const auto far = index.add({spot.x + 1e-3, spot.y}, "far");
    // Reaches from half a step left of the first mark to half a step right of the third. The
    // fourth lies 10000 steps away and must stay out, even in the cases where its id is among
    // those that cover.
    const MapPoint tl{spot.x - near / 2, spot.y - near / 2}, br{spot.x + 2.5 * near, spot.y + near / 2};
    struct Case {
        const char* what;
        QSet<MapMarkIndex::MarkId> covering;
        std::optional<MapMarkIndex::MarkId> hit;
    };
    for (const Case& k : std::initializer_list<Case>{{"all cover: the latest is on top", {a, b, c, far}, c},
                                                     {"the later ones do not cover", {a}, a},
                                                     {"the middle one", {a, b}, b},
                                                     {"only a mark outside the search", {far}, std::nullopt},
                                                     {"none", {}, std::nullopt}}) {
        QList<MapMarkIndex::MarkId> asked;
        const auto hit = index.topmost(tl, br, [&](MapMarkIndex::MarkId id, const MapPoint& at) {
            asked.append(id);
            // The place handed to the test function has to be the stored one, since a real
            // hit-test computes the picture's rectangle from it.
            EXPECT_EQ(at.x, index.find(id)->at.x);
            return k.covering.contains(id);
        });
        EXPECT_EQ(hit, k.hit) << k.what;
        EXPECT_FALSE(asked.contains(far)) << k.what;
        // Read backwards the ids must rise, so they were offered from the latest to the earliest.
        // This order is what makes the first accepted mark the topmost.
        EXPECT_TRUE(std::is_sorted(asked.crbegin(), asked.crend())) << k.what << ": from the top down";
    }
    index.remove(c);
    // The next lower mark takes over once the top one is removed.
    EXPECT_EQ(index.topmost(tl, br, [](auto, const auto&) { return true; }), b);
}

namespace {
// Reads single NMEA sentences the way the replay does.
struct NmeaReader : QNmeaPositionInfoSource {
    // No device is attached: the reader serves merely for its sentence parser, which is protected
    // in the base class and made public by the next line.
    NmeaReader() : QNmeaPositionInfoSource(SimulationMode) {}
    using QNmeaPositionInfoSource::parsePosInfoFromNmeaData;
};

// Metres from c to the segment a-b, on a local flat approximation.
double metresToSegment(const GeoCoord& c, const GeoCoord& a, const GeoCoord& b) {
    // A degree of longitude is shorter than one of latitude by this factor. Scaling by it gives
    // both axes the same unit, so that the right angle of the projection is a true one.
    const double k = std::cos(qDegreesToRadians(c.lat));
    const QPointF p(c.lng * k, c.lat), s(a.lng * k, a.lat), e(b.lng * k, b.lat);
    const QPointF d = e - s;
    const double len2 = QPointF::dotProduct(d, d);
    // The share of the way from a to b where c falls, held between 0 and 1 so that a point past an
    // end is measured to that end. From (0, 0) to (2, 0), the point (3, 1) gives 6 / 4 = 1.5 and
    // becomes 1. Equal ends would divide by zero, hence the 0.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - s, d) / len2, 0.0, 1.0) : 0;
    const QPointF q = s + d * t;
    // Dividing by k turns the scaled value back into a longitude before the real distance is
    // measured.
    return metresBetween(c, GeoCoord{q.y(), q.x() / k});
}
} // namespace

TEST(StreetMap, ShippedWalkReadsAndKeepsToTheStreets) {
    QFile f(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/location/walk.nmea"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<Road> roads = loadRoads(defaultRoadFile());
    NmeaReader reader;
    int fixes = 0;
    QDateTime previous;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        QGeoPositionInfo info;
        bool hasFix = false;
        // Each line has to be a readable sentence with a fix. ASSERT ends the test at the first
        // bad one, since the checks after it need its position.
        ASSERT_TRUE(reader.parsePosInfoFromNmeaData(line.constData(), int(line.size()), &info, &hasFix))
            << line.constData();
        ASSERT_TRUE(hasFix && info.coordinate().isValid()) << line.constData();
        EXPECT_TRUE(info.hasAttribute(QGeoPositionInfo::Direction));
        // The first fix has no predecessor. After that the steps must be exactly one second, so a
        // missing or doubled line is noticed.
        if (previous.isValid())
            EXPECT_EQ(previous.msecsTo(info.timestamp()), 1000) << "one fix a second";
        previous = info.timestamp();
        const GeoCoord c{info.coordinate().latitude(), info.coordinate().longitude()};
        double nearest = 1e9;
        for (const Road& r : roads)
            for (int i = 0; i + 1 < r.points.size(); ++i)
                nearest = std::min(nearest, metresToSegment(c, r.points[i], r.points[i + 1]));
        EXPECT_LT(nearest, 5) << "fix " << fixes << " is off the streets";
        ++fixes;
    }
    // At one fix a second this is more than ten minutes. It also fails for an empty file, which
    // the loop above would pass without a check.
    EXPECT_GT(fixes, 600) << "a walk of some minutes";
}
