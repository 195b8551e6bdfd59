#pragma once
#include "app/core/DataService.h"

namespace kvr::AccountCommands {

// 10002: registers a mobile number with its SMS code and a password, for this
// device. Answer: state and msg only.
Command registerMember(const QString& mobile, const QString& code, const QString& password);

// 10006: changes one field of the signed-in member's record (`userName` or
// `nickName`). Answer: state and msg only.
Command changeMember(const QString& key, const QString& value);

// 10007: sends an SMS code to the mobile number; isRegister says whether the
// number is about to be registered. Answer: data.code, 1 when a code is on
// its way (codeSent).
Command sendCheckCode(const QString& mobile, bool isRegister);
bool codeSent(bool ok, const Answer& answer);

// 10008: checks an SMS code for the mobile number and binds this device to
// it (device binding, and the first step of a forgotten password).
// Answer: state and msg only.
Command checkCode(const QString& mobile, const QString& code);

// 10010: changes the signed-in member's password. Answer: state and msg only.
Command changePassword(const QString& oldPassword, const QString& newPassword);

// 10011: sets a new password for the mobile number with its checked SMS code.
// Answer: state and msg only.
Command resetPassword(const QString& mobile, const QString& password, const QString& code);

// 20009: the signed-in member's PIN for the car. Answer: data.pin, a text (pin).
Command rentalPin();
QString pin(const Answer& answer);

} // namespace kvr::AccountCommands
