#include "rental/Money.h"

#include <QRegularExpression>
#include <cmath>

namespace kvr::Money {

namespace {
// Nine digits of yuan keep every sum well inside 64 bits.
constexpr int kMaxYuanDigits = 9;
} // namespace

std::optional<qint64> parseAmount(const QString& text) {
    // Anchored to the whole text: '$' alone also matches before a final newline.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,%1})(?:\\.([0-9]{1,2}))?").arg(kMaxYuanDigits)));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString fraction = m.captured(2);
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    const qint64 cents = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

qint64 fromServer(const QString& text) {
    bool ok = false;
    const double yuan = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(yuan) || std::fabs(yuan) > 1e15)
        return 0;
    return qint64(std::llround(yuan * 100));
}

QString text(qint64 cents) {
    const qint64 whole = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

} // namespace kvr::Money
