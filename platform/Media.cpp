#include "platform/Media.h"

#include "platform/Settings.h"
#include "platform/media/MediaModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace kvr {

Q_LOGGING_CATEGORY(lcMedia, "kvr.media")

MediaModule* Media::module() {
    static MediaModule* module = nullptr;
    if (module)
        return module;
    QString path = Settings::value(QString::fromLatin1(Settings::MediaModule));
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kvr_media"));
    QPluginLoader loader(path);
    module = qobject_cast<MediaModule*>(loader.instance());
    if (!module)
        qCWarning(lcMedia) << "media module not loaded:" << loader.errorString();
    return module;
}

} // namespace kvr
