#include <gtest/gtest.h>

#include "rental/Money.h"

namespace kvr {
namespace {

// Found by the amount fuzz target: a final newline slipped past the pattern's end.
TEST(TopUpAmount, OnlyTheWholeTextIsAnAmount) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"61", 6100},           {"0.5", 50},          {"12.34", 1234},      {"999999999.99", 99999999999},
        {"61\n", std::nullopt}, {"61\n\n", std::nullopt}, {"\n61", std::nullopt}, {"6.1\n", std::nullopt},
        {"0", std::nullopt},    {"1.234", std::nullopt}, {"1e3", std::nullopt}, {"-5", std::nullopt},
        {"1000000000", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, cents] : cases)
        EXPECT_EQ(Money::parseAmount(QString::fromUtf8(text)), cents) << text;
}

} // namespace
} // namespace kvr
