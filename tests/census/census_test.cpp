// The label census: every screen of the walk, opened against kvr-server's
// logic with sample data made hard to show (long texts, amounts up to 10^9
// yuan, large counts, empty and missing values), must show its texts whole or
// cut with "…", find every picture it names and leave its lines uncovered.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>

#include "Census.h"
#include "ScreenWalk.h"
#include "ServiceTest.h"
#include "app/core/DataService.h"
#include "platform/Settings.h"
#include "platform/ViewController.h"
#include "platform/Widgets.h"
#include "tools/server/ProtocolServer.h"

namespace kvr::test {
namespace {

// Appends the filler until the text has at least n characters, then cuts it to exactly n. With the
// head "小澜" and n = 30, five rounds of six characters make 32, and left() drops the last two. A
// head longer than n is cut as well, so the result never exceeds n.
QString longText(const QString& head, int n = 40) {
    QString out = head;
    while (out.size() < n)
        out += QStringLiteral("澜途达长文本");
    return out.left(n);
}

// The built-in sample data, made hard to show.
QJsonObject hardSample() {
    QJsonObject d = QJsonDocument::fromJson(server::ProtocolServer::builtInSampleData()).object();
    // Qt's JSON values are copies: a change to the object reaches d only because the object is put
    // back into the array and the array back into d. Index i must already exist in the list, since
    // the write replaces an entry and does not append one.
    auto edit = [&](const QString& list, int i, const std::function<void(QJsonObject&)>& change) {
        QJsonArray a = d.value(list).toArray();
        QJsonObject o = a.at(i).toObject();
        change(o);
        a[i] = o;
        d[list] = a;
    };
    // The nested objects and arrays are copies too, so each block below ends by storing its
    // changed part back into m; without that last assignment its edits would be lost.
    edit("members", 0, [](QJsonObject& m) {
        m["balance"] = 999999999.99;
        m["deposit"] = 999999999.0;
        QJsonObject p = m.value("member").toObject();
        p["nickName"] = longText("小澜", 30);
        p["vName"] = longText("王", 20);
        p["address"] = longText("江苏省南京市鼓楼区中山北路", 60);
        p["memberLevel"] = longText("金卡会员", 20);
        p["areaName"] = longText("南京市鼓楼区", 30);
        p["integral"] = "999999999";
        p["memberCardNum"] = "LT2016000101000000000000";
        m["member"] = p;
        QJsonArray messages = m.value("messages").toArray();
        QJsonObject first = messages.at(0).toObject();
        first["title"] = longText("还车成功", 50);
        first["content"] = longText("您租用的苏A·D2345已于鼓楼站还车，", 300);
        messages[0] = first;
        // The second message has both texts blank while the first is overlong, so one list holds
        // both extremes.
        QJsonObject empty = messages.at(1).toObject();
        empty["title"] = "";
        empty["content"] = "";
        messages[1] = empty;
        m["messages"] = messages;
        QJsonArray rentals = m.value("rentals").toArray();
        // Takes the fifth rental, so the sample must keep at least five of them for this edit to
        // land.
        QJsonObject big = rentals.at(4).toObject();
        big["cost"] = "999999999.99";
        big["totalCost"] = "999999999.99";
        big["costTime"] = "99999999";
        big["minutes"] = "99999999";
        big["startStation"] = longText("星河大道充电站", 40);
        big["endStation"] = longText("梧桐街充电站", 40);
        rentals[4] = big;
        m["rentals"] = rentals;
        QJsonArray vouchers = m.value("vouchers").toArray();
        QJsonObject v = vouchers.at(0).toObject();
        v["amount"] = "999999999";
        v["leftAmount"] = "999999999.99";
        v["dailyLimit"] = "999999999";
        v["areaName"] = longText("南京市鼓楼区", 40);
        vouchers[0] = v;
        m["vouchers"] = vouchers;
        QJsonArray appeals = m.value("appeals").toArray();
        QJsonObject a = appeals.at(0).toObject();
        a["reViewTxt"] = longText("还车时停车场道闸故障，", 400);
        appeals[0] = a;
        m["appeals"] = appeals;
        QJsonArray reservations = m.value("reservations").toArray();
        QJsonObject r = reservations.at(0).toObject();
        r["numberPlate"] = "苏A·D3456 (彳亍备用车辆的很长的备注)";
        r["address"] = longText("南京市鼓楼区雪松街", 60);
        // An empty string here and for car 0 is a different case from car 1 below, where the key
        // is absent altogether.
        r["electricity"] = "";
        reservations[0] = r;
        m["reservations"] = reservations;
    });
    edit("cars", 0, [](QJsonObject& c) {
        c["numberPlate"] = "苏A·D3456 (彳亍备用车辆的很长的备注)";
        c["address"] = longText("南京市鼓楼区清泉里", 60);
        c["electricity"] = "";
        c["mileage"] = "999999";
    });
    edit("cars", 1, [](QJsonObject& c) { c.remove("electricity"); });
    edit("stations", 0, [](QJsonObject& s) {
        s["name"] = longText("澜途大道中心充电站", 40);
        s["address"] = longText("南京市鼓楼区澜途大道", 60);
        s["idleNum"] = "99999";
        s["pileTotal"] = "99999";
    });
    edit("servicePoints", 0, [](QJsonObject& s) {
        s["areaName"] = longText("鼓楼服务中心", 40);
        s["address"] = longText("南京市鼓楼区中山北路", 60);
    });
    edit("areas", 0, [](QJsonObject& a) { a["areaName"] = longText("玄武区", 30); });
    return d;
}

// Both census tests that need a server share this fixture. GoogleTest builds a new one for each
// test, so every test starts with its own sample and its own server.
class CensusTest : public ServiceTest {
protected:
    // The order matters: the sample and the offered version are in place before the server
    // listens, so no request can meet other data, and the client is pointed at the server after
    // that. A failed ASSERT here ends the set-up, and GoogleTest then skips the test body.
    void SetUp() override {
        ServiceTest::SetUp();
        server.setLogSink(nullptr);
        QString error;
        ASSERT_TRUE(server.loadSampleData(QJsonDocument(sample).toJson(), &error)) << error.toStdString();
        // The start-up screen offers an update, which stays on it for the census.
        server.setApkVersion("99.0");
        ASSERT_TRUE(server.listen());
        Settings::setOverride(QString::fromLatin1(Settings::BaseUrl), server.baseUrl());
#if defined(__SANITIZE_ADDRESS__)
        // The web engine's own code trips the sanitizer: the news page stop shows the
        // article's failure state instead, and every other screen is still checked.
        Settings::setOverride(QString::fromLatin1(Settings::WebEngineModule),
                              QStringLiteral("/nonexistent/kvr_webengine"));
#endif
    }

    // Returns the path so that the caller can stream it straight into the failure message. A later
    // picture with the same name replaces the earlier one.
    QString saveGrab(const QImage& grab, const QString& name) {
        QDir().mkpath(QStringLiteral(KVR_CENSUS_DIR));
        const QString path = QDir(QStringLiteral(KVR_CENSUS_DIR)).filePath(name + QStringLiteral(".png"));
        grab.save(path);
        return path;
    }

    QJsonObject sample = hardSample();
    server::ProtocolServer server;
};

TEST_F(CensusTest, EveryScreenShowsItsTextsWholeItsPicturesAndItsLines) {
    // One census serves the whole walk. It gathers the pictures asked for between two checks,
    // which is why check() also has to run at a stop that was not reached: otherwise they would be
    // reported against the next screen.
    Census census;
    int reached = 0;
    // The walk gets the same hard sample the server has loaded, so a screen pushed with a record
    // shows values as extreme as one fed by the server.
    ScreenWalk walk(sample, "lantu01", "123456");
    walk.run([&](const WalkStop& stop, ViewController* screen) {
        // A missed stop is recorded as a non-fatal failure and the walk goes on, so one run
        // reports every stop that fails.
        if (!screen) {
            ADD_FAILURE() << "the walk did not reach " << stop.screen.toStdString() << " at «"
                          << stop.caption.toStdString()
                          << "»; on top: " << (walk.top() ? walk.top()->metaObject()->className() : "nothing");
            census.check(stop.screen); // forgets the pictures asked meanwhile
            return true;
        }
        ++reached;
        QStringList faults;
        // All findings of a stop are joined into one failure, and the window picture is written to
        // disk only when there is at least one.
        for (const CensusFinding& f : census.check(stop.screen))
            faults << f.toString();
        if (!faults.isEmpty())
            ADD_FAILURE() << "«" << stop.caption.toStdString() << "»\n  " << faults.join("\n  ").toStdString()
                          << "\n  window: "
                          << saveGrab(census.lastGrab(), stop.screen + "-" + stop.caption).toStdString();
        return true;
    });
    // Catches missed stops and also a walk that ended early, for which the callback would have
    // reported nothing.
    EXPECT_EQ(reached, ScreenWalk::stops().size());
}

// The classes of the sources that derive, however far, from the base screens.
QStringList screenClassesInSources() {
    // Sees a class only when it is written as "class Name : public Base", with the base
    // unqualified and first in the list; \s also matches line breaks. A screen declared in another
    // form would escape the coverage test.
    static const QRegularExpression decl(QStringLiteral(R"(class\s+(\w+)\s*:\s*public\s+(\w+))"));
    // Maps each class to its direct base by bare name, so two classes of the same name would share
    // one entry.
    QHash<QString, QString> parent;
    for (const char* folder : {"app", "map", "rental", "member"}) {
        QDirIterator it(QStringLiteral(KVR_SOURCE_DIR "/") + QLatin1String(folder), {"*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = decl.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                parent.insert(match.captured(1), match.captured(2));
            }
        }
    }
    QStringList out;
    for (auto it = parent.begin(); it != parent.end(); ++it) {
        // Climbs from the direct base upwards. If B derives from A and A from
        // KVRBaseViewController, p is first A, then the base, and B is listed. A class outside the
        // scanned folders has no entry, so value() gives an empty string and the climb ends. The
        // base itself is not listed.
        for (QString p = it.value(); !p.isEmpty(); p = parent.value(p))
            if (p == QLatin1String("KVRBaseViewController")) {
                out << it.key();
                break;
            }
    }
    // QHash iterates in no fixed order; sorting keeps the failures in the same order from run to
    // run.
    out.sort();
    return out;
}

TEST(CensusCoverage, TheWalkShowsEveryScreenTheSourcesDeclare) {
    // Screens that only serve as bases of others and are never shown themselves.
    const QStringList bases = {"KVRMyBaseViewController", "KVRScanBaseViewController", "KVRSmsCodeViewController",
                               "KVRNameEditorViewController"};
    const QStringList declared = screenClassesInSources();
    // Guards against a wrong source folder: with nothing declared, the first loop below would pass
    // without checking a single screen.
    ASSERT_GT(declared.size(), 30) << "the sources were not found under " KVR_SOURCE_DIR;
    const QStringList walked = ScreenWalk::screens();
    // The two loops check opposite directions: a declared screen without a stop, then a stop whose
    // class no longer exists in the sources, for example after a rename.
    for (const QString& cls : declared)
        if (!bases.contains(cls))
            EXPECT_TRUE(walked.contains(cls))
                << cls.toStdString() << " is a screen the census and the gallery never show: add a stop";
    for (const QString& cls : walked)
        if (cls != QLatin1String("DrivingGuidanceViewController")) // the platform's own guidance screen
            EXPECT_TRUE(declared.contains(cls)) << cls.toStdString() << " is walked but declared nowhere";
}

// The census on a screen made to fail: each planted fault is found, named by
// its widget and text; what fits, or is cut with "…", is not.
TEST_F(CensusTest, FindsATooNarrowLabelAWrongPictureNameAndACoveredLine) {
    // Created before the widgets, so that the picture name asked for further down falls within
    // what this census gathers.
    Census census;
    auto* page = new QWidget(window());
    page->setGeometry(window()->rect());
    setBackgroundColor(page, Qt::white);
    // The same text at the same size is placed in 40 pixels here and in 200 below, so width is
    // what separates the fault from the good case.
    auto* cost = makeLabel(page, QRect(10, 100, 40, 22), "1234.56 元", 15, Qt::black, Qt::AlignRight);
    cost->setObjectName("narrowCost");
    makeLabel(page, QRect(10, 130, 200, 22), "1234.56 元", 15, Qt::black)->setObjectName("wideCost");
    auto* note = makeLabel(page, QRect(10, 160, 60, 22), "苏A·D3456 (彳亍备用车辆)", 15, Qt::black);
    note->setObjectName("narrowNote");
    makeLabel(page, QRect(10, 190, 60, 22), "苏A·D…", 15, Qt::black)->setObjectName("elidedNote");
    auto* picture = new ImageView(page);
    picture->setObjectName("picture");
    picture->setGeometry(10, 220, 30, 30);
    picture->setImageName("my_list_icon_nonexistent");
    auto* line = makeView(page, QRect(0, 300, 375, 1), QColor(200, 200, 200));
    line->setObjectName("line");
    // Spans x 100 to 199 and y 295 to 314, across the line at y 300. Qt stacks later siblings
    // above earlier ones, so it must be created after the line to hide part of it.
    makeView(page, QRect(100, 295, 100, 20), Qt::red)->setObjectName("cover");
    page->show();
    processEvents();

    const QList<CensusFinding> found = census.check("Fixture");
    // Matches the end of the widget's name, so a finding may carry a longer path in front. Gives
    // the first match, or nullopt when the widget has no finding.
    auto findingOf = [&](const QString& widget) -> std::optional<CensusFinding> {
        for (const CensusFinding& f : found)
            if (f.widget.endsWith(widget))
                return f;
        return std::nullopt;
    };
    struct Case {
        const char* widget;
        const char* text;
        const char* problem; // empty: no finding
    };
    // The good widgets are listed beside the faulty ones so that a census reporting everything
    // would fail too. The missing picture is looked up as "Images::named", not by the view's
    // object name.
    const Case cases[] = {
        {"narrowCost", "1234.56 元", "amount or count cut"},
        {"wideCost", "", ""},
        {"narrowNote", "苏A·D3456 (彳亍备用车辆)", "text cut without “…”"},
        {"elidedNote", "", ""},
        {"Images::named", "my_list_icon_nonexistent", "no picture of that name"},
        {"cover", "line", "covers"},
    };
    for (const Case& c : cases) {
        const auto f = findingOf(QString::fromUtf8(c.widget));
        // An empty problem string starts with its terminating zero, which marks a case that must
        // have no finding.
        if (!c.problem[0]) {
            EXPECT_FALSE(f) << c.widget << ": " << (f ? f->toString().toStdString() : "");
            continue;
        }
        // Has to be fatal, because the lines after it dereference f.
        ASSERT_TRUE(f) << c.widget << " not found among " << found.size() << " findings";
        EXPECT_EQ(f->screen, "Fixture");
        EXPECT_TRUE(f->text.endsWith(QString::fromUtf8(c.text))) << f->toString().toStdString();
        EXPECT_TRUE(f->problem.startsWith(QString::fromUtf8(c.problem))) << f->toString().toStdString();
    }
    // The page is a child of the window the tests use, so it is deleted here, along with its
    // labels and views, to leave nothing of the fixture on that window.
    delete page;
}

TEST(CensusKinds, MoneyAndCountsAreToldFromOtherTexts) {
    // The true cases cover a unit with and without a space before it, and a caption in front of
    // the amount. The plate "苏A·D3456" shows that ending in digits is not enough to count as an
    // amount.
    const struct {
        const char* text;
        bool amount;
    } cases[] = {{"1234.56 元", true}, {"0 元", true},          {"999999999.99元", true}, {"31%", true},
                 {"3个", true},        {"12条", true},          {"可用余额：5 元", true}, {"苏A·D3456", false},
                 {"导    航", false},  {"南京市鼓楼区", false}, {"还车成功", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Census::isAmountOrCount(QString::fromUtf8(c.text)), c.amount) << c.text;
}

} // namespace
} // namespace kvr::test
