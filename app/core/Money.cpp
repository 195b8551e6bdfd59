#include "app/core/Money.h"

#include <cmath>

namespace kvr {

double decimalValue(const QVariant& v) {
    const QString s = v.toString();
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    const qsizetype begin = i;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            ++i;
        return i - from;
    };
    qsizetype n = digits();
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        n += digits();
    }
    if (n == 0)
        return 0;
    const double d = QStringView(s).mid(begin, i - begin).toDouble();
    return std::isfinite(d) ? d : 0;
}

QString yuanText(const QVariant& money) {
    if (money.toString().isEmpty())
        return QStringLiteral("0 元");
    return QString::number(decimalValue(money), 'f', 2) + QStringLiteral(" 元");
}

} // namespace kvr
