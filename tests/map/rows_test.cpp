// The car row and the station row, driven inside a real table: what each
// field shows for the server's texts, the layout, and reuse.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>

#include "Drawn.h"
#include "Ui.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRStationTableViewCell.h"

using namespace kvr;
using namespace kvr::test;

namespace {

// Fills rows as the hosts do, minus the host's own colouring of socLable: a
// row must be right by itself, also when reused.
struct CarRows : TableViewDataSource {
    // Tests fill this list directly and then call reloadData; the table reads it only through the
    // two overrides below.
    QList<KVRCarModelPtr> cars;
    QString cardType;
    // Counts constructed rows, not dequeued ones, so comparing it with the number of visible rows
    // shows whether rows are reused.
    int created = 0;
    int numberOfRows(TableView*, int) override { return int(cars.size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        // A null result means there is no row to reuse. The cast is unchecked and holds because
        // this source puts no other class under "carCell".
        auto* row = static_cast<KVRListTableViewCell*>(t->dequeueReusableCell("carCell"));
        if (!row) {
            row = new KVRListTableViewCell("carCell");
            ++created;
        }
        // Both setters run for new and dequeued rows alike, so a reused row gets its own record
        // and the host's current card type before it is shown.
        row->setModel(cars[i.row]);
        row->setCardType(cardType);
        return row;
    }
};

// Works like the car source, but under its own reuse identifier: the tests switch one table
// between both sources, and a shared identifier could hand a car row to the station cast. Stations
// have no card type to pass on.
struct StationRows : TableViewDataSource {
    QList<KVRStationModelPtr> stations;
    int created = 0;
    int numberOfRows(TableView*, int) override { return int(stations.size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath i) override {
        auto* row = static_cast<KVRStationTableViewCell*>(t->dequeueReusableCell("stationCell"));
        if (!row) {
            row = new KVRStationTableViewCell("stationCell");
            ++created;
        }
        row->setModel(stations[i.row]);
        return row;
    }
};

// Takes the record as a map of server keys. A key left out stays missing rather than empty, which
// is how the tests build sparse records.
KVRCarModelPtr car(const QVariantMap& keys) {
    return std::make_shared<KVRCarModel>(keys);
}
KVRStationModelPtr station(const QVariantMap& keys) {
    return std::make_shared<KVRStationModel>(keys);
}

// Each value leads to a text that can be told from the blank one: the plate loses its bracket,
// 15500 becomes "15.5km", a review of 4 fills 0.8 of the stars, and state 6 reads 离线 under card
// type "1".
const QVariantMap fullCar{
    {"vin", "LVIN0001"},       {"numberPlate", "苏A12345(白)"}, {"electricity", "86"}, {"mileage", "210"},
    {"address", "中山路18号"}, {"distance", "15500"},           {"reViewValue", "4"},  {"state", "6"}};
const QVariantMap fullStation{
    {"id", "7"},         {"name", "鼓楼充电站"}, {"idleNum", "3"}, {"rentVehicleNum", "5"}, {"address", "北京西路2号"},
    {"distance", "1001"}};

// Gives the text the label displays now, which may already be shortened with "…"; wholeText gives
// the full one. The name must exist in the row, since the result is used at once.
QString text(QWidget* row, const char* name) {
    return byName<QLabel>(name, row)->text();
}

// Gives each test one table and two helpers that load a single record and return its row. A helper
// called twice may return the same row object filled anew, so read what you need from a row before
// asking for the next.
class RowsTest : public testing::Test {
protected:
    // The 375 width is the basis of every frame in the layout test, and a height of 500 with
    // 80-point rows shows seven rows at the top, the last one partly.
    void SetUp() override {
        table = new TableView(window());
        table->setGeometry(0, 64, 375, 500);
        table->setRowHeight(KVRListTableViewCell::Height);
        table->show();
    }
    // The table goes before the fixture's members do, because it was given cars and stations as
    // data sources and they must outlive it.
    void TearDown() override { delete table; }

    // One car row showing this record, for the host's card type.
    KVRListTableViewCell* carRow(const QVariantMap& keys, const QString& cardType = "0") {
        // Replaces the whole list, so the record is always row 0 whatever an earlier call or test
        // step left there.
        cars.cars = {car(keys)};
        cars.cardType = cardType;
        // Set on every call because a stationRow call in between leaves the other source in place.
        table->setDataSource(&cars);
        table->reloadData();
        return static_cast<KVRListTableViewCell*>(table->cellForRow({0, 0}));
    }
    // The counterpart for stations. It can be mixed freely with carRow, as each sets its own
    // source before reloading.
    KVRStationTableViewCell* stationRow(const QVariantMap& keys) {
        stations.stations = {station(keys)};
        table->setDataSource(&stations);
        table->reloadData();
        return static_cast<KVRStationTableViewCell*>(table->cellForRow({0, 0}));
    }

    // Tests that need more than one row fill these two directly instead of going through the
    // helpers.
    CarRows cars;
    StationRows stations;
    TableView* table = nullptr;
};

// The plate is cut at whichever opening bracket comes first, ASCII or full-width: "苏A1(新（能源）)"
// stops at the ASCII one. A plate that starts with a bracket leaves nothing, and one without
// brackets stays whole.
TEST_F(RowsTest, PlateIsTheTextBeforeTheFirstBracket) {
    const struct {
        QString plate, shown;
    } cases[] = {
        {"苏A12345(白)", "苏A12345"},
        {"苏A12345（蓝牌）", "苏A12345"},
        {"苏A12345", "苏A12345"},
        {"苏A1（新(能源)）", "苏A1"},
        {"苏A1(新（能源）)", "苏A1"},
        {"(白)苏A1", ""},
        {"", ""},
        {"<b>苏A1</b>", "<b>苏A1</b>"},
    };
    for (const auto& c : cases) {
        KVRListTableViewCell* row = carRow({{"numberPlate", c.plate}});
        EXPECT_EQ(text(row, "titleLabel"), c.shown) << c.plate.toStdString();
    }
    // text() returns the tags in any format, so the "<b>" case alone cannot show that they are
    // displayed literally; the plain format ensures that.
    EXPECT_EQ(byName<QLabel>("titleLabel", carRow(fullCar))->textFormat(), Qt::PlainText);
}

// Only a finite number is shown. Words such as "NaN" and "inf", and "1e999", which is too large
// for a double, all become "--", while the prefix and the unit stay.
TEST_F(RowsTest, ARangeThatIsMissingOrImpossibleShowsDashesNotALoneUnit) {
    const struct {
        QString mileage, shown;
    } cases[] = {
        {"210", "可续航 210km"}, {"", "可续航 --km"},      {"NaN", "可续航 --km"},
        {"inf", "可续航 --km"},  {"1e999", "可续航 --km"}, {"-Infinity", "可续航 --km"},
    };
    for (const auto& c : cases) {
        // Starts from the full record so that the range is the only thing that differs between
        // cases.
        QVariantMap keys = fullCar;
        keys["mileage"] = c.mileage;
        EXPECT_EQ(text(carRow(keys), "detailLabel"), c.shown) << c.mileage.toStdString();
    }
}

// The limit of 1000 itself is still in metres, and metres keep the server's digits, as in
// "999.5m". Above it the value is divided by 1000 and given one decimal: 1234 is 1.234, shown as
// "1.2km". Exponent notation such as "1e5" counts as no number, and so do blanks and trailing
// letters.
TEST_F(RowsTest, DistanceInMetresUpTo1000ThenKilometresAndNothingForNoNumber) {
    // A comma-decimal locale must not turn "15.5km" into "15,5km".
    const QLocale before;
    // The default locale belongs to the whole process, so the one saved in before has to be put
    // back at the end. The loop uses EXPECT, which lets the test go on to that line after a
    // mismatch.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        QString distance, shown;
    } cases[] = {
        {"1000", "1000m"}, {"0", "0m"}, {"999.5", "999.5m"}, {"1001", "1.0km"}, {"1234", "1.2km"}, {"15500", "15.5km"},
        {"", ""},          {"abc", ""}, {"12abc", ""},       {"1e5", ""},       {"  ", ""},
    };
    for (const auto& c : cases) {
        // Both kinds of row are held to the same table of cases, so a change to the distance rule
        // has to reach both.
        EXPECT_EQ(text(carRow({{"distance", c.distance}}), "distanceLabel"), c.shown)
            << "car " << c.distance.toStdString();
        EXPECT_EQ(text(stationRow({{"distance", c.distance}}), "distanceLabel"), c.shown)
            << "station " << c.distance.toStdString();
    }
    QLocale::setDefault(before);
}

// The text and the colour follow different rules. The text is the server's string plus "%", with
// only an empty one replaced by 0, so "x" gives "x%". The colour needs a whole string that is a
// number of at least 20, so "20x" is grey.
TEST_F(RowsTest, ChargeShowsPercentGreenFrom20AndGreyBelowOrForNoNumber) {
    const QColor green(30, 170, 55), grey(232, 232, 232);
    const struct {
        QString electricity, shown;
        QColor color;
    } cases[] = {
        {"19", "19%", grey}, {"20", "20%", green}, {"100", "100%", green}, {"0", "0%", grey},
        {"", "0%", grey},    {"x", "x%", grey},    {"20x", "20x%", grey},  {"-30", "-30%", grey},
    };
    for (const auto& c : cases) {
        // After a green row, so the row's own colour is seen, not a leftover.
        carRow({{"electricity", "90"}});
        KVRListTableViewCell* row = carRow({{"electricity", c.electricity}});
        EXPECT_EQ(row->socLable()->text(), c.shown) << c.electricity.toStdString();
        EXPECT_EQ(textColor(row->socLable()), c.color) << c.electricity.toStdString();
        // The static function gives hosts the colour for the same string, so it must agree with
        // what the row paints by itself.
        EXPECT_EQ(KVRListTableViewCell::batteryColor(c.electricity), c.color)
            << "host rule " << c.electricity.toStdString();
    }
}

// The fraction is the value over 5, held between 0 and 1: 4 gives 0.8, 7 would give 1.4 and
// becomes 1, and -2 becomes 0. A number followed by other text, as in "4星", counts as none.
TEST_F(RowsTest, StarsFillReviewValueOverFiveClampedAndNoneForNoNumber) {
    const struct {
        QString value;
        qreal fraction;
    } cases[] = {
        {"", 0}, {"0", 0}, {"4", 0.8}, {"2.5", 0.5}, {"5", 1}, {"7", 1}, {"-2", 0}, {"x", 0}, {"4星", 0},
    };
    for (const auto& c : cases) {
        auto* stars = byName<StarRatingView>("starView", carRow({{"reViewValue", c.value}}));
        EXPECT_DOUBLE_EQ(stars->fraction(), c.fraction) << c.value.toStdString();
    }
}

// The card type must be exactly "1"; " 1" is not trimmed into a match. With other card types the
// label still gets its text and is merely hidden, so a check of the text alone would not notice a
// state that shows. An unknown or empty state leaves a visible label with no text.
TEST_F(RowsTest, StateTextShowsForCardTypeOneOnly) {
    const struct {
        QString cardType, state, shown; // shown "" with visible: no text
        bool visible;
        QColor color;
    } cases[] = {
        {"1", "6", "离线", true, QColor(153, 153, 153)},
        {"1", "0", "空闲", true, QColor(30, 170, 55)},
        {"1", "2", "预约中", true, QColor(255, 127, 0)},
        {"1", "9", "", true, {}},
        {"1", "", "", true, {}},
        {"0", "6", "离线", false, {}},
        {"", "1", "租赁中", false, {}},
        {"2", "3", "故障", false, {}},
        {" 1", "3", "故障", false, {}},
    };
    for (const auto& c : cases) {
        const std::string what = ("card " + c.cardType + " state " + c.state).toStdString();
        KVRListTableViewCell* row = carRow({{"state", c.state}}, c.cardType);
        auto* state = row->findChild<QLabel*>("stateLabel");
        // isVisibleTo asks whether the label would show if the row did, so the answer does not
        // depend on the window being on screen.
        EXPECT_EQ(state->isVisibleTo(row), c.visible) << what;
        EXPECT_EQ(state->text(), c.shown) << what;
        // Cases with an empty colour have no text to colour, so the check is skipped for them.
        if (c.color.isValid())
            EXPECT_EQ(textColor(state), c.color) << what;
        EXPECT_EQ(row->cardType(), c.cardType);
    }
}

// A missing, empty or zero count all read "0个" in grey; the count 3 turns the label green.
TEST_F(RowsTest, StationShowsIdlePilesNameAndCars) {
    const QColor green(30, 170, 55), grey(232, 232, 232);
    const struct {
        QVariant idleNum; // invalid: the key is missing
        QString shown;
        QColor color;
    } cases[] = {
        {"", "0个", grey},
        {"0", "0个", grey},
        {"3", "3个", green},
        {QVariant(), "0个", grey},
    };
    for (const auto& c : cases) {
        QVariantMap keys{{"name", "鼓楼充电站"}, {"rentVehicleNum", "5"}, {"address", "北京西路2号"}};
        if (c.idleNum.isValid())
            keys.insert("idleNum", c.idleNum);
        // Fills the row with a green count first, so that a grey result must come from the new
        // record and not from a fresh label.
        stationRow({{"idleNum", "8"}});
        KVRStationTableViewCell* row = stationRow(keys);
        const std::string what = c.idleNum.toString().toStdString();
        EXPECT_EQ(row->socLable()->text(), c.shown) << what;
        EXPECT_EQ(textColor(row->socLable()), c.color) << what;
        // For the missing key, toString on the invalid variant gives an empty string, so the
        // colour rule is asked about "" there.
        EXPECT_EQ(KVRStationTableViewCell::idleColor(c.idleNum.toString()), c.color) << what;
        EXPECT_EQ(text(row, "titleLabel"), "鼓楼充电站");
        EXPECT_EQ(text(row, "detailLabel"), "可租车 5 辆");
        EXPECT_EQ(text(row, "addressLabel"), "北京西路2号");
    }
}

// Rows 0-9 full records, the rest sparse; far down, every row on screen is a
// reused one and must show only its own sparse record.
TEST_F(RowsTest, ReusedRowsKeepNothingOfTheirPreviousRecord) {
    // The sparse records carry their index as vin, which later tells which record a row holds, and
    // state "9", which has no text.
    for (int i = 0; i < 60; ++i)
        cars.cars.append(i < 10 ? car(fullCar) : car({{"vin", QString::number(i)}, {"state", "9"}}));
    cars.cardType = "1";
    table->setDataSource(&cars);
    table->reloadData();
    auto* first = static_cast<KVRListTableViewCell*>(table->cellForRow({0, 0}));
    // These two checks make sure the first rows really held full values; without them, the blanks
    // expected below would prove nothing about reuse.
    ASSERT_EQ(first->socLable()->text(), "86%");
    ASSERT_EQ(text(first, "stateLabel"), "离线");

    // An offset of 3200 puts row 40 at the top. With 500 points of height, rows 40 to 46 show, all
    // well past the ten full records.
    table->setContentOffset(QPoint(0, 40 * 80));
    // Holds only if the jump built no new rows: seven were on screen before it and seven are after
    // it.
    ASSERT_EQ(cars.created, table->visibleCells().size()) << "rows are reused";
    for (TableViewCell* cell : table->visibleCells()) {
        auto* row = static_cast<KVRListTableViewCell*>(cell);
        // Turns the row's position back into an index, so a row that shows the right blanks but
        // holds another place's record still fails.
        EXPECT_EQ(row->model()->vin(), QString::number(table->indexPathForRowAt(row->pos())->row));
        EXPECT_EQ(row->socLable()->text(), "0%");
        EXPECT_EQ(textColor(row->socLable()), QColor(232, 232, 232));
        EXPECT_EQ(text(row, "titleLabel"), "");
        EXPECT_EQ(text(row, "detailLabel"), "可续航 --km");
        EXPECT_EQ(text(row, "addressLabel"), "");
        EXPECT_EQ(text(row, "distanceLabel"), "");
        EXPECT_EQ(text(row, "stateLabel"), "");
        EXPECT_EQ(byName<StarRatingView>("starView", row)->fraction(), 0);
    }

    // A reused row of a host that gives no card type shows no state.
    cars.cardType = "0";
    // The source passes its card type to each row it fills, so a reload is needed before the
    // change shows.
    table->reloadData();
    for (TableViewCell* cell : table->visibleCells())
        EXPECT_FALSE(cell->findChild<QLabel*>("stateLabel")->isVisibleTo(cell));

    for (int i = 0; i < 60; ++i)
        stations.stations.append(i < 10 ? station(fullStation) : station({{"id", QString::number(i)}}));
    table->setDataSource(&stations);
    table->reloadData();
    table->setContentOffset(QPoint(0, 40 * 80));
    ASSERT_EQ(stations.created, table->visibleCells().size());
    for (TableViewCell* cell : table->visibleCells()) {
        auto* row = static_cast<KVRStationTableViewCell*>(cell);
        EXPECT_EQ(row->socLable()->text(), "0个");
        EXPECT_EQ(textColor(row->socLable()), QColor(232, 232, 232));
        EXPECT_EQ(text(row, "titleLabel"), "");
        // The missing count leaves its two surrounding spaces with nothing between them, unlike
        // the idle count, which falls back to 0.
        EXPECT_EQ(text(row, "detailLabel"), "可租车  辆");
        EXPECT_EQ(text(row, "addressLabel"), "");
        EXPECT_EQ(text(row, "distanceLabel"), "");
    }
}

TEST_F(RowsTest, LayoutOfThe80PointRows) {
    KVRListTableViewCell* row = carRow(fullCar, "1");
    ASSERT_EQ(row->geometry(), QRect(0, 0, 375, 80));
    // The order matters: the picture and the charge label must stay first, because the overlap
    // messages further down find names by an offset of two.
    const struct {
        const char* name;
        QRect frame; // in the row
        int fontPx;  // 0: no text
        QColor color;
    } carParts[] = {
        {"pictureView", {10, 10, 60, 60}, 0, {}},
        {"socLable", {10, 15, 60, 40}, 22, {30, 170, 55}},
        {"titleLabel", {78, 10, 150, 20}, 16, {51, 51, 51}},
        {"detailLabel", {78, 30, 150, 24}, 13, {153, 153, 153}},
        {"stateLabel", {315, 30, 50, 24}, 13, {153, 153, 153}},
        {"positionView", {78, 58, 12, 12}, 0, {}},
        {"addressLabel", {92, 54, 165, 20}, 13, {153, 153, 153}},
        {"distanceLabel", {305, 54, 60, 20}, 13, {153, 153, 153}},
        {"starView", {285, 10, 80, 20}, 0, {}},
    };
    QList<QRect> shown;
    for (const auto& p : carParts) {
        QWidget* w = byName(p.name, row);
        ASSERT_NE(w, nullptr) << p.name;
        // Mapped into the row because geometry() is relative to a part's own parent, which need
        // not be the row.
        const QRect frame(w->mapTo(row, QPoint(0, 0)), w->size());
        EXPECT_EQ(frame, p.frame) << p.name;
        if (p.fontPx) {
            EXPECT_EQ(w->font().pixelSize(), p.fontPx) << p.name;
            EXPECT_EQ(textColor(w), p.color) << p.name;
        }
        // The charge label lies over the picture by design, so these two are kept out of the
        // overlap check. The names are compared as std::string because comparing two char pointers
        // would compare addresses.
        if (p.name != std::string("socLable") && p.name != std::string("pictureView"))
            shown.append(frame);
    }
    // Compares each pair once. Since the first two parts were skipped, shown[i] belongs to
    // carParts[i + 2].
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].intersects(shown[j])) << carParts[i + 2].name << " / " << carParts[j + 2].name;
    EXPECT_TRUE(byName<QLabel>("distanceLabel", row)->alignment() & Qt::AlignRight);
    EXPECT_TRUE(byName<QLabel>("stateLabel", row)->alignment() & Qt::AlignRight);

    // A far car's distance grows to the left rather than losing digits.
    for (const QString& far : {QString("999999"), QString("123456789")}) {
        // 999999 metres shows as "1000.0km" and 123456789 as "123456.8km", while the long address
        // competes for the same line and has to give way.
        KVRListTableViewCell* farRow = carRow({{"distance", far}, {"address", "中山路18号中山路18号中山路18号"}});
        auto* distance = byName<QLabel>("distanceLabel", farRow);
        // QRect::right() is left + width - 1, so the normal frame ends at 305 + 60 - 1 = 364, and
        // the widened label must end there too.
        EXPECT_EQ(distance->geometry().right(), 364) << far.toStdString();
        EXPECT_GE(distance->width(), distance->fontMetrics().horizontalAdvance(distance->text()))
            << distance->text().toStdString();
        EXPECT_FALSE(distance->geometry().intersects(byName("addressLabel", farRow)->geometry()));
    }

    // The station row: the same frame with a wider name and no stars or state.
    KVRStationTableViewCell* pile = stationRow(fullStation);
    // This name ends at 78 + 220 = 298, past 285 where a car row's stars begin; it has the room
    // only because a station row has no stars.
    EXPECT_EQ(byName("titleLabel", pile)->geometry(), QRect(78, 10, 220, 20));
    EXPECT_EQ(byName("detailLabel", pile)->geometry(), QRect(78, 30, 150, 24));
    EXPECT_EQ(byName("distanceLabel", pile)->geometry(), QRect(305, 54, 60, 20));
    EXPECT_EQ(pile->findChild<StarRatingView*>(), nullptr);

    // The bottom line is half a point: at twice the scale, the last pixel row.
    for (QWidget* r : {static_cast<QWidget*>(row), static_cast<QWidget*>(pile)}) {
        // With a pixel ratio of 2 the 80-point row fills pixel rows 0 to 159. Half a point is then
        // exactly one pixel row: 159 must be grey and 158 still white.
        QImage image(r->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // Black is neither the row's white nor the line's grey, so a pixel the row failed to paint
        // cannot pass for either.
        image.fill(Qt::black);
        QPainter painter(&image);
        r->render(&painter);
        painter.end();
        EXPECT_EQ(image.pixelColor(200, 159), QColor(232, 232, 232));
        EXPECT_EQ(image.pixelColor(200, 158), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(2, 159), QColor(232, 232, 232)) << "full width";
    }
}

// Figures keep every digit (growing or shrinking); names and addresses that
// do not fit end in "…"; no label leaves its row or covers another.
TEST_F(RowsTest, LongTextsAreElidedAndFiguresKeepEveryDigit) {
    const QString longText = "南京市鼓楼区中山北路二百八十三号华东饭店东侧地下停车场B区";
    const struct {
        QVariantMap keys;
        bool isStation;
        const char* socShown;
        const char* detailShown;
    } cases[] = {
        {{{"numberPlate", "苏A·D3456彳亍很长的车牌说明"},
          {"address", longText},
          {"electricity", "100"},
          {"mileage", "1000000000"},
          {"distance", "999999999"},
          {"state", "6"}},
         false,
         "100%",
         "可续航 1000000000km"},
        {{{"electricity", "-2147483648"}}, false, "-2147483648%", "可续航 --km"},
        {{{"name", longText},
          {"address", longText},
          {"idleNum", "123456789"},
          {"rentVehicleNum", "1000000000"},
          {"distance", "123456789"}},
         true,
         "123456789个",
         "可租车 1000000000 辆"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.socShown);
        // The two row classes are cast to their common base so that the conditional has one type;
        // from here on the labels are found by name only.
        TableViewCell* row = c.isStation ? static_cast<TableViewCell*>(stationRow(c.keys))
                                         : static_cast<TableViewCell*>(carRow(c.keys, "1"));
        EXPECT_EQ(text(row, "socLable"), c.socShown);
        EXPECT_EQ(text(row, "detailLabel"), c.detailShown);
        QList<QRect> frames;
        for (QLabel* l : row->findChildren<QLabel*>()) {
            // A hidden or empty label covers nothing, so its frame may lie anywhere.
            if (!l->isVisibleTo(row) || l->text().isEmpty())
                continue;
            EXPECT_EQ(unfit(l), "") << l->objectName().toStdString();
            EXPECT_TRUE(insideParent(l)) << l->objectName().toStdString();
            if (l->objectName() != "socLable")
                frames.append(l->geometry());
        }
        for (qsizetype i = 0; i < frames.size(); ++i)
            for (qsizetype j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " / " << j;
        for (const char* name : {"titleLabel", "addressLabel"}) {
            auto* l = byName<QLabel>(name, row);
            // The two differ only when the label was shortened. Then the shown text must be the
            // start of the whole one plus a single "…", which chopped(1) removes before comparing.
            if (wholeText(l) != l->text()) {
                EXPECT_TRUE(l->text().endsWith(QChar(0x2026))) << name;
                EXPECT_TRUE(wholeText(l).startsWith(l->text().chopped(1))) << name;
            }
        }
        // Shortening must not lose the address: the label still gives it in full. A record without
        // an address compares as an empty string on both sides.
        EXPECT_EQ(wholeText(byName<QLabel>("addressLabel", row)), c.keys.value("address").toString());
    }
    EXPECT_TRUE(text(stationRow({{"name", longText}}), "titleLabel").endsWith(QChar(0x2026)));
    EXPECT_EQ(text(stationRow({{"name", "鼓楼充电站"}}), "titleLabel"), "鼓楼充电站") << "a short name as it is";
}

TEST_F(RowsTest, TapOnAnyPartOfARowSelectsIt) {
    // Two rows are used and the second is tapped, so a handler that reports row 0 regardless would
    // fail.
    cars.cars = {car(fullCar), car(fullCar)};
    cars.cardType = "1";
    table->setDataSource(&cars);
    table->reloadData();
    QSignalSpy selected(table, &TableView::didSelectRow);
    QWidget* row = table->cellForRow({0, 1});
    for (const char* part : {"starView", "socLable", "titleLabel", "distanceLabel", "stateLabel"}) {
        QWidget* w = byName(part, row);
        // The click goes to the row at the part's centre in row coordinates, so a part that
        // swallowed it would keep the row from being selected.
        ASSERT_TRUE(click(row, w->mapTo(row, w->rect().center()))) << part;
        ASSERT_EQ(selected.size(), 1) << part;
        // takeFirst also empties the spy, which lets the next part expect exactly one signal
        // again.
        EXPECT_EQ(selected.takeFirst()[0].value<IndexPath>(), (IndexPath{0, 1})) << part;
    }
}

} // namespace
