/*
 * Keeps what start() was given in one state for the whole process, logs the start, and gives the
 * values back through the getters.
 */
#include "platform/Analytics.h"

#include "platform/Log.h"

namespace kvr {

namespace {
struct State {
    bool started = false;
    QString key, channel;
    int policy = 0;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void Analytics::start(const QString& appKey, int reportPolicy, const QString& channelId) {
    // Replaces every field, so nothing of an earlier start remains. The key is stored but left out
    // of the log line.
    state() = {true, appKey, channelId, reportPolicy};
    qCInfo(lcApp) << "analytics started, channel" << channelId << "policy" << reportPolicy;
}

bool Analytics::isStarted() {
    return state().started;
}

QString Analytics::channelId() {
    return state().channel;
}

int Analytics::reportPolicy() {
    return state().policy;
}

} // namespace kvr
