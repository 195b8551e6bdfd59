/*
 * Binds the media module's setting, library name and log category to the loader behind each call.
 */
#include "platform/Media.h"

#include "platform/Module.h"
#include "platform/Settings.h"
#include "platform/media/MediaModule.h"

#include <QLoggingCategory>

namespace kvr {

Q_LOGGING_CATEGORY(lcMedia, "kvr.media")

MediaModule* Media::module() {
    return loadedModule<MediaModule>(Settings::MediaModule, "kvr_media", lcMedia);
}

} // namespace kvr
