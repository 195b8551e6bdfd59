#pragma once
#include "app/core/DataService.h"

#include <QString>

namespace kvr {

class Button;
class KVRMyBaseViewController;

// What a rating or an appeal says when the server refuses it.
using RefusalText = std::function<QString(const Answer& answer)>;

// Sends a rating or an appeal of a rental (RentalCommands::rateRental,
// appealRental) from a form; `submit` is the form's own button. It stays
// disabled until the answer, so a double click sends once, and comes back on a
// refusal. Success toasts `accepted` and pops the form, but only while the form
// is still the top of its stack; an answer after the form left still toasts.
void sendRentalComment(KVRMyBaseViewController* form, Button* submit, const Command& command, const QString& accepted,
                       RefusalText refused);

} // namespace kvr
