#include "map/FleetFeed.h"

#include "app/core/DataService.h"
#include "map/FleetLists.h"
#include "map/MapCommands.h"
#include "member/MemberCommands.h"
#include "platform/Clock.h"
#include "platform/LocationService.h"

namespace kvr {

FleetFeed::FleetFeed(QObject* parent) : QObject(parent) {
    m_locService = new LocationService(this);
    connect(m_locService, &LocationService::fixed, this, [this](const LocationFix& fix) { locationFixed(fix); });
    connect(m_locService, &LocationService::unavailable, this, [this] { locationUnavailable(); });
    m_fixTimer = new Timer(this);
    connect(m_fixTimer, &Timer::timeout, this, [this] { locationUnavailable(); });
}

void FleetFeed::begin() {
    m_listening = true;
    startLocating();
}

void FleetFeed::appear() {
    m_listening = true;
    if (m_located) {
        m_carPaging.wanted = 1;
        m_stationPaging.wanted = 1;
        startLocating();
    } else if (m_waitingForFix) {
        m_fixTimer->start(NoFixMs, false);
    }
}

void FleetFeed::disappear() {
    // The service keeps running; what it finds meanwhile is not handled.
    m_listening = false;
    m_fixTimer->stop();
}

// Each trigger names the page its list wants; the next fix loads it.
void FleetFeed::reload(List list, bool nextPage) {
    Paging& p = paging(list);
    p.wanted = nextPage ? p.page + 1 : 1;
    startLocating();
}

void FleetFeed::startLocating() {
    // Restarting hands the last known fix over on the next turn, so every
    // trigger leads to one reload even when the member stands still.
    m_locService->stop();
    m_locService->start();
    m_waitingForFix = true;
    m_fixTimer->start(NoFixMs, false);
}

void FleetFeed::locationFixed(const LocationFix& fix) {
    if (!m_listening)
        return;
    AppDelegate::shared()->bmkUserLocation = fix;
    m_userLoc = fix;
    const bool first = !m_located;
    m_located = true;
    m_locService->stop();
    m_waitingForFix = false;
    m_fixTimer->stop();
    Q_EMIT located(fix, first);
    loadMember();
}

void FleetFeed::locationUnavailable() {
    if (!m_listening || !m_waitingForFix)
        return;
    // The service keeps listening: a fix that comes later still loads.
    m_waitingForFix = false;
    m_fixTimer->stop();
    Q_EMIT stopped();
    DataService::alertMessage(QStringLiteral("无法获取您的位置，请检查定位服务"));
}

void FleetFeed::loadMember() {
    DataService::requestData(
        MemberCommands::memberInfo(), this,
        [](FleetFeed* self, bool ok, const Answer& answer) {
            const QVariant member = answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("member"));
            if (!ok || member.typeId() != QMetaType::QVariantMap) {
                Q_EMIT self->stopped();
                return;
            }
            // A member record without a card type counts as the ordinary card.
            self->m_cardType = member.toMap().value(QStringLiteral("cardType")).toString();
            // A list loads when a trigger asked for a page of it, or to refresh
            // its first page while that is all it shows and no later page is on
            // its way (the refresh would supersede it).
            auto pageToLoad = [](Paging& p) -> std::optional<int> {
                const bool onlyFirst = p.page == 1 && p.loading.value_or(1) == 1;
                std::optional<int> page = p.wanted ? p.wanted : (onlyFirst ? std::optional<int>(1) : std::nullopt);
                p.wanted.reset();
                // A member at the end of the list again before the next page
                // came asks for it again: it would land twice.
                if (page && *page > 1 && (*page <= p.page || p.loading == *page))
                    return std::nullopt;
                if (page)
                    p.loading = page;
                return page;
            };
            if (const auto page = pageToLoad(self->m_carPaging))
                self->loadCars(*page);
            if (const auto page = pageToLoad(self->m_stationPaging))
                self->loadStations(*page);
        },
        DataService::toastFailure);
}

// Only a list's latest request counts: a pull-down supersedes a pending
// load-more, whose rows would otherwise land twice.
void FleetFeed::loadCars(int page) {
    DataService::requestList<KVRCarModel>(
        MapCommands::nearbyCars(position(), page, seesIdleCarsOnly(m_cardType)), keyed(this, QStringLiteral("cars")),
        [page](FleetFeed* self, bool ok, const Answer&, std::vector<KVRCarModel> records) {
            self->m_carPaging.loading.reset();
            if (!ok) {
                Q_EMIT self->listAnswered(List::Cars, false, false);
                return;
            }
            self->pageAnswered(List::Cars, self->m_cars, page, readCarList(std::move(records), self->m_cardType));
        },
        DataService::toastFailure);
}

void FleetFeed::loadStations(int page) {
    // A failed station page shows nothing.
    DataService::requestList<KVRStationModel>(
        MapCommands::nearbyStations(position(), page), keyed(this, QStringLiteral("stations")),
        [page](FleetFeed* self, bool ok, const Answer&, std::vector<KVRStationModel> records) {
            self->m_stationPaging.loading.reset();
            if (!ok) {
                Q_EMIT self->listAnswered(List::Stations, false, false);
                return;
            }
            self->pageAnswered(List::Stations, self->m_stations, page, sharedRecords(std::move(records)));
        });
}

template <class Record>
void FleetFeed::pageAnswered(List list, QList<Record>& rows, int page, QList<Record> records) {
    Paging& p = paging(list);
    const bool none = records.isEmpty();
    if (page == 1) {
        rows = std::move(records);
        p.page = 1;
        Q_EMIT listAnswered(list, true, none);
    } else if (none) {
        // An empty later page loaded nothing: the next load-more asks for it again.
        Q_EMIT listAnswered(list, false, true);
    } else {
        p.page = page;
        rows.append(records);
        Q_EMIT listAnswered(list, true, false);
    }
}

} // namespace kvr
