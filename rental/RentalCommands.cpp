#include "rental/RentalCommands.h"

#include "app/core/Session.h"

namespace kvr::RentalCommands {

namespace {
Params member(Params keys = {}) {
    keys.insert(QStringLiteral("memberId"), Session::shared()->memberId());
    return keys;
}
} // namespace

Command rentCar(const QString& vin) {
    return DataService::command("50003", member({{QStringLiteral("vin"), vin}}));
}

Command reservations() {
    return DataService::command("60001", member());
}

Command rentals() {
    return DataService::command("60004", member());
}

} // namespace kvr::RentalCommands
