#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace kvr {

// Money is counted in whole cents (fen), so sums never drift; texts are
// yuan with two decimals and a '.' whatever the locale. Every amount of money
// from the server and every amount the member types is read here.
namespace Money {

// No amount the service handles comes near this; beyond it a server amount
// is taken for a fault, and the member's top-up cannot reach it.
constexpr qint64 MaxYuan = 1'000'000'000;

// A top-up amount as the member types it: the whole text is digits (at most
// nine), optionally '.' and one or two more digits, above zero. Anything else
// (blank, sign, exponent, three decimals, a line break after it) is nothing.
std::optional<qint64> parseAmount(QStringView text);

// An amount from the server: its leading decimal number (after blanks, an
// optional sign, digits with an optional fraction, an optional exponent),
// rounded to cents; text without one reads 0 ("123.45元" 12345, "1e3"
// 100000, "x" and "" 0). A number that is not finite ("NaN", "Infinity",
// "1e999") or beyond MaxYuan either way is missing.
std::optional<qint64> fromServer(QStringView text);

// "%.2f" of the yuan: 12345 -> "123.45", -5 -> "-0.05".
QString text(qint64 cents);

// A server amount as the rental screens show it: "<yuan> 元", or `missing`
// when the server sent none (the empty text) or the amount is missing.
QString yuanText(QStringView text, const QString& missing = QStringLiteral("0 元"));

} // namespace Money
} // namespace kvr
