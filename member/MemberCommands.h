#pragma once
#include "app/core/DataService.h"

#include <QList>
#include <memory>
#include <vector>

namespace kvr {

namespace MemberCommands {

// 10005: the member's profile and balance (data.member, a KVRUserModel record),
// read by the map home and the Me tab.
Command memberInfo();

// 10012: the first page of ten news articles (data.list of KVRNewsModel records).
Command news();

// 40001: the service points and their phones (data.list of KVROneKeyPhoneModel records).
Command servicePhones();

// 60006: the member's appeals (data.list of KVRAppealModel records).
Command appeals();

// 70001: the member's messages, newest first (data.list of KVRMessageModel records).
Command messages();
// 70002: deletes the messages with these ids. Answer: state and msg only.
Command deleteMessages(const QStringList& ids);
// 70005: marks the message with that id read. Answer: state and msg only.
Command markMessageRead(const QString& id);

// 90001: the inspection result of one item of the car with that VIN (the
// item's number is sent as a number); the server accepts it with data "提交成功".
Command submitInspectionItem(const QString& vin, int itemId, const QString& status, const QString& mark);
// 90002: the inspection items of the car with that VIN
// (data.list of KVRValidateModel records, several per item).
Command inspectionItems(const QString& vin);

} // namespace MemberCommands
} // namespace kvr
