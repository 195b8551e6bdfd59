// Integers from the server: leading blanks, a sign and digits, clamped to the
// int range, checked against a plain reading of the same text.
#include "Fuzz.h"
#include "app/core/DataService.h"

#include <limits>

using namespace kvr;

namespace {
int expected(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    while (i < s.size() && s[i] == QLatin1Char('0'))
        ++i;
    qsizetype end = i;
    while (end < s.size() && s[end] >= QLatin1Char('0') && s[end] <= QLatin1Char('9'))
        ++end;
    const QString digits = s.mid(i, end - i);
    if (digits.size() > 10)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    const qint64 n = (negative ? -1 : 1) * (digits.isEmpty() ? 0 : digits.toLongLong());
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const int n = DataService::integerValue(text);
    FUZZ_CHECK(n == expected(text));
    FUZZ_CHECK(DataService::integerValue(QString::number(n)) == n);
    return 0;
}
