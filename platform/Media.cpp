#include "platform/Media.h"

#include "platform/Settings.h"
#include "platform/media/MediaModule.h"

#include <QLoggingCategory>
#include <QPluginLoader>

namespace kvr {

Q_LOGGING_CATEGORY(lcMedia, "kvr.media")

MediaModule* Media::module() {
    static MediaModule* module = nullptr;
    if (module)
        return module;
    QPluginLoader loader(Settings::programFile(Settings::MediaModule, "kvr_media"));
    module = qobject_cast<MediaModule*>(loader.instance());
    if (!module)
        qCWarning(lcMedia) << "media module not loaded:" << loader.errorString();
    return module;
}

} // namespace kvr
