#pragma once
#include "app/core/AppDelegate.h"
#include "map/KVRCarModel.h"
#include "map/KVRStationModel.h"

#include <QList>
#include <QObject>
#include <optional>

namespace kvr {

class LocationService;
class Timer;

// What the map home shows, loaded as one chain: every trigger waits for a
// location fix, then the member record (10005, for the card type), then the
// pages of the car (40007) and station (40010) lists the triggers asked for,
// ten records a page. Fixes count only while the home listens (shows).
class FleetFeed : public QObject {
    Q_OBJECT
public:
    enum class List { Cars, Stations };
    Q_ENUM(List)
    // A fix that does not come within this time ends the triggers waiting for it.
    static constexpr int NoFixMs = 10000;

    explicit FleetFeed(QObject* parent = nullptr);

    // The first load: listens and asks for a fix.
    void begin();
    // The home shows again: after a first load both first pages reload;
    // before it, the wait for the first fix goes on.
    void appear();
    // The home is covered: fixes found meanwhile are not handled.
    void disappear();
    // A pull-down (the first page again) or a load-more (the next page).
    void reload(List list, bool nextPage);

    const QList<KVRCarModelPtr>& cars() const { return m_cars; }
    const QList<KVRStationModelPtr>& stations() const { return m_stations; }
    // The page a list shows up to.
    int page(List list) const { return paging(list).page; }
    QString cardType() const { return m_cardType; }
    // The fix the last load took.
    const std::optional<UserLocation>& userLoc() const { return m_userLoc; }
    GeoCoord position() const { return m_userLoc ? m_userLoc->coord : GeoCoord{}; }

Q_SIGNALS:
    // A fix was handled: the first one of the feed, or a later one a trigger waited for.
    void located(const kvr::LocationFix& fix, bool first);
    // The chain ended before loading a list (no fix, no member record):
    // every trigger waiting for it is over.
    void stopped();
    // A list's latest request was answered: its rows changed (or not), and it
    // has no page after the last one asked for. A failure changes nothing.
    void listAnswered(kvr::FleetFeed::List list, bool changed, bool noMoreData);

private:
    // A list's paging: the page last loaded, the page a trigger asked for
    // since and the page on its way.
    struct Paging {
        int page = 1;
        std::optional<int> wanted;
        std::optional<int> loading;
    };
    Paging& paging(List list) { return list == List::Cars ? m_carPaging : m_stationPaging; }
    const Paging& paging(List list) const { return list == List::Cars ? m_carPaging : m_stationPaging; }

    void startLocating();
    void locationFixed(const LocationFix& fix);
    void locationUnavailable();
    void loadMember();
    void loadCars(int page);
    void loadStations(int page);
    template <class Record>
    void pageAnswered(List list, QList<Record>& rows, int page, QList<Record> records);

    QList<KVRCarModelPtr> m_cars;
    QList<KVRStationModelPtr> m_stations;
    Paging m_carPaging, m_stationPaging;
    std::optional<UserLocation> m_userLoc;
    QString m_cardType;
    bool m_located = false;
    LocationService* m_locService = nullptr;
    bool m_listening = false;
    // A trigger waits for its fix; the no-fix timer runs meanwhile.
    bool m_waitingForFix = false;
    Timer* m_fixTimer = nullptr;
};

} // namespace kvr
