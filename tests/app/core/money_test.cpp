// Money and the numbers screens show: read once, in cents, impossible values missing.
#include <gtest/gtest.h>

#include <optional>

#include "app/core/Money.h"
#include "app/core/Numbers.h"
#include "app/core/BaseModel.h"

using namespace kvr;

namespace {
// A record with a number the screens show and a text beside it.
class Row : public BaseModel {
public:
    // The filling runs in this body because virtual calls made here reach Row's own slotFor; from
    // a base class constructor they would not.
    explicit Row(const QVariantMap& dic) { dicToObject(dic); }

protected:
    QVariant* slotFor(const QString& key) override {
        // The table is built on the first call and then shared by all rows. It holds member
        // pointers, so find needs this to reach the field of one particular record.
        static const RecordFields<Row> fields{{"mileage", &Row::m_mileage}, {"address", &Row::m_address}};
        return fields.find(this, key);
    }
    KVR_NUMBER_PROPERTY(mileage, Mileage)
    KVR_PROPERTY(address, Address)
};
} // namespace

TEST(MoneyTest, ServerAmountsReadTheirLeadingNumberInCents) {
    const std::optional<qint64> missing;
    // Text with no leading number reads as 0, while NaN, infinity and amounts beyond a thousand
    // million yuan read as missing. The limit itself still counts: "-1e9" gives -100000000000
    // cents, but "1000000000.01", one cent over, gives nothing.
    const struct {
        QString text;
        std::optional<qint64> cents;
    } cases[] = {
        {"123.45", 12345},
        {"123.45元", 12345},
        {"  12.5 ", 1250},
        {"1e3", 100000},
        {"1.5E+2", 15000},
        {"25e-1元", 250},
        {"2e", 200}, // an exponent without digits is no exponent
        {"2e+x", 200},
        {".5", 50},
        {"-5", -500},
        {"+0.01", 1},
        {"x", 0},
        {"", 0},
        {"元12", 0},
        {"1e-999", 0}, // too small to tell from 0
        {"1000000000", 100000000000},
        {"-1e9", -100000000000},
        {"1000000000.01", missing},
        {"1e10", missing},
        {"-2e9", missing},
        {"99999999999.00", missing},
        {"1e999", missing},
        {"-1e999", missing},
        {QString(400, QLatin1Char('9')), missing},
        {"NaN", missing},
        {"nan元", missing},
        {"Infinity", missing},
        {"-inf", missing},
        {" +INF", missing},
        {QString(QChar(0x221E)), missing},
    };
    // Cutting the text to 40 characters keeps a failure of the 400-digit case readable.
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromServer(c.text), c.cents) << c.text.left(40).toStdString();
}

TEST(MoneyTest, ShownAmountsSayMissingForNothingAndForTheImpossible) {
    // "x" and "" both read as 0 cents, yet "x" shows "0.00 元" and "" shows the fallback "0 元", so
    // empty text has to be told apart before the amount is formatted.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"12.5", "12.50 元"}, {"123.45元", "123.45 元"}, {"x", "0.00 元"},  {"-0.05", "-0.05 元"},
        {"", "0 元"},         {"NaN", "0 元"},           {"1e999", "0 元"}, {"99999999999.00", "0 元"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::yuanText(c.text), c.shown) << c.text.toStdString();
    // The second argument replaces the "0 元" fallback for a missing amount.
    EXPECT_EQ(Money::yuanText(u"Infinity", QStringLiteral("--")), "--");
    EXPECT_EQ(Money::text(12345), "123.45");
    // The sign must survive a whole part of 0: -5 / 100 is 0 in integer division, which drops the
    // minus.
    EXPECT_EQ(Money::text(-5), "-0.05");
    EXPECT_EQ(Money::text(0), "0.00");
}

TEST(MoneyTest, TypedAmountsAreTheWholeTextOrNothing) {
    const std::optional<qint64> none;
    // Zero, signs, exponents and a third decimal are refused. The largest accepted case has nine
    // digits before the point, and "1000000000" with ten is refused.
    const struct {
        QString text;
        std::optional<qint64> cents;
    } cases[] = {
        {"61", 6100},     {"1.5", 150},   {"0.01", 1},     {"999999999.99", 99999999999},
        {"61\n", none}, // `$` alone matches before a final line break
        {"61\r\n", none}, {"\n61", none}, {"61 ", none},   {QStringLiteral("61") + QChar(0x2028), none},
        {"0", none},      {"0.00", none}, {"1.234", none}, {"1000000000", none},
        {"-1", none},     {"+1", none},   {"1e3", none},   {"1.", none},
        {".5", none},     {"", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::parseAmount(c.text), c.cents) << c.text.toStdString();
}

TEST(MoneyTest, NumbersThatAreNotFiniteReadAsMissingInRecords) {
    const struct {
        QString sent;
        QString shown;
    } cases[] = {
        {"350", "350"}, {"350.7", "350.7"}, {"12号", "12号"}, {"", ""},    {"x", "x"},
        {"NaN", ""},    {"-Infinity", ""},  {"1e999", ""},    {"inf", ""}, {QString(QChar(0x221E)), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownNumber(c.sent), c.shown) << c.sent.toStdString();
        // Both fields get the same text, so a difference between mileage() and address() comes
        // from the number property alone.
        const Row record(QVariantMap{{"Mileage", c.sent}, {"address", c.sent}});
        EXPECT_EQ(record.mileage(), c.shown) << c.sent.toStdString();
        EXPECT_EQ(record.address(), c.sent) << "a text that is no number is shown as sent";
        EXPECT_EQ(record.mileageValue(), c.sent) << "the value stays as sent";
    }
}
