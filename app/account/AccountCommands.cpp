/*
 * Builds the numbered account commands and reads values back from their answers. The command
 * functions only pack their arguments under the protocol's keys; sending is left to the caller,
 * who hands the Command to DataService::requestData. Member ids come from the shared session and
 * the device code from Device, both read at the moment of the call.
 */
#include "app/account/AccountCommands.h"

#include "app/core/Session.h"
#include "platform/Device.h"

namespace kvr::AccountCommands {

namespace {
// A missing or differently shaped data entry ends as an empty string, because QVariant conversions
// return empty values instead of failing.
QString data(const Answer& answer, const char* key) {
    return answer.value(QStringLiteral("data")).toMap().value(QLatin1String(key)).toString();
}
} // namespace

Command registerMember(const QString& mobile, const QString& code, const QString& password) {
    return DataService::command("10002", {{QStringLiteral("mobile"), mobile},
                                          {QStringLiteral("code"), code},
                                          {QStringLiteral("password"), password},
                                          {QStringLiteral("deviceCode"), Device::deviceCode()}});
}

Command changeMember(const QString& key, const QString& value) {
    const QVariantMap member{{key, value}, {QStringLiteral("memberSysId"), Session::shared()->memberSysId()}};
    return DataService::command("10006", {{QStringLiteral("member"), member}});
}

Command sendCheckCode(const QString& mobile, bool isRegister) {
    return DataService::command(
        "10007", {{QStringLiteral("mobile"), mobile},
                  {QStringLiteral("isRegister"), isRegister ? QStringLiteral("1") : QStringLiteral("0")}});
}

bool codeSent(bool ok, const Answer& answer) {
    // Needs both a successful request and the code: an answer whose data.code is 0 gives false
    // even when ok is true.
    return ok && DataService::integerValue(data(answer, "code")) == 1;
}

Command checkCode(const QString& mobile, const QString& code) {
    return DataService::command("10008", {{QStringLiteral("mobile"), mobile},
                                          {QStringLiteral("code"), code},
                                          {QStringLiteral("deviceCode"), Device::deviceCode()}});
}

Command changePassword(const QString& oldPassword, const QString& newPassword) {
    return DataService::command(
        "10010", {{QStringLiteral("newPassword"), newPassword}, {QStringLiteral("oldPassword"), oldPassword}});
}

Command resetPassword(const QString& mobile, const QString& password, const QString& code) {
    return DataService::command(
        "10011",
        {{QStringLiteral("mobile"), mobile}, {QStringLiteral("password"), password}, {QStringLiteral("code"), code}});
}

Command rentalPin() {
    // Uses memberId, while changeMember sends memberSysId; they are separate session values.
    return DataService::command("20009", {{QStringLiteral("memberId"), Session::shared()->memberId()}});
}

QString pin(const Answer& answer) {
    return data(answer, "pin");
}

} // namespace kvr::AccountCommands
