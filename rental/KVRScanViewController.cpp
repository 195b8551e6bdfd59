#include "rental/KVRScanViewController.h"

#include "app/core/DataService.h"
#include "platform/Application.h"
#include "rental/KVRScanCommands.h"

#include <QUrl>

namespace kvr {

namespace {
constexpr int kVinLength = 17;
constexpr int kPileIdLength = 6;
} // namespace

KVRScanViewController::KVRScanViewController(QWidget* parent)
    : KVRScanBaseViewController(QStringLiteral("扫码还可以直接租车/打开车、桩锁/关闭车锁"), parent) {
    setObjectName(QStringLiteral("KVRScanViewController"));
}

void KVRScanViewController::codeRead(const QString& text) {
    m_stationAndPileID = text.split(QLatin1Char(','));

    if (text.size() == kVinLength) {
        KVRScanCommands::carCode(text);
        pop();
        return;
    }
    if (m_stationAndPileID.size() == 2 && m_stationAndPileID.at(1).size() == kPileIdLength) {
        KVRScanCommands::onPileCode(m_stationAndPileID.at(0), m_stationAndPileID.at(1));
        pop();
        return;
    }
    if (text.contains(QLatin1String("http"))) {
        // Only a web address leaves the client: never a file, a script or
        // one of our own call-back links.
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            !url.host().isEmpty()) {
            Application::shared()->openURL(url, [](bool taken) {
                if (!taken)
                    DataService::alertMessage(QStringLiteral("无法打开该链接"));
            });
            pop();
        } else {
            DataService::alertMessage(QStringLiteral("无法打开该链接"));
        }
    }
    // Any other text: the scanner stays with the last picture.
}

} // namespace kvr
