/*
 * Converts between yuan texts and whole cents. Typed amounts are matched strictly and built from
 * integers, server amounts are read leniently through a double that is rounded once, and
 * yuanText() chains fromServer() and text().
 */
#include "app/core/Money.h"

#include "app/core/Numbers.h"

#include <QRegularExpression>
#include <cmath>

namespace kvr::Money {

std::optional<qint64> parseAmount(QStringView text) {
    // The whole text: `$` alone would also match before a final line break.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,9})(?:\\.([0-9]{1,2}))?")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString fraction = m.captured(2);
    // "12.5" captures "5", padded to "50", and gives 1250; "7" captures no fraction, which becomes
    // "00", and gives 700.
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    const qint64 cents = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

std::optional<qint64> fromServer(QStringView text) {
    const double yuan = leadingNumber(text);
    // Tested before rounding, as llround() has no defined result for a NaN or a value too large
    // for its type.
    if (!std::isfinite(yuan) || std::fabs(yuan) > double(MaxYuan))
        return std::nullopt;
    return qint64(std::llround(yuan * 100));
}

QString text(qint64 cents) {
    // The sign is printed apart because -5 / 100 is 0 and would lose it: -5 becomes "-", 0 and
    // "05".
    const qint64 whole = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString yuanText(QStringView text, const QString& missing) {
    // fromServer() reads an empty text as 0, so it is sorted out first to show `missing` and not
    // "0.00 元".
    const std::optional<qint64> cents = text.isEmpty() ? std::nullopt : fromServer(text);
    return cents ? Money::text(*cents) + QStringLiteral(" 元") : missing;
}

} // namespace kvr::Money
