#include "rental/ScanCode.h"

namespace kvr {

namespace {
constexpr int kVinLength = 17;
constexpr int kPileIdLength = 6;
} // namespace

ScanCode ScanCode::read(const QString& text) {
    ScanCode code;
    if (text.size() == kVinLength) {
        code.kind = Car;
        return code;
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && text.indexOf(QLatin1Char(','), comma + 1) < 0 && text.size() - comma - 1 == kPileIdLength) {
        code.kind = Pile;
        code.stationId = text.left(comma);
        code.pileId = text.mid(comma + 1);
        return code;
    }
    if (text.contains(QLatin1String("http"))) {
        // Only a web address leaves the client: never a file, a script or
        // one of our own call-back links.
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && !url.host().isEmpty()) {
            code.kind = Link;
            code.url = url;
        } else {
            code.kind = BadLink;
        }
    }
    return code;
}

} // namespace kvr
