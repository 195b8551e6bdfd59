/*
 * Builds the numbered commands for the member's profile, news, service phones, appeals, messages
 * and car inspections. A caller hands the result to a request such as DataService::requestList.
 * The member's ids are read from the Session while a command is built, so build it when it is
 * needed: one kept across a change of member would still carry the old id.
 */
#include "member/MemberCommands.h"

#include "app/core/Session.h"

#include <QStringList>

namespace kvr::MemberCommands {

namespace {
// Adds the current member's id to `keys`, for the commands about messages.
Params member(Params keys = {}) {
    keys.insert(QStringLiteral("memberId"), Session::shared()->memberId());
    return keys;
}
} // namespace

Command memberInfo() {
    // Sends the session's memberSysId, not the memberId that the message commands use.
    return DataService::command("10005", {{QStringLiteral("memberSysId"), Session::shared()->memberSysId()}});
}

Command news() {
    return DataService::command("10012", {{QStringLiteral("paging"), QStringLiteral("1")},
                                          {QStringLiteral("pageIndex"), QStringLiteral("1")},
                                          {QStringLiteral("pageSize"), QStringLiteral("10")}});
}

Command servicePhones() {
    return DataService::command("40001");
}

Command appeals() {
    return DataService::command("60006", {{QStringLiteral("paging"), QStringLiteral("2")}});
}

Command messages() {
    return DataService::command("70001", member());
}

Command deleteMessages(const QStringList& ids) {
    // The ids 4, 7 and 9 go out as the one value "4,7,9".
    return DataService::command("70002", member({{QStringLiteral("messageId"), ids.join(QLatin1Char(','))}}));
}

Command markMessageRead(const QString& id) {
    return DataService::command("70005", member({{QStringLiteral("messageId"), id}}));
}

Command submitInspectionItem(const QString& vin, int itemId, const QString& status, const QString& mark) {
    return DataService::command("90001", {{QStringLiteral("vin"), vin},
                                          {QStringLiteral("itemMark"), mark},
                                          {QStringLiteral("itemStatus"), status},
                                          {QStringLiteral("itemId"), itemId}});
}

Command inspectionItems(const QString& vin) {
    return DataService::command("90002", {{QStringLiteral("vin"), vin}});
}

} // namespace kvr::MemberCommands
