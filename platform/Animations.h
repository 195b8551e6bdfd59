#pragma once

namespace kvr {

// Durations of the platform's own animations, and whether they run at all:
// with animations off (a setting, and always under manual test time) every
// transition completes at once.
struct Animations {
    static constexpr int Push = 300;
    static constexpr int Default = 250;
    static bool enabled();
};

} // namespace kvr
