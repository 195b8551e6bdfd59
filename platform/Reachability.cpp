/*
 * Sorts the current connection into none, mobile, Wi-Fi or unknown using QNetworkInformation. A
 * pinned kind wins over anything the system reports.
 */
#include "platform/Reachability.h"

#include "platform/Log.h"

#include <QNetworkInformation>

namespace kvr {

namespace {
std::optional<Reachability::Kind>& pinned() {
    static std::optional<Reachability::Kind> k;
    return k;
}
} // namespace

void Reachability::setKindOverride(std::optional<Kind> kind) {
    pinned() = kind;
}

Reachability::Kind Reachability::currentKind() {
    if (pinned())
        return *pinned();
    QNetworkInformation* info = QNetworkInformation::instance();
    // There is no instance until a backend has been loaded. When loading fails the kind is
    // unknown, and the next call tries again.
    if (!info && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        info = QNetworkInformation::instance();
    if (!info)
        return Kind::Unknown;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return Kind::None;
    if (info->reachability() == QNetworkInformation::Reachability::Unknown)
        return Kind::Unknown;
    // A metered link costs the member money like mobile data does; a wired
    // link is as free as Wi-Fi.
    if (info->supports(QNetworkInformation::Feature::Metered) && info->isMetered())
        return Kind::Mobile;
    // Reached only by links not reported as metered; a metered Wi-Fi hotspot has already been
    // counted as mobile.
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Cellular:
        return Kind::Mobile;
    case QNetworkInformation::TransportMedium::WiFi:
    case QNetworkInformation::TransportMedium::Ethernet:
        return Kind::WiFi;
    default:
        return Kind::Unknown;
    }
}

} // namespace kvr
