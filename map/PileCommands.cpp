/*
 * Builds the three requests in the life of a pile reservation. Reserving and opening the door name
 * the pile by station id and pile id together, while cancelling needs only the reservation's id.
 */
#include "map/PileCommands.h"

#include "app/core/Session.h"

namespace kvr::PileCommands {

Command reservePile(const QString& stationId, const QString& pileId) {
    // The member id comes from the session as the command is built, so a member must be signed in
    // by then.
    return DataService::command("50005", {{QStringLiteral("stationId"), stationId},
                                          {QStringLiteral("pileId"), pileId},
                                          {QStringLiteral("memberId"), Session::shared()->memberId()}});
}

Command cancelPile(const QString& scheduleId) {
    return DataService::command("50006", {{QStringLiteral("scheduleId"), scheduleId}});
}

Command openPileDoor(const QString& stationId, const QString& pileId) {
    return DataService::command("50008", {{QStringLiteral("stationId"), stationId},
                                          {QStringLiteral("pileId"), pileId},
                                          {QStringLiteral("operate"), QStringLiteral("2")}});
}

} // namespace kvr::PileCommands
