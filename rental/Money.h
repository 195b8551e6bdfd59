#pragma once
#include <QString>
#include <optional>

namespace kvr {

// Money is counted in whole cents (fen), so sums never drift; texts are
// yuan with two decimals and a '.' whatever the locale.
namespace Money {

// A top-up amount as the member types it: digits, optionally '.' and one or
// two more digits, above zero. Anything else (blank, sign, exponent, three
// decimals) is nothing.
std::optional<qint64> parseAmount(const QString& text);
// A decimal text from the server, read as a number and rounded to cents; a
// missing or unreadable text is 0.
qint64 fromServer(const QString& text);
// "%.2f" of the yuan: 12345 -> "123.45", -5 -> "-0.05".
QString text(qint64 cents);

} // namespace Money
} // namespace kvr
