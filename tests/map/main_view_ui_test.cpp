// What the member sees and touches on the map home: its frame in the tab
// shell, the marks and what a tap on one opens, the flip, the "+" menu and
// what closes it, the list pager and the rows' colours.
#include "MainViewFixture.h"

#include "app/KVRTabBarController.h"
#include "map/KVRCarDetailsViewController.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRSearchViewController.h"
#include "map/KVRStationTableViewCell.h"
#include "platform/Images.h"
#include "platform/MenuBar.h"
#include "platform/NavigationBar.h"
#include "platform/PagingScrollView.h"
#include "platform/Transitions.h"
#include "platform/Widgets.h"
#include "rental/KVRScanViewController.h"

using namespace kvr;
using namespace kvr::test;

namespace {

using MainViewFrameTest = MainViewTest;
using MainViewMarksTest = MainViewTest;
using MainViewMenuTest = MainViewTest;
using MainViewListsTest = MainViewTest;

// This test builds the real tab shell instead of calling build(), so the tab bar and the hidden
// navigation bar take part in the frame it measures, on a window of 375 by 667.
TEST_F(MainViewFrameTest, TheFirstTabShowsTheTitleBarMapButtonsAndListsAboveTheTabBar) {
    auto* shell = new KVRTabBarController;
    window()->setRootViewController(shell);
    processEvents();
    auto* tabNav = qobject_cast<NavigationController*>(shell->viewControllers().at(0));
    // The inherited screen member is set by hand here because build() is not called, and the
    // lookups below search under it.
    screen = qobject_cast<KVRMainViewController*>(tabNav->rootViewController());
    ASSERT_TRUE(screen) << "the map home is tab 1's root";
    EXPECT_FALSE(tabNav->navigationBar()->isVisible()) << "the screen draws its own title bar";

    auto* navView = byName<QWidget>("navView", screen);
    EXPECT_EQ(navView->geometry(), QRect(0, 0, 375, 64));
    EXPECT_EQ(pixelAt(navView, QPoint(5, 5)), Colors::green());
    auto* title = byName<QLabel>("titleLabel", screen);
    EXPECT_EQ(title->text(), "找车");
    // Integer division puts the title at x = 137. It starts at 20 and is 44 high, so it ends at
    // 64, the lower edge of the green bar.
    EXPECT_EQ(title->geometry(), QRect((375 - 100) / 2, 20, 100, 44));
    EXPECT_EQ(byName<Button>("leftBut", screen)->geometry(), QRect(0, 20, 60, 44));
    EXPECT_EQ(byName<Button>("leftBut", screen)->imageName(), "map_nav_list");
    EXPECT_EQ(byName<Button>("addBut", screen)->geometry(), QRect(375 - 60, 20, 60, 44));

    auto* bg = byName<QWidget>("bgView", screen);
    EXPECT_EQ(bg->mapTo(window(), QPoint(0, 0)), QPoint(0, 64));
    // The area runs from 64 to 667 - 49 = 618, which makes bgView 554 high. The button and pager
    // positions further down are worked out from that height.
    EXPECT_EQ(bg->mapTo(window(), QPoint(0, bg->height())).y(), 667 - 49) << "ends at the tab bar";
    // Qt keeps children in stacking order with the last one on top, so this order means that the
    // map starts in front of the lists.
    const QObjectList layers = bg->children();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0]->objectName(), "listView");
    EXPECT_EQ(layers[1]->objectName(), "mapContainer");

    // Bottom to top, 45 pt apart, each reachable by a tap.
    const char* buttons[] = {"myBut", "moreCarBut", "refreshBut"};
    // With bgView 554 high the buttons start at y = 490, 445 and 400. Each is 40 high, which
    // leaves a gap of 5 between neighbours.
    for (int i = 0; i < 3; ++i) {
        auto* b = byName<QWidget>(buttons[i], screen);
        EXPECT_EQ(b->geometry(), QRect(10, bg->height() - 64 - 45 * i, 40, 40)) << buttons[i];
        // The geometry can be right while another widget lies over the button. The hit test must
        // return the button itself for a tap to reach it.
        EXPECT_EQ(widgetHitAt(b), b) << buttons[i];
    }

    auto* menu = byName<MenuBar>("menu", screen);
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 375, 38));
    EXPECT_EQ(menu->selectedIndex(), 0);
    auto* pager = byName<PagingScrollView>("scrollView", screen);
    // The pager takes what the 38 high menu leaves: 554 - 38 = 516.
    EXPECT_EQ(pager->geometry(), QRect(0, 38, 375, bg->height() - 38));
    EXPECT_EQ(pager->page(0), carTable());
    EXPECT_EQ(pager->page(1), stationTable());
}

// Loads the same nine cars and two stations on each device and compares each mark's look with the
// state table. The device decides the font, the label offset and the picture, while the record
// decides the text and its colour.
TEST_F(MainViewMarksTest, MarkLooksFollowTheStateAndTheDeviceClass) {
    QJsonArray cars;
    for (const char* s : {"0", "1", "2", "3", "4", "5", "6", "9"})
        cars.append(carJson(QStringLiteral("V") + s, s, "37"));
    // This car has a known state but no charge. It should read "0%" in the secondary text colour,
    // where a car with state "0" and charge 37 takes its state's colour.
    cars.append(carJson("EMPTY", "0", ""));
    fake.answerCmd("10005", memberReply("1"));
    fake.answerCmd("40007", listReply(cars));
    fake.answerCmd("40010", listReply({stationJson("S3", "3"), stationJson("SE", "")}));

    const struct {
        // A large device uses font size 8 and offset 14, the others 9 and 16. "x86_64" stands for
        // a machine name that is no phone model and gets the ordinary look.
        const char* machine;
        bool large;
    } devices[] = {{"iPhone4,1", false}, {"iPhone7,1", true}, {"iPhone8,2", true}, {"x86_64", false}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.machine);
        // The override comes before build(), so the new screen works with this device class from
        // its first step.
        Settings::setOverride(Settings::Machine, d.machine);
        build();
        fix();
        ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 9 && screen->stationList().size() == 2; }));
        // Nine cars and two stations make eleven marks, so a car with an unknown state or an empty
        // charge still has its mark.
        ASSERT_EQ(map()->markCount(), 11);
        for (const QVariant& record : markRecords()) {
            const MarkLook look = screen->markLook(record);
            EXPECT_EQ(look.font.pixelSize(), d.large ? 8 : 9);
            EXPECT_EQ(look.labelBottomOffset, d.large ? 14 : 16);
            EXPECT_EQ(look.labelHeight, 10);
            // A record holds either a car or a station. Asking a station's QVariant for a car
            // pointer gives a null one, which leads to the else branch.
            if (const auto car = record.value<KVRCarModelPtr>()) {
                SCOPED_TRACE(car->vin().toStdString());
                const KVRCarState* state = KVRCarState::find(car->state());
                if (!state) {
                    EXPECT_TRUE(look.image.isNull()) << "an unknown state has no picture";
                    EXPECT_EQ(look.textColor, QColor(Qt::black));
                } else {
                    const QString image = d.large ? state->largeMarkImage : state->markImage;
                    // Equal cache keys mean that both pixmaps share the same data, so the picture
                    // is identified without comparing pixels.
                    EXPECT_EQ(look.image.cacheKey(), Images::named(image).cacheKey()) << image.toStdString();
                    EXPECT_EQ(look.textColor, car->vin() == "EMPTY" ? Colors::secondaryText() : state->color)
                        << "an empty charge is grey on the mark as on the row";
                }
                EXPECT_EQ(look.text, car->vin() == "EMPTY" ? "0%" : "37%");
            } else {
                const auto station = record.value<KVRStationModelPtr>();
                ASSERT_TRUE(station);
                EXPECT_EQ(look.image.cacheKey(), Images::named(d.large ? "map_site2" : "map_site1").cacheKey());
                EXPECT_EQ(look.textColor, Colors::orange());
                // The station without an idle count must show "0个" and not a bare "个".
                EXPECT_EQ(look.text, station->I_D() == "S3" ? "3个" : "0个");
            }
        }
    }
    // The table's large-screen pictures differ from the ordinary ones.
    EXPECT_EQ(KVRCarState::find("3")->largeMarkImage, "map_car1_h");
    EXPECT_EQ(KVRCarState::find("3")->color, QColor(Qt::red));
}

// Follows seven cars and two stations through loading. An unreadable position costs a record its
// mark, but it must stay in the list, because the rows are drawn from the same records.
TEST_F(MainViewMarksTest, RecordsWithoutAReadablePositionKeepTheirRowButGetNoMark) {
    // Starts from a valid car and overwrites both coordinates as text, so the position is the one
    // thing that differs between these cars.
    auto at = [](const QString& id, const QString& lat, const QString& lng) {
        QJsonObject c = carJson(id);
        c["baiduLat"] = lat;
        c["baiduLng"] = lng;
        return c;
    };
    // The cases fail in different ways: text, empty strings, the point 0,0, a latitude beyond 90,
    // and a record without position keys. "nan" and "inf" matter because Qt's number parsing
    // accepts them as doubles, so a successful parse alone does not prove a usable position.
    fake.answerCmd("40007", listReply({at("OK", "32.07", "118.79"), at("TEXT", "北纬", "118.79"), at("EMPTY", "", ""),
                                       at("ZERO", "0", "0"), at("RANGE", "95", "118.79"), at("NAN", "nan", "inf"),
                                       QJsonObject{{"vin", "NONE"}, {"state", "0"}}}));
    // Stations carry their position under "lat" and "lng", not under the "baiduLat" and "baiduLng"
    // of the cars, so they need a bad record of their own.
    QJsonObject station = stationJson("BAD");
    station["lat"] = "x";
    fake.answerCmd("40010", listReply({station, stationJson("GOOD")}));
    build();
    fix();
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 7 && screen->stationList().size() == 2; }));
    EXPECT_EQ(markedVins(), QStringList{"OK"});
    EXPECT_EQ(markedStations(), QStringList{"GOOD"});
    // An unreadable coordinate that was quietly turned into zero would put a mark at 0,0, so that
    // point is checked as well.
    EXPECT_EQ(map()->markAt(map()->pointForCoord({0, 0})), std::nullopt);
    EXPECT_EQ(carTable()->numberOfRows(0), 7);
}

// Taps marks before and after they have been scrolled out of view, to show that a mark which comes
// back still opens its own record and not that of another mark.
TEST_F(MainViewMarksTest, ATappedMarkOpensItsOwnRecordEveryTimeItComesIntoView) {
    // Far enough apart that their marks never overlap.
    fake.answerCmd("40007", listReply({carJson("WEST", "0", "50", kHere.lat, kHere.lng - 0.006),
                                       carJson("EAST", "3", "50", kHere.lat, kHere.lng + 0.006)}));
    fake.answerCmd("40010", listReply({stationJson("ST", "1", kHere.lat + 0.006, kHere.lng)}));
    build();
    fix();
    ASSERT_TRUE(waitUntil([&] { return screen->carList().size() == 2 && screen->stationList().size() == 1; }));
    waitIdle();
    // Both signals write to one list, so the final comparison checks the order too. A station
    // opened from the list would be noted as "ST+list", so a plain "ST" also shows that fromList
    // was false.
    QStringList opened;
    QObject::connect(screen, &KVRMainViewController::carPageOpened, screen,
                     [&](const KVRCarModelPtr& car) { opened << car->vin(); });
    QObject::connect(
        screen, &KVRMainViewController::stationPageOpened, screen,
        [&](const KVRStationModelPtr& s, bool fromList) { opened << s->I_D() + (fromList ? "+list" : ""); });
    // Turns the coordinate into a point at the moment of the tap, so it works wherever the map has
    // been dragged to. For a car it also returns to the map, while a station tap needs no way back
    // here.
    auto tapAt = [&](const GeoCoord& c) {
        // Just above the point: the label, and the picture when there is one.
        ASSERT_TRUE(click(map(), map()->pointForCoord(c).toPoint() + QPoint(0, -11)));
        // A car's page covers the map: back to it once the page has loaded,
        // and once the map home has loaded again on reappearing.
        if (auto* page = qobject_cast<KVRCarDetailsViewController*>(nav->topViewController())) {
            waitIdle();
            // The count is taken before going back, so one request more must be the reload caused
            // by the map home appearing again.
            const int lists = int(fake.commands("40010").size());
            ASSERT_TRUE(click(page->naviBackButton()));
            ASSERT_TRUE(waitForCommand("40010", lists + 1));
            waitIdle();
        }
    };
    const GeoCoord east{kHere.lat, kHere.lng + 0.006}, west{kHere.lat, kHere.lng - 0.006};
    tapAt(east);
    tapAt(west);
    // Away and back: the marks leave the view and are asked for again.
    const QPoint mid(187, 250);
    // Three drags of 200 px push the marks downwards. The assertion after the loop makes sure that
    // the eastern one really left the view, since otherwise the second tap on it would prove
    // nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(drag(map(), mid, mid + QPoint(0, 200)));
    ASSERT_FALSE(map()->rect().contains(map()->pointForCoord(east).toPoint()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(drag(map(), mid + QPoint(0, 200), mid));
    tapAt(east);
    // Taken after the return from the last car page, whose reload also asks for cars. The station
    // tap must leave this count unchanged.
    const int carLoads = int(fake.commands("40007").size());
    tapAt({kHere.lat + 0.006, kHere.lng});
    EXPECT_EQ(opened, (QStringList{"EAST", "WEST", "EAST", "ST"}));
    // Leaves 150 ms for an unwanted request to turn up before the count is compared.
    processEvents(150);
    EXPECT_EQ(fake.commands("40007").size(), carLoads) << "a station opened from its mark loads no cars";
}

// The two steps run on one screen: the first flip brings the lists to the front and the second one
// the map. The title and the button's picture must change along with the stacking order.
TEST_F(MainViewMarksTest, FlippingTurnsBetweenMapAndListsAndBack) {
    build();
    auto* bg = byName<QWidget>("bgView", screen);
    const struct {
        const char* title;
        const char* image;
        const char* front;
        bool lists;
    } steps[] = {{"车桩列表", "map_nav_map", "listView", true}, {"找车", "map_nav_list", "mapContainer", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.title);
        flip();
        EXPECT_EQ(byName<QLabel>("titleLabel", screen)->text(), s.title);
        EXPECT_EQ(byName<Button>("leftBut", screen)->imageName(), s.image);
        // Of the two children, index 1 is the upper one, so this is the side in front.
        EXPECT_EQ(bg->children().at(1)->objectName(), s.front);
        EXPECT_EQ(screen->leftButBool(), s.lists);
        // The hit may land on a child of the front side, such as a table row, so an ancestor
        // counts as well as the side itself.
        QWidget* hit = widgetHitAt(bg, QPoint(200, 300));
        QWidget* front = byName<QWidget>(s.front, screen);
        EXPECT_TRUE(hit == front || front->isAncestorOf(hit)) << "taps reach the side in front";
    }
}

// Each way the "+" menu closes, after it was opened by the "+" button.
TEST_F(MainViewMenuTest, EveryClosingTriggerHidesTheMenu) {
    build();
    auto* bubble = byName<QWidget>("bgImg", screen);
    // The bubble covers x from 264 to 364, which leaves 11 px at the right edge, and starts 2 px
    // below the 64 high title bar.
    EXPECT_EQ(bubble->geometry(), QRect(375 - 111, 66, 100, 90));
    const struct {
        const char* what;
        // The two list cases must flip here, while the menu is closed, because the flip itself
        // closes the menu and would hide what the tested gesture does.
        std::function<void(MainViewTest&)> before; // with the menu still closed
        std::function<void(MainViewTest&)> close;
    } cases[] = {
        {"the + button again", [](MainViewTest&) {}, [](MainViewTest& t) { t.tap("addBut"); }},
        {"a tap on the title", [](MainViewTest&) {},
         [](MainViewTest& t) { ASSERT_TRUE(click(byName<QWidget>("titleLabel", t.screen))); }},
        {"the flip", [](MainViewTest&) {}, [](MainViewTest& t) { t.flip(); }},
        {"a blank tap on the map", [](MainViewTest&) {},
         [](MainViewTest& t) { ASSERT_TRUE(click(t.map(), QPoint(200, 200))); }},
        {"dragging the map", [](MainViewTest&) {},
         [](MainViewTest& t) { ASSERT_TRUE(drag(t.map(), QPoint(200, 300), QPoint(150, 200))); }},
        {"turning the pager", [](MainViewTest& t) { t.flip(); },
         [](MainViewTest& t) { ASSERT_TRUE(drag(t.carTable()->viewport(), QPoint(300, 300), QPoint(20, 300))); }},
        {"scrolling a list", [](MainViewTest& t) { t.flip(); },
         [](MainViewTest& t) { ASSERT_TRUE(drag(t.carTable()->viewport(), QPoint(40, 100), QPoint(40, 160))); }},
        {"the screen appearing again", [](MainViewTest&) {},
         [](MainViewTest& t) {
             // A plain screen is pushed and popped without animation, so the map home appears
             // again without any tap on it.
             t.nav->pushViewController(new ViewController, false);
             t.nav->popViewController(false);
             processEvents(50);
         }},
    };
    // A new screen for each case keeps the side and page left by one case out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        c.before(*this);
        tap("addBut");
        // Without this check a menu that failed to open would pass as closed. The flag and the
        // alpha are both tested, because the flag could change while the bubble stays visible.
        ASSERT_TRUE(screen->dropViewIsShow());
        EXPECT_EQ(Transitions::alpha(byName<QWidget>("bgImg", screen)), 1.0);
        c.close(*this);
        EXPECT_FALSE(screen->dropViewIsShow());
        EXPECT_EQ(Transitions::alpha(byName<QWidget>("bgImg", screen)), 0.0);
    }
}

// Choosing a row pushes a screen but leaves the menu open and the row selected. Both are reset
// when the map home appears again, and the test goes through this once for each row.
TEST_F(MainViewMenuTest, MenuRowsOpenTheScannerAndTheSearchAndTheMenuStaysUntilTheScreenReturns) {
    build();
    tap("addBut");
    auto* menu = byName<TableView>("dropdownView", screen);
    ASSERT_EQ(menu->numberOfRows(0), 2);
    // The six leading spaces belong to the label, and the lookups by text below need them exactly.
    EXPECT_EQ(menu->cellForRow({0, 0})->textLabel()->text(), "      扫一扫");
    EXPECT_EQ(menu->cellForRow({0, 1})->textLabel()->text(), "      搜索");
    EXPECT_EQ(textColor(menu->cellForRow({0, 1})->textLabel()), Colors::secondaryText());
    ASSERT_TRUE(click(byText("      扫一扫", screen)));
    auto* scan = qobject_cast<KVRScanViewController*>(nav->topViewController());
    ASSERT_TRUE(scan) << "the scanner is pushed";
    EXPECT_EQ(scan->titleLabStr(), "二维码/条码");
    EXPECT_TRUE(scan->hidesBottomBarWhenPushed());
    // The pushed screen covers the menu at this point, so its open state has to be read from the
    // flag.
    EXPECT_TRUE(screen->dropViewIsShow());
    EXPECT_TRUE(menu->indexPathForSelectedRow().has_value());

    nav->popViewController(false);
    processEvents(50);
    EXPECT_FALSE(screen->dropViewIsShow());
    EXPECT_FALSE(menu->indexPathForSelectedRow().has_value()) << "rows are deselected on return";

    tap("addBut");
    ASSERT_TRUE(click(byText("      搜索", screen)));
    auto* search = qobject_cast<KVRSearchViewController*>(nav->topViewController());
    ASSERT_TRUE(search) << "the search is pushed";
    EXPECT_EQ(search->titleLabStr(), "搜索车辆");
    EXPECT_TRUE(search->hidesBottomBarWhenPushed());
    EXPECT_TRUE(screen->dropViewIsShow());
    nav->popViewController(false);
    processEvents(50);
    EXPECT_FALSE(screen->dropViewIsShow());
    EXPECT_FALSE(menu->indexPathForSelectedRow().has_value());
}

// The steps form one chain, each starting on the page where the previous one ended: 1, 1, 0, 1, 0.
// With a pager 375 wide, half a page is 187.5 px, so a drag of 100 springs back and one of 250
// turns the page.
TEST_F(MainViewListsTest, MenuBarAndPagerStayInStep) {
    build();
    flip();
    auto* menu = byName<MenuBar>("menu", screen);
    auto* pager = byName<PagingScrollView>("scrollView", screen);
    const struct {
        const char* what;
        std::function<void()> gesture;
        int page;
    } steps[] = {
        {"tap on 站点列表", [&] { ASSERT_TRUE(click(byText("站点列表", screen))); }, 1},
        {"drag back less than half", [&] { ASSERT_TRUE(drag(pager, QPoint(100, 200), QPoint(200, 200))); }, 1},
        {"drag back more than half", [&] { ASSERT_TRUE(drag(pager, QPoint(50, 200), QPoint(300, 200))); }, 0},
        {"drag on more than half", [&] { ASSERT_TRUE(drag(pager, QPoint(300, 200), QPoint(50, 200))); }, 1},
        {"tap on 车辆列表", [&] { ASSERT_TRUE(click(byText("车辆列表", screen))); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.gesture();
        // Both sides are checked after each gesture, because a tap begins at the menu bar and a
        // drag at the pager, and each has to carry the other along.
        EXPECT_EQ(pager->currentPage(), s.page);
        EXPECT_EQ(menu->selectedIndex(), s.page);
    }
}

// Scrolls through lists longer than the screen and checks the rows in view after each step, so a
// colour or record left over from a row's earlier use would show.
TEST_F(MainViewListsTest, HostsColourTheRowsAndReusedRowsShowOnlyTheirOwnRecord) {
    // Charges alternate around the 20 % line, so a reused row must change colour.
    const QStringList charges = {"19", "20", "", "abc", "100", "0"};
    QJsonArray cars;
    for (int i = 0; i < 30; ++i)
        cars.append(carJson(QStringLiteral("R%1").arg(i), "0", charges[i % charges.size()]));
    fake.answerCmd("40007", listReply(cars));
    // Four values repeat over the rows: row 5 gets the empty one and is grey, row 7 gets "12" and
    // is green.
    const QStringList idle = {"3", "", "0", "12"};
    QJsonArray stations;
    for (int i = 0; i < 20; ++i)
        stations.append(stationJson(QStringLiteral("T%1").arg(i), idle[i % idle.size()]));
    fake.answerCmd("40010", listReply(stations));
    build();
    firstLoad(30, 20);
    flip();

    auto checkCars = [&] {
        for (int row = 0; row < 30; ++row) {
            // A row without a cell at the moment is skipped, so each pass checks just the rows
            // that the table currently holds.
            auto* cell = qobject_cast<KVRListTableViewCell*>(carTable()->cellForRow({0, row}));
            if (!cell)
                continue;
            SCOPED_TRACE(row);
            EXPECT_EQ(cell->reuseIdentifier(), "carCell");
            EXPECT_EQ(cell->model(), screen->carList().at(row));
            const QString charge = charges[row % charges.size()];
            // The limit is inclusive: "20" is green and "19" is not. Row 7 takes the charge at 7 %
            // 6 = 1, which is "20".
            EXPECT_EQ(textColor(cell->socLable()),
                      DataService::integerValue(charge) >= 20 ? Colors::green() : Colors::separator())
                << charge.toStdString();
        }
    };
    auto checkStations = [&] {
        for (int row = 0; row < 20; ++row) {
            auto* cell = qobject_cast<KVRStationTableViewCell*>(stationTable()->cellForRow({0, row}));
            if (!cell)
                continue;
            SCOPED_TRACE(row);
            EXPECT_EQ(cell->reuseIdentifier(), "stationCell");
            EXPECT_EQ(cell->model(), screen->stationList().at(row));
            const QString n = idle[row % idle.size()];
            // For stations any count other than an empty one or "0" is green, so there is no
            // threshold as there is for the charge.
            EXPECT_EQ(textColor(cell->socLable()), n.isEmpty() || n == "0" ? Colors::separator() : Colors::green())
                << n.toStdString();
        }
    };
    checkCars();
    // Small steps with a check after each one catch rows in different stages of reuse, which a
    // single jump to the end would miss.
    for (int i = 0; i < 12; ++i) {
        wheel(carTable()->viewport(), -2);
        checkCars();
    }
    showStations();
    checkStations();
    for (int i = 0; i < 8; ++i) {
        wheel(stationTable()->viewport(), -2);
        checkStations();
    }
}

// Takes a picture of the lists with the map behind them and another with the map hidden. If the
// two are equal, nothing of the map shows through, even where there are no rows.
TEST_F(MainViewListsTest, TheListsHideTheMapEntirelyBelowTheirLastRow) {
    build();
    firstLoad();
    flip();
    for (bool stations : {false, true}) {
        SCOPED_TRACE(stations ? "stations" : "cars");
        if (stations)
            showStations();
        // Loading and animation must be over before the first picture, since a change between the
        // two would look like the map showing through.
        waitIdle();
        processEvents(600); // the flip and the pager settle
        QWidget* lists = byName<QWidget>("bgView", screen);
        // The area is given in window coordinates because the window is grabbed, which includes
        // the layers behind the lists.
        const QRect area(lists->mapTo(window(), QPoint(0, 0)), lists->size());
        const QImage withMap = window()->grab(area).toImage();
        QWidget* mapSide = byName<QWidget>("mapContainer", screen);
        mapSide->hide();
        processEvents(50);
        const QImage withoutMap = window()->grab(area).toImage();
        // The map side is shown again so that the stations round also starts with the map behind
        // the lists.
        mapSide->show();
        processEvents(50);
        EXPECT_EQ(withMap, withoutMap) << "no map, locate button or scale bar shows through; grab saved as "
                                       << saveWindowPicture("lists-over-map").toStdString();
    }
}

TEST_F(MainViewListsTest, ACarRowTapOpensThatCar) {
    // This reply gives the member the card type "1" that the details page must have received at
    // the end.
    fake.answerCmd("10005", memberReply("1"));
    build();
    firstLoad();
    flip();
    KVRCarModelPtr opened;
    QObject::connect(screen, &KVRMainViewController::carPageOpened, screen,
                     [&](const KVRCarModelPtr& c) { opened = c; });
    // Waits for running loads to end, so that the list is not replaced between the tap and the
    // comparison with carList().
    waitIdle();
    ASSERT_TRUE(click(carTable()->cellForRow({0, 2})));
    // Pointers are compared here, so it must be the very record of row 2 and not another one with
    // equal contents.
    EXPECT_EQ(opened, screen->carList().at(2));
    auto* page = qobject_cast<KVRCarDetailsViewController*>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->carModel(), screen->carList().at(2));
    EXPECT_EQ(page->cardType(), "1") << "the member's card type goes with it";
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

} // namespace
