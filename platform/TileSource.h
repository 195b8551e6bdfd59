#pragma once
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace kvr {

// XYZ map tiles from the address in `map/tileUrl` ("http(s)://…{z}/{x}/{y}…")
// for every map view of the process: one network access and one disk cache
// (Qt's disk cache may not be shared by two objects on one folder), each tile
// fetched once however many views show it. A tile once fetched comes from the
// disk without asking the server again. Downloads keep to the client's time-out
// and answer-size cap; a failed tile is asked for again when next wanted.
class TileSource : public QObject {
    Q_OBJECT
public:
    // The process's source, alive while someone holds it; null (and one log
    // line) when the setting is empty or not a usable address. A setting
    // changed while maps are open gives the maps made later a source of their own.
    static std::shared_ptr<TileSource> shared();
    ~TileSource() override;

    // The tile if it is here; otherwise a null picture, the tile is fetched
    // and tileArrived follows.
    QPixmap tile(int z, int x, int y);
    int tilesKept() const { return int(m_tiles.size()); }
    int transfersInFlight() const { return int(m_pending.size()); }

Q_SIGNALS:
    void tileArrived(int z, int x, int y);

private:
    explicit TileSource(const QString& urlTemplate);
    void fetch(int z, int x, int y, bool fromCache);

    QString m_template;
    QNetworkAccessManager* m_net = nullptr;
    QHash<quint64, QPixmap> m_tiles;
    QSet<quint64> m_pending;
};

} // namespace kvr
