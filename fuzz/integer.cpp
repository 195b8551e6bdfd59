// Integers from the server: leading blanks, a sign and digits, clamped to the
// int range, checked against a reading of the same text by a pattern; a text
// whose leading number is not finite ("NaN", "1e999") reads 0.
#include "Fuzz.h"
#include "app/core/DataService.h"
#include "app/core/Numbers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace kvr;

namespace {
// The same reading by a pattern: sign and digits after leading blanks, the
// digits' value saturating at the int range.
int expected(const QString& s) {
    if (!std::isfinite(leadingNumber(s)))
        return 0;
    static const QRegularExpression re(QStringLiteral("^([+-]?)0*([0-9]*)"));
    const auto blank = std::find_if_not(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
    const QRegularExpressionMatch m = re.match(QStringView(s).mid(blank - s.begin()));
    const bool negative = m.captured(1) == QLatin1String("-");
    const QString digits = m.captured(2);
    if (digits.size() > 10)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    const qint64 n = digits.isEmpty() ? 0 : digits.toLongLong();
    return int(std::clamp<qint64>(negative ? -n : n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const int n = DataService::integerValue(text);
    FUZZ_CHECK(n == expected(text));
    FUZZ_CHECK(DataService::integerValue(QString::number(n)) == n);
    return 0;
}
