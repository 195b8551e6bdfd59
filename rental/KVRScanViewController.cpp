/*
 * Turns the text handed over by the scanner base class into one action: ScanCode::read classifies
 * it, and the switch starts a car chain, a pile chain or a link and then pops the screen. The
 * chains are given only strings, so they need nothing from the scanner once it is popped.
 */
#include "rental/KVRScanViewController.h"

#include "app/core/DataService.h"
#include "platform/Application.h"
#include "rental/ScanActions.h"
#include "rental/ScanCode.h"

namespace kvr {

KVRScanViewController::KVRScanViewController(QWidget* parent)
    : KVRScanBaseViewController(QStringLiteral("扫码还可以直接租车/打开车、桩锁/关闭车锁"), parent) {
    setObjectName(QStringLiteral("KVRScanViewController"));
}

void KVRScanViewController::codeRead(const QString& text) {
    // Kept for every text, whatever its kind; a text without a comma gives a one-element list.
    m_stationAndPileID = text.split(QLatin1Char(','));

    const ScanCode code = ScanCode::read(text);
    switch (code.kind) {
    case ScanCode::Car:
        ScanActions::carCode(text);
        pop();
        return;
    case ScanCode::Pile:
        ScanActions::onPileCode(code.stationId, code.pileId);
        pop();
        return;
    case ScanCode::Link:
        Application::shared()->openURL(code.url, [](bool taken) {
            if (!taken)
                DataService::alertMessage(QStringLiteral("无法打开该链接"));
        });
        pop();
        return;
    case ScanCode::BadLink:
        DataService::alertMessage(QStringLiteral("无法打开该链接"));
        break;
    case ScanCode::Other:
        break;
    }
    // Any other text: the scanner stays with the last picture.
}

} // namespace kvr
