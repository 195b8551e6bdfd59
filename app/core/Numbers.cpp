/*
 * Reads the number at the start of a text and helps decide what a screen shows for it.
 * leadingNumber() walks an index over the text to find where the number ends and converts just
 * that part; shownNumber() uses it to test for finiteness, and figureOrDashes() replaces blank
 * texts.
 */
#include "app/core/Numbers.h"

#include <cmath>
#include <limits>

namespace kvr {

namespace {
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

double leadingNumber(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    const qsizetype begin = i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    const QStringView rest = s.mid(i);
    if (rest.startsWith(QLatin1String("nan"), Qt::CaseInsensitive))
        return std::numeric_limits<double>::quiet_NaN();
    if (rest.startsWith(QLatin1String("inf"), Qt::CaseInsensitive) || rest.startsWith(QChar(0x221E)))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i - from;
    };
    // n counts the digits on both sides of the point, so ".5" and "5." are numbers, while "-" and
    // "." have none and read 0.
    qsizetype n = digits();
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        n += digits();
    }
    if (n == 0)
        return 0;
    // An exponent counts only with its digits.
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        // j looks ahead, and i moves only when a digit follows: "2e" stops before the e and reads
        // 2, "1e3" is taken whole.
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            i = j;
            digits();
        }
    }
    // The syntax is checked: an overflow reads as an infinity, an underflow as 0.
    return s.mid(begin, i - begin).toDouble();
}

QString shownNumber(const QVariant& value) {
    const QString text = value.toString();
    // The text itself is returned, unit and all; one without a number reads 0, which is finite,
    // and is kept.
    return std::isfinite(leadingNumber(text)) ? text : QString();
}

QString figureOrDashes(const QString& shown) {
    return shown.trimmed().isEmpty() ? QStringLiteral("--") : shown;
}

} // namespace kvr
