// kvr-server's charging piles: the piles each station starts with, and the station counts
// that follow their states. The pile commands (40011, 50005, 50006, 50008) are in Piles.cpp.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

namespace kvr::server {

struct FleetStation;

// pileState codes; only "0" can be reserved.
namespace PileState {
inline const QString kIdle = QStringLiteral("0");
inline const QString kInUse = QStringLiteral("1");
inline const QString kReserved = QStringLiteral("2");
inline const QString kFaulty = QStringLiteral("3");
} // namespace PileState

// The piles of a station record: `given` when the sample lists them (objects, values as
// texts), else made from the record's counts, numbered from 1: useNum in use, faultNum
// faulty, appointmentNum reserved, then idleNum idle (without idleNum: the rest of
// pileTotal). A made pile's id is six characters: the station id's last three, zero-padded,
// and its number.
QList<QJsonObject> stationPiles(const QJsonObject& station, const QJsonValue& given);

// Writes the piles' counts into the keys the station record has: idleNum, useNum,
// faultNum, appointmentNum and pileTotal. A record without idleNum stays without it.
void countPiles(FleetStation& station);

} // namespace kvr::server
