#include "map/PileCommands.h"

#include "app/core/Session.h"

namespace kvr::PileCommands {

void reservePile(const QString& stationId, const QString& pileId, Completion block) {
    const Params params{{QStringLiteral("cmd"), QStringLiteral("50005")},
                        {QStringLiteral("stationId"), stationId},
                        {QStringLiteral("pileId"), pileId},
                        {QStringLiteral("memberId"), Session::shared()->memberId()}};
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params, std::move(block));
}

void cancelPile(const QString& scheduleId, Completion block) {
    const Params params{{QStringLiteral("cmd"), QStringLiteral("50006")}, {QStringLiteral("scheduleId"), scheduleId}};
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params, std::move(block));
}

void openPileDoor(const QString& stationId, const QString& pileId, Completion block) {
    const Params params{{QStringLiteral("cmd"), QStringLiteral("50008")},
                        {QStringLiteral("stationId"), stationId},
                        {QStringLiteral("pileId"), pileId},
                        {QStringLiteral("operate"), QStringLiteral("2")}};
    DataService::requestData(DataService::urlFor(DataService::ServicePath), params, std::move(block));
}

} // namespace kvr::PileCommands
