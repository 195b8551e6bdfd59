#pragma once
#include <QString>

namespace kvr {

// The map and navigation services. The map engine itself lives elsewhere;
// here the client only starts them with its access key once per run.
class MapManager {
public:
    static MapManager* shared();
    // False when no key was given: the services run without a licence.
    bool start(const QString& key);
    bool isStarted() const { return m_started; }
    QString key() const { return m_key; }

private:
    MapManager() = default;
    bool m_started = false;
    QString m_key;
};

class NavigationServices {
public:
    // Started in the background without call-backs.
    static void initServices(const QString& key);
    static bool isStarted();
    static QString key();
};

} // namespace kvr
