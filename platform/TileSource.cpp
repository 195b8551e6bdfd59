/*
 * Serves map tiles from memory, then from the disk cache, then from the server. tile() answers at
 * once and starts a fetch on a miss; the finished reply is checked, decoded, kept in m_tiles and
 * announced with tileArrived. m_pending holds the key of each tile under way, from the request
 * until its last reply, which keeps repeated calls from fetching it twice.
 */
#include "platform/TileSource.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/Log.h"
#include "platform/ReplyLimits.h"
#include "platform/Settings.h"

namespace kvr {
namespace {

constexpr int kMaxTilesKept = 256;
// Tiles are 256 or 512 pixels; a larger picture is no tile and could take
// far more memory decoded than its bytes suggest.
constexpr int kMaxTileSide = 1024;

// Packs the three numbers into separate bit fields: y in bits 0 to 23, x from bit 24, z from bit
// 48. Keys stay distinct while x and y are below 2^24, which XYZ numbering guarantees up to zoom
// 24.
quint64 tileKey(int z, int x, int y) {
    return (quint64(z) << 48) | (quint64(x) << 24) | quint64(y);
}

std::optional<QString> tileTemplateFromSettings() {
    const QString t = Settings::value(QString::fromLatin1(Settings::TileUrl)).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    if (!scheme.match(t).hasMatch() || !t.contains(QLatin1String("{z}")) || !t.contains(QLatin1String("{x}"))
        || !t.contains(QLatin1String("{y}"))) {
        qCWarning(lcApp).noquote() << "map/tileUrl" << t << "is not http(s) with {z}/{x}/{y} - no tiles";
        return std::nullopt;
    }
    return t;
}

// The picture in a tile's bytes, or a null one when they hold no picture of a tile's size.
QPixmap readTile(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() comes from the picture's header, so an oversized picture is turned away before read()
    // allocates its pixels. A format that reports no size is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTileSide || size.height() > kMaxTileSide)
        return {};
    return QPixmap::fromImage(reader.read());
}

} // namespace

std::shared_ptr<TileSource> TileSource::shared() {
    static std::weak_ptr<TileSource> live;
    const std::optional<QString> t = tileTemplateFromSettings();
    if (!t)
        return nullptr;
    std::shared_ptr<TileSource> source = live.lock();
    // The static pointer is weak, so the source goes when its last holder lets go, and the next
    // call builds a new one. A changed template also replaces it here, while older holders keep
    // theirs.
    if (!source || source->m_template != *t) {
        source.reset(new TileSource(*t));
        live = source;
    }
    return source;
}

TileSource::TileSource(const QString& urlTemplate) : m_template(urlTemplate) {
    m_net = new QNetworkAccessManager(this);
    auto* cache = new QNetworkDiskCache(m_net);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                             + QStringLiteral("/kvr/tiles"));
    m_net->setCache(cache);
}

TileSource::~TileSource() = default;

QPixmap TileSource::tile(int z, int x, int y) {
    const quint64 key = tileKey(z, x, y);
    if (const auto it = m_tiles.constFind(key); it != m_tiles.cend())
        return *it;
    // A failed tile leaves m_pending without entering m_tiles, so a later call gets here again and
    // starts a new fetch.
    if (!m_pending.contains(key)) {
        m_pending.insert(key);
        fetch(z, x, y, true);
    }
    return {};
}

void TileSource::fetch(int z, int x, int y, bool fromCache) {
    QString url = m_template;
    url.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    QNetworkRequest req{QUrl(url)};
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                     fromCache ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferNetwork);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("kvr/" KVR_VERSION));
    QNetworkReply* reply = m_net->get(req);
    const auto refused = limitReply(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, refused, z, x, y, fromCache] {
        reply->deleteLater();
        // AlwaysCache never goes to the network and reports a miss as ContentNotFoundError, which
        // leads to the second, networked request. That one passes fromCache as false, so a real
        // 404 from the server ends as a failure and does not loop. The key stays in m_pending
        // across both requests.
        if (fromCache && refused->isEmpty() && reply->error() == QNetworkReply::ContentNotFoundError) {
            fetch(z, x, y, false);
            return;
        }
        const quint64 key = tileKey(z, x, y);
        m_pending.remove(key);
        QString failure = *refused;
        if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
            failure = reply->errorString();
        const QPixmap tile = failure.isEmpty() ? readTile(reply->readAll()) : QPixmap();
        if (tile.isNull()) {
            qCDebug(lcApp).noquote() << "tile" << z << x << y
                                     << "failed:" << (failure.isEmpty() ? QStringLiteral("no tile picture") : failure);
            return;
        }
        // The whole memory store is emptied when the 257th tile arrives, with no record of which
        // tiles were used last. Dropped tiles are fetched again on demand, from the disk cache
        // first.
        if (m_tiles.size() >= kMaxTilesKept)
            m_tiles.clear();
        m_tiles.insert(key, tile);
        Q_EMIT tileArrived(z, x, y);
    });
}

} // namespace kvr
