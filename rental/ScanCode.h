#pragma once
#include <QString>
#include <QUrl>

namespace kvr {

// What the map's scanner makes of a text it read: a 17-unit text is a car's
// VIN, "station,pile" with a six-unit pile a pile, a text with "http" a web
// link (only an http(s) address with a host; any other such text a bad link),
// anything else nothing.
struct ScanCode {
    enum Kind { Other, Car, Pile, Link, BadLink };
    Kind kind = Other;
    QString stationId, pileId; // Pile
    QUrl url;                  // Link

    static ScanCode read(const QString& text);
};

} // namespace kvr
