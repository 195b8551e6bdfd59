/*
 * Records that the map and navigation services were started and with which key; a later start
 * replaces the key, and the log tells only whether one was given.
 */
#include "platform/MapServices.h"

#include "platform/Log.h"

namespace kvr {

namespace {
struct NaviState {
    bool started = false;
    QString key;
};
// Built on first use, so it is ready even for a call during static initialisation.
NaviState& navi() {
    static NaviState s;
    return s;
}
} // namespace

MapManager* MapManager::shared() {
    static MapManager* m = new MapManager;
    return m;
}

bool MapManager::start(const QString& key) {
    m_key = key;
    m_started = true;
    qCInfo(lcApp) << "map services started" << (key.isEmpty() ? "without a key" : "with a key");
    return !key.isEmpty();
}

void NavigationServices::initServices(const QString& key) {
    navi().key = key;
    navi().started = true;
    qCInfo(lcApp) << "navigation services started" << (key.isEmpty() ? "without a key" : "with a key");
}

bool NavigationServices::isStarted() {
    return navi().started;
}

QString NavigationServices::key() {
    return navi().key;
}

} // namespace kvr
