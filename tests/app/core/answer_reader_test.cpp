// The one-pass answer reader gives exactly what normalising a parsed document gives.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/AnswerReader.h"
#include "app/core/DataService.h"
#include "app/core/KVRUserModel.h"

using namespace kvr;

namespace {
// Gives the reference result: parse the whole document, then normalise it. The brackets turn any
// value into a list of one, so that bare texts and numbers can be parsed the same way as objects,
// and the first element is taken out again. An empty body has no element to take, which is why the
// test for empty bodies leaves it out of this comparison.
QVariant viaDocument(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
    return DataService::filterNilOrNULL(doc.array().first());
}
} // namespace

// The numbers are chosen for where two readers could part ways: a negative zero, trailing zeros,
// exponents, 12345678901234567890, which is too large for a signed 64-bit integer, and
// 9007199254740993, which a double cannot hold exactly. The bare values at the end compare equal
// because both paths give an invalid QVariant for them.
TEST(AnswerReaderTest, MatchesTheNormalisedDocument) {
    const QByteArray cases[] = {
        R"({"state":1,"msg":"成功","data":{"list":[{"id":7,"v":-0,"f":1.50,"e":1e3,"g":-2.5E-3}]}})",
        R"({"a":null,"b":true,"c":false,"d":[null,[],{}],"e":"\u6fb3\ud83d\ude00 \"q\" \\ \/ \n\t"})",
        R"({"big":12345678901234567890,"exact":9007199254740993,"small":123456789012345,"neg":-42})",
        R"({"z":1,"a":2,"m":{"y":[1,2,{"k":"v"}],"b":"x"},"a":3})",
        R"(  {"spaces" : [ 1 , 2 ] }  )",
        R"("bare text")",
        "42",
        "null",
        "[1,null,\"x\"]",
        "true",
        "0.1",
    };
    for (const QByteArray& c : cases) {
        QVariant got;
        ASSERT_TRUE(AnswerReader::read(c, &got)) << c.constData();
        EXPECT_EQ(got, viaDocument(c)) << c.constData();
    }
}

// Most inputs break the grammar in one place: a missing value, a trailing comma, a leading zero, a
// bad escape, text after the end, a raw tab or bytes that are not UTF-8. The last one, 600 nested
// lists, is well-formed and is refused for its depth.
TEST(AnswerReaderTest, RefusesWhatIsNotJson) {
    const QByteArray cases[] = {
        "{",
        "{\"a\":}",
        "{\"a\" 1}",
        "[1,]",
        "{\"a\":1,}",
        "tru",
        "01",
        "1.",
        "-",
        "\"unterminated",
        "\"bad \\x escape\"",
        "\"\\u12G4\"",
        "{} trailing",
        "<html></html>",
        "\"raw\ttab\"",
        "{\"bad utf-8\":\"\xff\xfe\"}",
        QByteArray(600, '[') + QByteArray(600, ']'),
    };
    for (const QByteArray& c : cases) {
        QVariant got;
        EXPECT_FALSE(AnswerReader::read(c, &got)) << c.left(40).constData();
    }
}

TEST(AnswerReaderTest, EmptyBodyAndBareValuesReadAsNothing) {
    // Only an object or a list is an answer, read or normalised.
    for (const QByteArray& c : {QByteArray(""), QByteArray("  \n"), QByteArray("null"), QByteArray("\"bare text\""),
                                QByteArray("42"), QByteArray("-1.5"), QByteArray("true")}) {
        // Starts with a value in place, so the test fails if read returns true and simply leaves
        // its output untouched.
        QVariant got = QStringLiteral("sentinel");
        ASSERT_TRUE(AnswerReader::read(c, &got)) << c.constData();
        EXPECT_FALSE(got.isValid()) << c.constData();
        if (!c.trimmed().isEmpty())
            EXPECT_FALSE(viaDocument(c).isValid()) << c.constData();
    }
}

namespace {

// The properties the list cases below touch, each compared by its stored value.
using Value = const QVariant& (KVRUserModel::*)() const;
// Comparing the stored QVariant rather than a text keeps an unset property apart from one set to
// empty text, and nested values are compared whole. A difference in a property that is not listed
// here goes unnoticed.
const std::pair<const char*, Value> kCompared[] = {
    {"nickName", &KVRUserModel::nickNameValue},
    {"cardType", &KVRUserModel::cardTypeValue},
    {"integral", &KVRUserModel::integralValue},
    {"areaLat", &KVRUserModel::areaLatValue},
    {"qq", &KVRUserModel::qqValue},
    {"address", &KVRUserModel::addressValue},
    {"sex", &KVRUserModel::sexValue},
    {"mobile", &KVRUserModel::mobileValue},
    {"hobby", &KVRUserModel::hobbyValue},
};

// The records the tree path gives: every element of data.list through dicToObject.
std::vector<KVRUserModel> viaTree(const QByteArray& json) {
    // A step that is not an object turns into an empty map, and a missing list into an empty one,
    // so an odd answer gives no records instead of an error.
    std::vector<KVRUserModel> records;
    const QVariantList list = viaDocument(json).toMap().value("data").toMap().value("list").toList();
    for (const QVariant& v : list)
        if (v.typeId() == QMetaType::QVariantMap)
            records.emplace_back(v.toMap());
    return records;
}

} // namespace

// Reads each answer twice, straight into records and by way of the parsed tree, and expects the
// same records in the same order. The rows in the last case differ in key order and value type, so
// a value carried over from the row before would show.
TEST(AnswerReaderTest, ListRecordsEqualTheRecordsOfTheNormalisedAnswer) {
    const QByteArray cases[] = {
        // texts, numbers, booleans, null, nested values, unknown keys, unicode escapes
        R"({"state":1,"msg":"ok","data":{"total":2,"list":[
            {"nickName":"\u5c0f\u6f9c\ud83d\ude00","integral":120,"areaLat":30.5e0,"qq":null,"sex":true,
             "mobile":"13800000000","unknown":{"deep":[1,2]},"hobby":false},
            {"nickName":"","integral":-7,"areaLat":1e21,"address":{"city":"杭州","codes":[1,null,"x"]},
             "cardType":12345678901234567890}]}})",
        // both spellings of one key, in either order, and a repeated key: the tree's winner
        R"({"state":1,"data":{"list":[{"CardType":"upper","cardType":"lower"},
                                      {"cardType":"lower","CardType":"upper"},
                                      {"Sex":"only upper"},
                                      {"mobile":"1","mobile":"2","":"empty key"}]}})",
        // elements that are not objects give no record, an empty object an empty one
        R"({"state":1,"data":{"list":[1,null,"x",[{"nickName":"inner"}],{},true,{"sex":"1"}]}})",
        R"({"state":1,"data":{"list":[]}})",
        // rows that reorder, drop and respell the previous row's keys, and
        // repeat its texts in the same property or another one
        R"({"state":1,"data":{"list":[{"sex":"1","mobile":"138","nickName":""},
                                      {"sex":"1","mobile":"138","nickName":"a","qq":"138"},
                                      {"mobile":"1","sex":"138","nickName":""},
                                      {"nickName":"a","Sex":"1","CardType":"1"},
                                      {"sex":1,"mobile":"","qq":"x","sex":"1"},
                                      {"sex":"1","mobile":null,"nickName":{"a":"1"}}]}})",
    };
    for (const QByteArray& c : cases) {
        QVariantMap head;
        std::vector<KVRUserModel> records;
        ASSERT_TRUE(AnswerReader::readList(c, &head, &records)) << c.constData();
        const std::vector<KVRUserModel> expected = viaTree(c);
        // The sizes must agree before the loop, which uses one index for both vectors.
        ASSERT_EQ(records.size(), expected.size()) << c.constData();
        for (size_t i = 0; i < records.size(); ++i)
            for (const auto& [name, value] : kCompared)
                EXPECT_EQ((records[i].*value)(), (expected[i].*value)()) << c.constData() << " #" << i << " " << name;
    }
}

// Of the eight elements only two are objects. The object inside the nested list does not count,
// because only direct elements of the list become records.
TEST(AnswerReaderTest, ListSkipsElementsThatAreNotObjects) {
    QVariantMap head;
    std::vector<KVRUserModel> records;
    ASSERT_TRUE(AnswerReader::readList(R"({"data":{"list":[1,{"sex":"a"},null,"x",[],[{}],{"sex":"b"},false]}})", &head,
                                       &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sex(), "a");
    EXPECT_EQ(records[1].sex(), "b");
}

TEST(AnswerReaderTest, BothSpellingsOfAKeyFillOnePropertyTheLowerCaseOneLast) {
    // What the normalised map gives: its keys sorted, so the lower-case
    // spelling comes last wherever it stands, and a repeated key keeps its
    // last value. Other spellings are other keys.
    const auto repeated = [](const char* key, int times) {
        // Builds one key many times with rising values: three times CardType gives "0", "1" and
        // "2". The last value is therefore one less than the count, "4999" for 5000 repeats.
        QByteArray row;
        for (int i = 0; i < times; ++i)
            row += QByteArray(row.isEmpty() ? "" : ",") + '"' + key + "\":\"" + QByteArray::number(i) + '"';
        return row;
    };
    // The lower-case spelling wins even when its value is null: null becomes an empty text, and
    // that replaces the "U". A number is stored as text, so 7 is expected as "7". The row with
    // three other spellings leaves the property unset. The long rows check that thousands of
    // repeats change nothing in this rule.
    const struct {
        QByteArray row;
        QVariant cardType;
    } cases[] = {
        {R"("CardType":"U")", "U"},
        {R"("cardType":"l")", "l"},
        {R"("CardType":"U","cardType":"l")", "l"},
        {R"("cardType":"l","CardType":"U")", "l"},
        {R"("CardType":"U1","CardType":"U2")", "U2"},
        {R"("cardType":"l1","CardType":"U1","cardType":"l2","CardType":"U2")", "l2"},
        {R"("cardType":null,"CardType":"U")", ""},
        {R"("cardType":7,"CardType":"U","nickName":"n")", "7"},
        {R"("cardType":["a"],"CardType":"U")", QVariantList{"a"}},
        {R"("CARDTYPE":"x","cardtype":"y","Cardtype":"z")", QVariant()},
        {R"("cardType":"l",)" + repeated("CardType", 5000), "l"},
        {repeated("CardType", 5000) + R"(,"cardType":"l")", "l"},
        {repeated("CardType", 5000), "4999"},
        {repeated("cardType", 3000) + "," + repeated("CardType", 3000), "2999"},
    };
    for (const auto& c : cases) {
        const QByteArray json = R"({"state":1,"data":{"list":[{)" + c.row + "}]}}";
        QVariantMap head;
        std::vector<KVRUserModel> records;
        ASSERT_TRUE(AnswerReader::readList(json, &head, &records)) << c.row.left(80).constData();
        ASSERT_EQ(records.size(), 1u);
        // The value is checked against the table and then against the tree path, so a mistake
        // shared by both readers would still be caught by the table.
        EXPECT_EQ(records[0].cardTypeValue(), c.cardType) << c.row.left(80).constData();
        EXPECT_EQ(records[0].cardTypeValue(), viaTree(json)[0].cardTypeValue()) << c.row.left(80).constData();
    }
}

// readList splits an answer in two: the objects in data.list become records, and the rest stays in
// the head. Only a list directly under an object called data is taken out. With data given twice,
// the second one counts, so three records come out and not four.
TEST(AnswerReaderTest, ListHeadIsTheNormalisedAnswerWithoutTheList) {
    const struct {
        QByteArray json;
        size_t records;
    } cases[] = {
        {R"({"state":1,"msg":"ok","data":{"total":3,"page":{"n":1},"list":[{},{}]},"extra":[true]})", 2},
        {R"({"state":0,"msg":"没有数据","data":null})", 0},
        {R"({"state":1,"data":{"list":"not a list"}})", 0},          // kept in the head as it is
        {R"({"state":1,"data":[{"list":[{}]}]})", 0},                // only data.list of an object
        {R"({"data":{"list":[{}]},"data":{"list":[{},{},{}]}})", 3}, // the last of repeated keys
        {R"({"data":{"list":[{}],"list":{"a":1}}})", 0},
        {R"([{"state":1}])", 0},
    };
    for (const auto& c : cases) {
        QVariantMap head;
        std::vector<KVRUserModel> records;
        ASSERT_TRUE(AnswerReader::readList(c.json, &head, &records)) << c.json.constData();
        EXPECT_EQ(records.size(), c.records) << c.json.constData();
        // The expected head is the normalised answer with the list removed when it really is one.
        // A text or an object under that key stays where it is. The data map is a copy, so it has
        // to be put back after the removal. An answer that is a list at the top gives an empty map
        // here, and so an empty head.
        QVariantMap expected = viaDocument(c.json).toMap();
        if (c.records > 0 || expected.value("data").toMap().value("list").typeId() == QMetaType::QVariantList) {
            QVariantMap data = expected.value("data").toMap();
            data.remove("list");
            expected.insert("data", data);
        }
        EXPECT_EQ(head, expected) << c.json.constData();
    }
}

TEST(AnswerReaderTest, ListRefusesWhatReadRefusesAndReadsNothingAsAnEmptyHead) {
    // Both outputs start filled, so the test can tell whether a refused answer touched them.
    std::vector<KVRUserModel> records(1);
    QVariantMap head{{"kept", "1"}};
    // The first input breaks off after a complete record, so records may reach the caller only
    // once the whole answer has been read. The last hides the deep nesting inside the list itself,
    // where the depth limit must hold too.
    for (const QByteArray& c : {QByteArray("{\"data\":{\"list\":[{}]"), QByteArray("{\"a\":\"\xff\"}"),
                                QByteArray(600, '[') + QByteArray(600, ']'),
                                "{\"data\":{\"list\":[" + QByteArray(600, '[') + QByteArray(600, ']') + "]}}"}) {
        EXPECT_FALSE(AnswerReader::readList(c, &head, &records)) << c.left(40).constData();
        EXPECT_EQ(records.size(), 1u) << "a refused answer leaves the records as they were";
        EXPECT_EQ(head.value("kept"), "1");
    }
    // Nothing to read is a success, unlike a refusal: the head and the records are emptied. The
    // first input still finds both filled from above, so it is the one that proves the clearing.
    for (const QByteArray& c : {QByteArray(""), QByteArray(" \n"), QByteArray("null"), QByteArray("42")}) {
        ASSERT_TRUE(AnswerReader::readList(c, &head, &records)) << c.constData();
        EXPECT_TRUE(head.isEmpty()) << c.constData();
        EXPECT_TRUE(records.empty()) << c.constData();
    }
}
