#pragma once
#include <QString>
#include <optional>

namespace kvr {

// What kind of network carries traffic now, as the desktop's network-status
// service tells it.
class Reachability {
public:
    enum class Kind { None, Mobile, WiFi, Unknown };

    static Kind currentKind();
    // Testers pin the kind; nullopt asks the desktop again.
    static void setKindOverride(std::optional<Kind> kind);
};

} // namespace kvr
