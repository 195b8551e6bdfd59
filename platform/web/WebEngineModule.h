#pragma once
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace kvr {

// An address a page may come from or a link may go to: http or https with a host.
inline bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// One page of the web engine inside a host widget.
class WebEnginePage {
public:
    virtual ~WebEnginePage() = default;
    // The engine's own view, a child of the host.
    virtual QWidget* view() const = 0;
    virtual void load(const QUrl& url) = 0;
};

// The web engine lives in a module of its own, loaded on the first page: linking the
// engine into the client would more than double its start-up.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;
    // A page inside host. The page never follows a link the member clicks (nor one that
    // wants a new window): it hands it to onLink. onLoaded reports each load's end.
    virtual WebEnginePage* createPage(QWidget* host, std::function<void(const QUrl&)> onLink,
                                      std::function<void(bool)> onLoaded) = 0;
};

} // namespace kvr

#define KVR_WEB_ENGINE_MODULE_IID "org.kvr.WebEngineModule/1.0"
Q_DECLARE_INTERFACE(kvr::WebEngineModule, KVR_WEB_ENGINE_MODULE_IID)
