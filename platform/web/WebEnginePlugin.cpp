// The web engine module: the engine's pages for a client that runs them in its own process.
#include "platform/web/WebEngineModule.h"

#include <QObject>

namespace kvr {

class WebEnginePlugin : public QObject, public WebEngineModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KVR_WEB_ENGINE_MODULE_IID)
    Q_INTERFACES(kvr::WebEngineModule)
public:
    WebEnginePage* createPage(QWidget* host, WebPageCallbacks callbacks) override {
        return createEnginePage(host, std::move(callbacks));
    }
};

} // namespace kvr

#include "WebEnginePlugin.moc"
