// The map home against the fake service and scripted fixes: a fleet the fake
// pages through, and the member's gestures on the screen.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>

#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRMainViewController.h"
#include "platform/ActivityOverlay.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"
#include "platform/MapView.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/Settings.h"
#include "platform/TableView.h"

namespace kvr::test {

using Reply = kvr::test::Answer;

// Where the member stands: the middle of the district.
inline const GeoCoord kHere{32.066, 118.784};

inline QJsonObject carJson(const QString& vin, const QString& state = "0", const QString& electricity = "50",
                           double lat = kHere.lat, double lng = kHere.lng) {
    return {{"vin", vin},
            {"state", state},
            {"electricity", electricity},
            {"numberPlate", "苏A" + vin},
            {"baiduLat", QString::number(lat, 'f', 6)},
            {"baiduLng", QString::number(lng, 'f', 6)},
            {"distance", "300"}};
}

inline QJsonObject stationJson(const QString& id, const QString& idleNum = "2", double lat = kHere.lat,
                               double lng = kHere.lng) {
    return {{"id", id},
            {"name", "站" + id},
            {"idleNum", idleNum},
            {"rentVehicleNum", "1"},
            {"lat", QString::number(lat, 'f', 6)},
            {"lng", QString::number(lng, 'f', 6)}};
}

inline QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

inline Reply listReply(const QJsonArray& list) {
    return Reply::ok(QJsonObject{{"list", list}});
}

inline Reply memberReply(const QJsonValue& cardType) {
    QJsonObject member{{"nickName", "小澜"}};
    if (!cardType.isUndefined())
        member.insert("cardType", cardType);
    return Reply::ok(QJsonObject{{"member", member}});
}

// Helpers are public so that tables of cases can run them.
class MainViewTest : public ServiceTest {
public:
    void SetUp() override {
        ServiceTest::SetUp();
        LocationService::useScriptedFixes();
        signIn();
        scriptFleet();
    }
    void TearDown() override {
        Settings::clearOverrides();
        ServiceTest::TearDown();
    }

    void scriptFleet() {
        fake.answerCmd("10005", memberReply("0"));
        // Ten cars a page, each one step further east than the one before,
        // named by page and place ("P2-3"); stations alike.
        fake.answerCmd("40007", [this](const RecordedRequest& r) {
            if (r.json.contains("stationId"))
                return stationCars;
            const int page = r.json.value("pageIndex").toString().toInt();
            if (page > carPages)
                return listReply({});
            QJsonArray list;
            for (int i = 0; i < 10; ++i)
                list.append(carJson(QStringLiteral("P%1-%2").arg(page).arg(i), "0", "50", kHere.lat,
                                    kHere.lng + 0.0005 * ((page - 1) * 10 + i)));
            return listReply(list);
        });
        fake.answerCmd("40010", [this](const RecordedRequest& r) {
            const int page = r.json.value("pageIndex").toString().toInt();
            if (page > stationPages)
                return listReply({});
            QJsonArray list;
            for (int i = 0; i < 3; ++i)
                list.append(stationJson(QStringLiteral("S%1-%2").arg(page).arg(i), "2", kHere.lat - 0.002,
                                        kHere.lng + 0.001 * ((page - 1) * 3 + i)));
            return listReply(list);
        });
    }

    // The screen alone at the root of a stack, as the tab shell holds it.
    KVRMainViewController* build() {
        screen = new KVRMainViewController;
        nav = new NavigationController(screen);
        window()->setRootViewController(nav);
        processEvents();
        return screen;
    }

    static void fix(const GeoCoord& at = kHere) { LocationService::injectFix({at, std::nullopt, Clock::now()}); }

    // The first fix and the loads it starts, answered.
    void firstLoad(int cars = 10, int stations = 3) {
        fix();
        ASSERT_TRUE(waitUntil([&] {
            return screen->carList().size() == cars && screen->stationList().size() == stations
                   && !ActivityOverlay::isVisible();
        })) << "cars "
            << screen->carList().size() << " stations " << screen->stationList().size();
    }

    // Waits until the command was sent n times in all and every answer so far was handled.
    void settle(const QString& cmd, int n) {
        ASSERT_TRUE(waitForCommand(cmd, n)) << cmd.toStdString() << " " << n;
        ASSERT_TRUE(waitForAnswers()) << cmd.toStdString() << " " << n << ": answers still on their way";
    }

    MapView* map() { return byName<MapView>("mapView", screen); }
    TableView* table(const char* name) { return byName<TableView>(name, screen); }
    TableView* carTable() { return table("carListView"); }
    TableView* stationTable() { return table("stationListView"); }
    template <class Control>
    Control* control(TableView* t) {
        return t->findChild<Control*>();
    }
    QWidget* button(const char* name) { return byName<QWidget>(name, screen); }

    // The spinner covers the window while a request runs.
    static void waitIdle() {
        ASSERT_TRUE(waitUntil([] { return !ActivityOverlay::isVisible(); }));
    }
    void tap(const char* name) {
        waitIdle();
        ASSERT_TRUE(click(button(name))) << name;
    }
    void flip() { tap("leftBut"); }
    void showStations() {
        waitIdle();
        ASSERT_TRUE(click(byText("站点列表", screen)));
    }
    void showCars() {
        waitIdle();
        ASSERT_TRUE(click(byText("车辆列表", screen)));
    }
    void pullDown(TableView* t) {
        waitIdle();
        while (t->contentOffset().y() > 0)
            wheel(t->viewport(), 10);
        ASSERT_TRUE(drag(t->viewport(), QPoint(40, 100), QPoint(40, 400)));
        EXPECT_TRUE(control<RefreshHeader>(t)->isRefreshing());
    }
    // Scrolls down until the load-more control asks; a short list is dragged up.
    void loadMore(TableView* t) {
        waitIdle();
        auto* footer = control<RefreshFooter>(t);
        for (int i = 0; i < 200 && !footer->isRefreshing(); ++i)
            wheel(t->viewport(), -1);
        if (!footer->isRefreshing())
            drag(t->viewport(), QPoint(40, 300), QPoint(40, 100));
        ASSERT_TRUE(footer->isRefreshing());
    }

    QStringList carVins() const {
        QStringList out;
        for (const auto& c : screen->carList())
            out << c->vin();
        return out;
    }
    // The cars and stations the map shows, in the order their marks were added.
    QStringList markedVins() {
        QStringList out;
        for (const QVariant& r : markRecords())
            if (auto c = r.value<KVRCarModelPtr>())
                out << c->vin();
        return out;
    }
    QStringList markedStations() {
        QStringList out;
        for (const QVariant& r : markRecords())
            if (auto s = r.value<KVRStationModelPtr>())
                out << s->I_D();
        return out;
    }
    QList<QVariant> markRecords() {
        // Mark ids count up from 1 in the order marks are added.
        QList<QVariant> out;
        for (MapView::MarkId id = 1, seen = 0; seen < MapView::MarkId(map()->markCount()) && id < 100000; ++id) {
            const QVariant r = map()->markRecord(id);
            if (r.isValid()) {
                out << r;
                ++seen;
            }
        }
        return out;
    }
    static QStringList pages(const QList<RecordedRequest>& requests) {
        QStringList out;
        for (const auto& r : requests)
            out << r.json.value("pageIndex").toString();
        return out;
    }

    QPointer<KVRMainViewController> screen;
    QPointer<NavigationController> nav;
    int carPages = 5;
    int stationPages = 3;
    Reply stationCars = listReply({});
};

} // namespace kvr::test
