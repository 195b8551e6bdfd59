/*
 * Lets animations run only while the clock is not manual and the setting is on.
 */
#include "platform/Animations.h"

#include "platform/Clock.h"
#include "platform/Settings.h"

namespace kvr {

bool Animations::enabled() {
    return !Clock::isManual() && Settings::boolValue(QString::fromLatin1(Settings::Animations));
}

} // namespace kvr
