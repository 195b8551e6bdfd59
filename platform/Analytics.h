#pragma once
#include <QString>

namespace kvr {

// Usage analytics: started once at launch with the application key, the
// report policy and the channel.
class Analytics {
public:
    static void start(const QString& appKey, int reportPolicy, const QString& channelId);
    static bool isStarted();
    static QString channelId();
    static int reportPolicy();
};

} // namespace kvr
