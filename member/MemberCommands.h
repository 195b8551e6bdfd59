#pragma once
#include "app/core/DataService.h"

namespace kvr::MemberCommands {

// 10005: the member's profile and balance (data.member, a KVRUserModel record),
// read by the map home and the Me tab.
Command memberInfo();

} // namespace kvr::MemberCommands
