#pragma once
#include <QString>
#include <QVariant>

namespace kvr {

// Every amount of money from the server is read here (integers go through
// DataService::integerValue): its leading decimal number (blanks, an optional
// sign, digits, an optional fraction), 0 when there is none. "12.5元" reads
// 12.5, "x" 0.
double decimalValue(const QVariant& v);

// An amount of yuan as the rental screens show it: "0 元" when the server sent
// none (empty or missing), else its leading number with two decimals.
QString yuanText(const QVariant& money);

} // namespace kvr
