#pragma once
#include <QString>
#include <QStringView>
#include <QVariant>

namespace kvr {

// The leading decimal number of a server text: after blanks, an optional sign,
// digits with an optional fraction and an optional exponent ("12.5元" 12.5,
// "1e3" 1000, "2e" 2); 0 when there is none ("x", ""). A number no double
// holds, or a word for one ("NaN", "Infinity", "inf", "∞"), reads as a NaN or
// an infinity, so a caller tells it with std::isfinite.
double leadingNumber(QStringView text);

// What the screens show of a value they show as a number: its text, or the
// empty text, as if the key were missing, when it reads as a number that is
// not finite.
QString shownNumber(const QVariant& value);

// The figure a screen puts before its unit ("%1号", "可续航 %1km"): "--" for a
// value that is missing or reads as missing, so a unit never stands alone.
QString figureOrDashes(const QString& shown);

} // namespace kvr
