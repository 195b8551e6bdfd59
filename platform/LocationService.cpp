/*
 * Fans position fixes from one process-wide hub out to every started listener. start() attaches a
 * listener, and the first attach opens the source the settings name. Fixes from the timer, the
 * replay, the system or a test all pass through deliver(), which remembers the fix and emits it to
 * the running listeners. A failure is kept in m_failure, so a listener started later hears of it
 * too. When the last listener stops, the source is closed but the last fix stays.
 * useScriptedFixes() belongs before the first start, since the flag is read only when a source is
 * opened.
 */
#include "platform/LocationService.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QList>
#include <QNmeaPositionInfoSource>
#include <QPointer>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace kvr {

// The one source behind every LocationService. It runs while at least one
// listener is started and is dropped when the last one stops, so that the
// next start reads the settings again.
class LocationHub : public QObject {
public:
    static LocationHub* shared() {
        // Created on first use and never deleted, so a LocationService destroyed late in shutdown
        // can still detach.
        static auto* hub = new LocationHub;
        return hub;
    }

    void attach(LocationService* l) {
        if (!m_listeners.contains(l))
            m_listeners.append(l);
        if (!m_sourceReady)
            openSource();
        // The last known fix for this start comes on the next turn, never inside
        // start(), and only when the source has not delivered a newer one by then.
        QPointer<LocationService> p(l);
        // Tells this start from a later one. After start (1), stop and start (2), the queued call
        // holding 1 finds 2 and returns, so only the newest start gets a first fix.
        const quint64 seq = l->m_startSeq;
        QMetaObject::invokeMethod(
            this,
            [this, p, seq] {
                if (!p || !p->m_running || p->m_startSeq != seq || p->m_heardSinceStart)
                    return;
                // A known failure wins over any fix. A fixed place is stamped with the present
                // time, while a remembered fix keeps its old one.
                if (!m_failure.isEmpty())
                    Q_EMIT p->unavailable(m_failure);
                else if (m_fixed)
                    Q_EMIT p->fixed(fixedNow());
                else if (m_last)
                    Q_EMIT p->fixed(*m_last);
            },
            Qt::QueuedConnection);
    }

    void detach(LocationService* l) {
        // Also reached from the destructor, where the QObject part is still alive and the QPointer
        // still equals l.
        m_listeners.removeAll(l);
        if (m_listeners.isEmpty())
            closeSource();
    }

    void deliver(const LocationFix& fix) {
        m_last = fix;
        // A copy, because a slot may start, stop or delete listeners during the loop; the check
        // below passes over those gone or stopped meanwhile.
        const QList<QPointer<LocationService>> now(m_listeners.begin(), m_listeners.end());
        for (const auto& l : now)
            if (l && l->m_running) {
                l->m_heardSinceStart = true;
                Q_EMIT l->fixed(fix);
            }
    }

    void fail(const QString& reason) {
        m_failure = reason;
        const QList<QPointer<LocationService>> now(m_listeners.begin(), m_listeners.end());
        for (const auto& l : now)
            if (l && l->m_running)
                Q_EMIT l->unavailable(reason);
    }

    void rewind() {
        // With no source open the cast gives null as well, so nothing is opened for a hub without
        // listeners.
        if (!qobject_cast<QNmeaPositionInfoSource*>(m_source))
            return;
        // The fix before the rewind is no longer where the replay stands.
        m_last.reset();
        closeSource();
        openSource();
    }

    bool scripted = false;
    std::optional<LocationFix> m_last;

private:
    void openSource() {
        // Set even when opening fails below, so further listeners do not try again; the next try
        // follows once all have stopped.
        m_sourceReady = true;
        m_failure.clear();
        if (scripted)
            return;
        const QString fixedText = Settings::value(QString::fromLatin1(Settings::LocationFixed)).trimmed();
        const QString nmeaPath = Settings::value(QString::fromLatin1(Settings::LocationNmeaFile)).trimmed();
        if (!fixedText.isEmpty())
            openFixed(fixedText);
        else if (!nmeaPath.isEmpty())
            openNmea(nmeaPath);
        else
            openSystem();
    }

    void openFixed(const QString& text) {
        const QStringList parts = text.split(QLatin1Char(','));
        // Exactly two parts are needed: "32.06,118.78" is parsed, while "32.06" alone counts as a
        // failure.
        const auto coord = parts.size() == 2 ? parseGeoCoord(parts[0], parts[1]) : std::nullopt;
        if (!coord) {
            setFailure(QStringLiteral("location/fixed \"%1\" is not \"lat,lng\"").arg(text));
            return;
        }
        m_fixed = *coord;
        // Remembered but not delivered: the queued call in attach() emits it for the start, and
        // the timer follows a second later.
        m_last = fixedNow();
        m_timer = new Timer(this);
        connect(m_timer, &Timer::timeout, this, [this] { deliver(fixedNow()); });
        m_timer->start(1000);
    }

    LocationFix fixedNow() const { return {*m_fixed, std::nullopt, Clock::now()}; }

    void openNmea(const QString& path) {
        auto* file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            // The file has no parent yet. Once opened it belongs to the NMEA source and is freed
            // with it in closeSource().
            delete file;
            setFailure(QStringLiteral("location/nmeaFile \"%1\" cannot be read").arg(path));
            return;
        }
        auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
        file->setParent(nmea);
        nmea->setDevice(file);
        useSource(nmea);
    }

    void openSystem() {
        QGeoPositionInfoSource* s = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), this);
        if (!s) {
            setFailure(QStringLiteral("no geoclue2 location source"));
            return;
        }
        useSource(s);
    }

    void useSource(QGeoPositionInfoSource* s) {
        m_source = s;
        connect(s, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            if (!info.coordinate().isValid())
                return;
            LocationFix fix{{info.coordinate().latitude(), info.coordinate().longitude()},
                            std::nullopt,
                            info.timestamp().isValid() ? info.timestamp() : Clock::now()};
            // Without a direction the heading stays empty, since 0 would read as north.
            if (info.hasAttribute(QGeoPositionInfo::Direction))
                fix.heading = info.attribute(QGeoPositionInfo::Direction);
            deliver(fix);
        });
        connect(s, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
            // A timeout only means no fix yet; the others end the source.
            if (e == QGeoPositionInfoSource::UpdateTimeoutError || e == QGeoPositionInfoSource::NoError)
                return;
            qCWarning(lcApp) << "location source failed:" << e;
            fail(QStringLiteral("location source error %1").arg(int(e)));
        });
        // Comes after both connections, so nothing emitted while starting is lost.
        s->startUpdates();
    }

    void setFailure(const QString& reason) {
        qCWarning(lcApp).noquote() << reason << "- no location fixes";
        // Stored, not emitted: during a start the queued call in attach() reports it, after
        // start() has returned.
        m_failure = reason;
    }

    // m_last is left alone, so lastFix() and the next start still have a fix to give.
    void closeSource() {
        delete m_source;
        m_source = nullptr;
        delete m_timer;
        m_timer = nullptr;
        m_fixed.reset();
        m_sourceReady = false;
    }

    QList<QPointer<LocationService>> m_listeners;
    QGeoPositionInfoSource* m_source = nullptr;
    Timer* m_timer = nullptr;
    std::optional<GeoCoord> m_fixed; // location/fixed, while that is the source
    bool m_sourceReady = false;
    QString m_failure;
};

LocationService::LocationService(QObject* parent) : QObject(parent) {
    static const int registered = qRegisterMetaType<LocationFix>();
    Q_UNUSED(registered)
}

LocationService::~LocationService() {
    stop();
}

void LocationService::start() {
    if (m_running)
        return;
    // The state is set before attach(), because opening a source may already deliver and deliver()
    // skips listeners that are not running.
    m_running = true;
    m_heardSinceStart = false;
    ++m_startSeq;
    LocationHub::shared()->attach(this);
}

void LocationService::stop() {
    if (!m_running)
        return;
    m_running = false;
    LocationHub::shared()->detach(this);
}

std::optional<LocationFix> LocationService::lastFix() {
    return LocationHub::shared()->m_last;
}

void LocationService::replayFromStart() {
    LocationHub::shared()->rewind();
}

void LocationService::useScriptedFixes() {
    LocationHub::shared()->scripted = true;
}

void LocationService::injectFix(const LocationFix& fix) {
    LocationHub::shared()->deliver(fix);
}

void LocationService::injectFailure(const QString& reason) {
    LocationHub::shared()->fail(reason);
}

} // namespace kvr
