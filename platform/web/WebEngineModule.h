#pragma once
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace kvr {

// One page of the web engine inside a host widget.
class WebEnginePage {
public:
    virtual ~WebEnginePage() = default;
    // The engine's own view, a child of the host.
    virtual QWidget* view() const = 0;
    virtual void load(const QUrl& url) = 0;
};

// What a page tells its host.
struct WebPageCallbacks {
    // A link the member clicked: the page never follows it.
    std::function<void(const QUrl&)> handOver;
    // A link, pop-up, navigation or download the page was not let have, and why.
    std::function<void(const QUrl&, const char* reason)> dropped;
    // Each load's end.
    std::function<void(bool ok)> loaded;
};

// The web engine lives in a module of its own, loaded on the first page: linking the
// engine into the client would more than double its start-up.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;
    // A page inside host; nullptr when the engine cannot run here.
    virtual WebEnginePage* createPage(QWidget* host, WebPageCallbacks callbacks) = 0;
};

// The engine's page, made where the engine runs (its module, or kvr-web). As root the
// engine's sandbox is turned off first, since it would end the process.
WebEnginePage* createEnginePage(QWidget* host, WebPageCallbacks callbacks);

} // namespace kvr

#define KVR_WEB_ENGINE_MODULE_IID "org.kvr.WebEngineModule/2.0"
Q_DECLARE_INTERFACE(kvr::WebEngineModule, KVR_WEB_ENGINE_MODULE_IID)
