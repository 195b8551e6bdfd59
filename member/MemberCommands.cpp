#include "member/MemberCommands.h"

#include "app/core/Session.h"

namespace kvr::MemberCommands {

Command memberInfo() {
    return DataService::command("10005", {{QStringLiteral("memberSysId"), Session::shared()->memberSysId()}});
}

} // namespace kvr::MemberCommands
