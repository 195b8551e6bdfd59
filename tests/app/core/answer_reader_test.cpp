// The one-pass answer reader gives exactly what normalising a parsed document gives.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/AnswerReader.h"
#include "app/core/DataService.h"

using namespace kvr;

namespace {
QVariant viaDocument(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
    return DataService::filterNilOrNULL(doc.array().first());
}
}  // namespace

TEST(AnswerReaderTest, MatchesTheNormalisedDocument) {
    const QByteArray cases[] = {
        R"({"state":1,"msg":"成功","data":{"list":[{"id":7,"v":-0,"f":1.50,"e":1e3,"g":-2.5E-3}]}})",
        R"({"a":null,"b":true,"c":false,"d":[null,[],{}],"e":"\u6fb3\ud83d\ude00 \"q\" \\ \/ \n\t"})",
        R"({"big":12345678901234567890,"exact":9007199254740993,"small":123456789012345,"neg":-42})",
        R"({"z":1,"a":2,"m":{"y":[1,2,{"k":"v"}],"b":"x"},"a":3})",
        R"(  {"spaces" : [ 1 , 2 ] }  )",
        R"("bare text")", "42", "null", "[1,null,\"x\"]", "true", "0.1",
    };
    for (const QByteArray& c : cases) {
        QVariant got;
        ASSERT_TRUE(AnswerReader::read(c, &got)) << c.constData();
        EXPECT_EQ(got, viaDocument(c)) << c.constData();
    }
}

TEST(AnswerReaderTest, RefusesWhatIsNotJson) {
    const QByteArray cases[] = {
        "{", "{\"a\":}", "{\"a\" 1}", "[1,]", "{\"a\":1,}", "tru", "01", "1.", "-", "\"unterminated",
        "\"bad \\x escape\"", "\"\\u12G4\"", "{} trailing", "<html></html>", "\"raw\ttab\"",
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
        QVariant got = QStringLiteral("sentinel");
        ASSERT_TRUE(AnswerReader::read(c, &got)) << c.constData();
        EXPECT_FALSE(got.isValid()) << c.constData();
        if (!c.trimmed().isEmpty())
            EXPECT_FALSE(viaDocument(c).isValid()) << c.constData();
    }
}
