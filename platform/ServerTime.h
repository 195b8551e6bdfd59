#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace kvr {

// The server's time texts, "yyyy-MM-dd HH:mm:ss". Both sides read them as UTC wall-clock
// fields: only differences between two texts of one answer matter, so the machine's time
// zone and daylight saving play no part. Whole seconds.
namespace ServerTime {

// Nothing for anything but exactly that pattern with a valid date and time.
std::optional<QDateTime> parse(const QString& text);
// The fields of t as a server text (t's own fields: a UTC time gives UTC fields).
QString format(const QDateTime& t);
// The machine's local wall clock as a UTC time with the same fields: what a server in
// this time zone writes as "now".
QDateTime localWallClock(const QDateTime& t);

} // namespace ServerTime
} // namespace kvr
