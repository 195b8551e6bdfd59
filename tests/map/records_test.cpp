// Car and station records, the car state table and the list readers.
#include <gtest/gtest.h>

#include "app/core/AnswerReader.h"
#include "app/core/DataService.h"
#include "app/core/KVRUserModel.h"
#include "map/FleetLists.h"

#include <QJsonDocument>

using namespace kvr;

namespace {

// Wraps `list` in the envelope the readers expect: state, msg, and a data object holding the list.
// The parameter is a QVariant rather than a QVariantList so that a test can put an object or a
// text where the list belongs.
QVariantMap answerWith(const QVariant& list) {
    return {{"state", "1"}, {"msg", ""}, {"data", QVariantMap{{"list", list}}}};
}

// Sets two keys only: the vin to recognise a car by and the state the card-type filter looks at.
QVariantMap car(const QString& vin, const QString& state) {
    return {{"vin", vin}, {"state", state}};
}

// Keeps the order of the records, so comparing two of these lists checks both which cars were kept
// and in what order.
QStringList vins(const QList<KVRCarModelPtr>& cars) {
    QStringList out;
    for (const auto& c : cars)
        out << c->vin();
    return out;
}

// Five cars, two of them (B and D) in state 6. A filtered read leaves A, C and E. E has state 9,
// which the state table does not hold, and must stay: the filter drops state 6, not states it
// fails to recognise.
TEST(CarListTest, OfflineCarsAreDroppedForCardTypesZeroEmptyAndMissing) {
    const QVariantMap answer =
        answerWith(QVariantList{car("A", "0"), car("B", "6"), car("C", "3"), car("D", "6"), car("E", "9")});
    // A member record without the cardType key. The "missing" row passes on whatever its getter
    // returns, so it follows the real path from an incomplete user record to the list filter.
    const KVRUserModel withoutCardType(QVariantMap{{"nickName", "新会员"}});
    // The last row guards exact comparison: " 0" with a leading blank is not "0", so all five cars
    // stay. Trimming the card type would break it.
    const struct {
        const char* what;
        QString cardType;
        QStringList kept;
    } cases[] = {
        {"\"0\"", "0", {"A", "C", "E"}},
        {"empty", "", {"A", "C", "E"}},
        {"missing", withoutCardType.cardType(), {"A", "C", "E"}},
        {"\"1\" (staff)", "1", {"A", "B", "C", "D", "E"}},
        {"\"2\"", "2", {"A", "B", "C", "D", "E"}},
        {"\" 0\"", " 0", {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vins(readCarList(answer, c.cardType)), c.kept) << c.what;
        // A kept count of 3 stands for "filtered" here, as the rows keep either 3 or 5 cars. If
        // cars are added above, this number has to change with them.
        EXPECT_EQ(seesIdleCarsOnly(c.cardType), c.kept.size() == 3) << c.what;
    }
}

// Wrong shapes must give an empty result instead of a failure, at each level: the element, the
// list, the data object and the whole answer. In the first row the car N sits in a list inside the
// list and must not surface, so elements are skipped and not flattened.
TEST(CarListTest, ListsThatAreNotListsHoldNoRecords) {
    // Built by hand because answerWith() puts a data object in every answer, and here data itself
    // is a text.
    const QVariantMap dataNotObject{{"state", "1"}, {"data", "text"}};
    const struct {
        const char* what;
        QVariantMap answer;
        QStringList vins;
    } cases[] = {
        {"non-object elements skipped",
         answerWith(QVariantList{"x", car("A", "0"), QVariantList{car("N", "0")}, "", car("B", "1")}),
         {"A", "B"}},
        {"list is an object", answerWith(QVariantMap{{"0", car("A", "0")}}), {}},
        {"list is a text", answerWith("[]"), {}},
        {"no list", {{"state", "1"}, {"data", QVariantMap{}}}, {}},
        {"data not an object", dataNotObject, {}},
        {"empty answer", {}, {}},
        {"empty list", answerWith(QVariantList{}), {}},
    };
    for (const auto& c : cases) {
        // Card type "1" keeps cars of every state, so a record missing from the result can only be
        // due to the shape of the answer.
        EXPECT_EQ(vins(readCarList(c.answer, "1")), c.vins) << c.what;
        // The station reader gets the same car elements, which have no station id or name.
        // Comparing counts is enough to show that it skips the same non-objects.
        EXPECT_EQ(readStationList(c.answer).size(), c.vins.size()) << c.what;
    }
}

// The whole-fleet search reads its body straight into records: the cars it
// keeps, and each car's fields, are the tree reader's.
TEST(CarListTest, RecordsReadFromTheBodyAreTheTreeReadersCars) {
    // Each element tries one difference between the two readers: a number for distance, a null, a
    // text, a nested list and a bare number among the cars, a key in the wrong case, a nested
    // object to step over, and an empty object. D gives its state twice, 3 and then 6. Which one
    // counts decides whether card type "0" drops D, so both readers have to settle duplicates
    // alike.
    const QByteArray list = R"([{"vin":"A","state":"0","numberPlate":"苏A·1","distance":12.5},
        {"vin":"B","state":"6","electricity":null},"x",[{"vin":"N","state":"0"}],7,
        {"vin":"C","state":"6","Vin":"c","extra":{"deep":[1]}},{"vin":"D","state":"3","state":"6"},
        {"Vin":"E","state":"2"},{}])";
    // After the full list come the shapes without usable records: a list that is an object, data
    // that is a text, an empty list, an array at the top, and no bytes at all.
    const QByteArray bodies[] = {
        R"({"state":1,"msg":"ok","data":{"list":)" + list + "}}",
        R"({"state":1,"data":{"list":{"0":{"vin":"A"}}}})",
        R"({"state":1,"data":"text"})",
        R"({"state":1,"data":{"list":[]}})",
        "[]",
        "",
    };
    for (const QByteArray& body : bodies) {
        // The expected side. An array or an empty body has no top-level object, so object()
        // returns an empty one and the tree reader starts from an empty map. Nulls such as B's
        // electricity pass through filterNilOrNULL() first, and the direct reader has to match
        // what comes out.
        const QVariantMap tree = DataService::filterNilOrNULL(QJsonDocument::fromJson(body).object()).toMap();
        // "0" and "" run the filter and "1" does not, so the fields of cars in state 6 are
        // compared in the last round only.
        for (const QString cardType : {"0", "", "1"}) {
            QVariantMap head;
            std::vector<KVRCarModel> records;
            // Must succeed even for "[]" and the empty body: finding no records is not a failure
            // of the read.
            ASSERT_TRUE(AnswerReader::readList(body, &head, &records)) << body.constData();
            // The vector is given away here, which is why it is declared inside the loop and
            // filled again for each card type.
            const QList<KVRCarModelPtr> read = readCarList(std::move(records), cardType);
            const QList<KVRCarModelPtr> expected = readCarList(tree, cardType);
            // Has to be an ASSERT: the loop below runs to the size of `read` and indexes
            // `expected` with the same number.
            ASSERT_EQ(vins(read), vins(expected)) << body.constData() << " card type " << cardType.toStdString();
            for (qsizetype i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i]->state(), expected[i]->state());
                EXPECT_EQ(read[i]->numberPlate(), expected[i]->numberPlate());
                EXPECT_EQ(read[i]->distance(), expected[i]->distance());
                EXPECT_EQ(read[i]->electricityValue(), expected[i]->electricityValue());
            }
        }
    }
}

// Each key gets its own name plus "!" as its value, for example "vin!" for vin. With no two values
// alike, a getter wired to the wrong key fails and the message names the key.
TEST(CarRecordTest, EveryServerKeyFillsItsPropertyAndOthersAreIgnored) {
    // The 21 server keys of a car, each with the getter that must show it.
    const std::pair<const char*, QString (KVRCarModel::*)() const> keys[] = {
        {"areaId", &KVRCarModel::areaId},
        {"cardNum", &KVRCarModel::cardNum},
        {"electricity", &KVRCarModel::electricity},
        {"gprsId", &KVRCarModel::gprsId},
        {"img", &KVRCarModel::img},
        {"mileage", &KVRCarModel::mileage},
        {"numberPlate", &KVRCarModel::numberPlate},
        {"numberPlateColor", &KVRCarModel::numberPlateColor},
        {"pileId", &KVRCarModel::pileId},
        {"registerDate", &KVRCarModel::registerDate},
        {"remark", &KVRCarModel::remark},
        {"terminalCode", &KVRCarModel::terminalCode},
        {"vehicleGroupId", &KVRCarModel::vehicleGroupId},
        {"vehicleModelsId", &KVRCarModel::vehicleModelsId},
        {"vin", &KVRCarModel::vin},
        {"baiduLat", &KVRCarModel::baiduLat},
        {"baiduLng", &KVRCarModel::baiduLng},
        {"address", &KVRCarModel::address},
        {"distance", &KVRCarModel::distance},
        {"reViewValue", &KVRCarModel::reViewValue},
        {"state", &KVRCarModel::state},
    };
    QVariantMap element;
    for (const auto& [key, getter] : keys)
        element.insert(key, QString(key) + "!");
    // The inner vin must not replace the outer one, and id is no car key. Both are added to the
    // same element, so either leaking into a property would show in the loop below.
    element.insert("nested", QVariantMap{{"vin", "inner"}});
    element.insert("id", "7");
    const KVRCarModel c(element);
    for (const auto& [key, getter] : keys)
        EXPECT_EQ((c.*getter)(), QString(key) + "!") << key;
    // A missing key gives an invalid QVariant, which lets callers tell "not sent" from an empty
    // text.
    EXPECT_FALSE(KVRCarModel(QVariantMap{}).electricityValue().isValid());
}

TEST(StationRecordTest, IdAndNameLandInTheirOwnPropertiesOnly) {
    // The expected id and name are QVariants, so that QVariant() can stand for a key the server
    // left out.
    const struct {
        const char* what;
        QVariantMap element;
        QVariant id, name;
    } cases[] = {
        {"both", {{"id", "S1"}, {"name", "一号站"}, {"idleNum", "3"}}, "S1", "一号站"},
        {"without id", {{"name", "二号站"}}, QVariant(), "二号站"},
        {"without name", {{"id", "S3"}}, "S3", QVariant()},
        {"neither", {{"address", "路口"}}, QVariant(), QVariant()},
    };
    for (const auto& c : cases) {
        const auto stations = readStationList(answerWith(QVariantList{c.element}));
        // Holds for the "neither" row too: a station without id and name is still a record. The
        // check also protects the access to the first element.
        ASSERT_EQ(stations.size(), 1) << c.what;
        const KVRStationModel& s = *stations[0];
        EXPECT_EQ(s.I_DValue(), c.id) << c.what;
        EXPECT_EQ(s.nameStrValue(), c.name) << c.what;
    }
    // id and name fill nothing else.
    const KVRStationModel probe(QVariantMap{{"id", "ID"}, {"name", "NAME"}});
    for (const QVariant& v : {probe.addressValue(), probe.areaIdValue(), probe.idleNumValue(), probe.remarkValue()})
        EXPECT_FALSE(v.isValid());

    KVRStationModel full(QVariantMap{{"idleNum", "0"},
                                     {"rentVehicleNum", "2"},
                                     {"lat", "32.07"},
                                     {"lng", "118.78"},
                                     {"distance", "850"},
                                     {"useNum", "1"}});
    // "0" has to come back as the text "0"; a count of zero is a value and not a missing one.
    EXPECT_EQ(full.idleNum(), "0");
    EXPECT_EQ(full.rentVehicleNum(), "2");
    EXPECT_EQ(full.lat(), "32.07");
    EXPECT_EQ(full.useNum(), "1");
}

// Ties each state code to its text, colour and two picture names in one row, so changing one of
// them in the state table means changing it here.
TEST(CarStateTest, OneTableForTextsColoursAndMarks) {
    const struct {
        QString code;
        QString text;
        QColor color;
        QString mark, largeMark;
    } table[] = {
        {"0", "空闲", QColor(30, 170, 55), "map_car", "map_car1"},
        {"1", "租赁中", QColor(0, 0, 255), "map_car_l", "map_car1_l"},
        {"2", "预约中", QColor(255, 127, 0), "map_car_c", "map_car1_c"},
        {"3", "故障", QColor(255, 0, 0), "map_car_h", "map_car1_h"},
        {"4", "亏电", QColor(255, 0, 255), "map_car_yh", "map_car1_yh"},
        {"5", "运维", QColor(127, 0, 127), "map_car_zi", "map_car1_zi"},
        {"6", "离线", QColor(153, 153, 153), "map_car_hui", "map_car1_hui"},
    };
    for (const auto& row : table) {
        const KVRCarState* s = KVRCarState::find(row.code);
        // find() returns nullptr for an unknown code, so the test stops here before the pointer is
        // used.
        ASSERT_NE(s, nullptr) << row.code.toStdString();
        EXPECT_EQ(s->text, row.text);
        EXPECT_EQ(s->color, row.color);
        EXPECT_EQ(s->markImage, row.mark);
        EXPECT_EQ(s->largeMarkImage, row.largeMark);
    }
    // Together with the seven rows above, this proves there are no further states. A new state
    // needs a new row and a new count.
    EXPECT_EQ(KVRCarState::all().size(), 7);
    // Codes are matched as exact text: "00" is not taken for 0, nor " 1" for 1.
    for (const QString& outside : {"9", "", "00", "-1", " 1"})
        EXPECT_EQ(KVRCarState::find(outside), nullptr) << outside.toStdString();
    // A car in an unknown state is still a car.
    const auto cars = readCarList(answerWith(QVariantList{car("X", "9")}), "");
    // The empty card type switches the filter on, yet the car stays because its state is not 6. It
    // also keeps its raw code "9", though find("9") has no entry to show for it.
    ASSERT_EQ(cars.size(), 1);
    EXPECT_EQ(cars[0]->state(), "9");
}

} // namespace
