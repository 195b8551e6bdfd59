#pragma once
#include <QLoggingCategory>
#include <QPluginLoader>

#include "platform/Settings.h"

namespace kvr {

// A module of ours with the interface `Interface`: the file the setting `key` names, else
// `name` beside the program. Loaded on the first call that finds it and kept for the
// process's life; one that cannot be loaded is logged and tried again on the next call.
template <class Interface>
Interface* loadedModule(const char* key, const char* name, const QLoggingCategory& (*category)()) {
    static Interface* module = nullptr;
    if (!module) {
        QPluginLoader loader(Settings::programFile(key, name));
        module = qobject_cast<Interface*>(loader.instance());
        if (!module)
            qCWarning(category) << name << "not loaded:" << loader.errorString();
    }
    return module;
}

} // namespace kvr
