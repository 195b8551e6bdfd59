#pragma once
#include <QDateTime>
#include <QObject>
#include <optional>

#include "platform/Geo.h"

namespace kvr {

// One location fix: where the member is and, when known, which way they head
// (degrees clockwise from north).
struct LocationFix {
    GeoCoord coord;
    std::optional<double> heading;
    QDateTime time;
};

// The member's position. Every instance is a listener on one shared source,
// chosen by the settings: `location/fixed` ("lat,lng", delivered at each start
// and then every second on the Clock), else `location/nmeaFile` (replayed in
// its own timing, heading from the course), else the system's geoclue2 source.
// A started instance receives the last known fix at once (on the next event
// loop turn) and then every new fix until it is stopped.
class LocationService : public QObject {
    Q_OBJECT
public:
    explicit LocationService(QObject* parent = nullptr);
    ~LocationService() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // The last fix any source delivered in this run.
    static std::optional<LocationFix> lastFix();
    // A replayed NMEA file starts again from its first sentence (a walk shown
    // from its beginning); other sources are left alone.
    static void replayFromStart();

    // Tests: no system source and no settings; fixes come only from
    // injectFix, which delivers through the same path as a real source.
    static void useScriptedFixes();
    static void injectFix(const LocationFix& fix);
    static void injectFailure(const QString& reason);

Q_SIGNALS:
    void fixed(const kvr::LocationFix& fix);
    // No fix can come: the source is unusable (a bad setting, no service) or
    // reported an error. Emitted on start too while that is the case.
    void unavailable(const QString& reason);

private:
    friend class LocationHub;
    bool m_running = false;
    bool m_heardSinceStart = false;
    quint64 m_startSeq = 0;
};

} // namespace kvr

Q_DECLARE_METATYPE(kvr::LocationFix)
