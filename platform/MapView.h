#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Geo.h"
#include "platform/LocationService.h"
#include "platform/MapMarkIndex.h"
#include "platform/Roads.h"

class QVariantAnimation;

namespace kvr {

class TileSource;

// What a mark looks like: an image centred on its position and a one-line
// label across the image's width, its top `labelBottomOffset` above the
// image's bottom. A look without image is the label alone.
struct MarkLook {
    QPixmap image;
    QString text;
    QColor textColor = Qt::black;
    QFont font;
    int labelBottomOffset = 16;
    int labelHeight = 10;
};

// The visible part of the map: a centre and the degrees of latitude and
// longitude it spans.
struct MapRegion {
    GeoCoord center;
    double latSpan = 0;
    double lngSpan = 0;
};

// The map: our own street map (from the road file) or XYZ tiles under it,
// marks, the member's position, polylines and a scale bar, all painted here.
// Drag pans, the wheel and pinch zoom about the pointer; a tap selects the
// topmost mark under it or reports a blank tap.
class MapView : public QWidget {
    Q_OBJECT
public:
    using MarkId = MapMarkIndex::MarkId;
    using OverlayId = quint64;
    // Builds the look of a mark. Asked when a mark comes into view, again
    // each time it comes back; it gets the mark's bound record.
    using LookProvider = std::function<MarkLook(MarkId, const QVariant& record)>;

    enum class Tracking { None, Follow };

    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // Region and centre; animated unless animations are off.
    void setRegion(const MapRegion& region, bool animated);
    MapRegion region() const;
    void setCenter(const GeoCoord& center, bool animated);
    GeoCoord center() const;
    double zoomLevel() const { return m_zoom; }
    void setZoomLevel(double zoom);
    static constexpr double kMinZoom = 3, kMaxZoom = 20;

    QPointF pointForCoord(const GeoCoord& c) const;
    GeoCoord coordForPoint(const QPointF& p) const;
    double metresPerPixel() const;

    // Marks, each bound to one record. Later marks paint over earlier ones.
    MarkId addMark(const GeoCoord& at, const QVariant& record);
    void removeMark(MarkId id);
    void removeMarks(const QList<MarkId>& ids);
    int markCount() const { return m_marks.size(); }
    QVariant markRecord(MarkId id) const;
    std::optional<GeoCoord> markPosition(MarkId id) const;
    void setLookProvider(LookProvider provider);
    // The topmost mark whose look covers the point, if any.
    std::optional<MarkId> markAt(const QPointF& p);

    // The member's position: follows every fix of its own location service
    // while shown; a default blue dot unless an image is given, which turns
    // with the heading. No accuracy circle.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return m_showsUser; }
    void updateUserLocation(const LocationFix& fix);
    // Shows the member at this one fix; no listener runs for later ones.
    void showUserLocationAt(const LocationFix& fix);
    std::optional<LocationFix> userLocation() const { return m_user; }
    void setUserLocationImage(const QPixmap& image);
    // Follow: every fix centres the map; a drag by the member ends following.
    void setTracking(Tracking t);
    Tracking tracking() const { return m_tracking; }

    // Polylines drawn with a tiled texture (or a plain colour without one).
    OverlayId addPolyline(const QList<GeoCoord>& points, const QPixmap& texture, qreal width,
                          const QColor& color = QColor(30, 120, 230));
    void removeOverlay(OverlayId id);
    int overlayCount() const { return int(m_overlays.size()); }

    void setShowsScale(bool shows);
    void setScalePosition(const QPoint& topLeft);

    // The street map drawn under everything; an unreadable file leaves a plain canvas.
    void setRoadFile(const QString& path);
    int roadCount() const { return int(m_roads.size()); }
    // XYZ tiles from `map/tileUrl` through the process's one TileSource;
    // tilesLoaded counts what it holds for every view.
    bool usesTiles() const { return m_tiles != nullptr; }
    int tilesLoaded() const;

Q_SIGNALS:
    void markSelected(kvr::MapView::MarkId id, const QVariant& record);
    void blankTapped(const kvr::GeoCoord& at);
    // Once per finished change: a drag, a wheel step or pinch (byUser), or a
    // call of setRegion/setCenter or following (by code) when it has landed.
    void regionChanged(bool byUser);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;

private:
    struct Overlay {
        QList<MapPoint> points;
        QPixmap texture;
        qreal width;
        QColor color;
    };
    struct CachedLook {
        QPixmap composed; // image and label in one picture
        QRectF rect;      // relative to the mark's point
    };

    double scale() const; // pixels per world unit
    QPointF toScreen(const MapPoint& p) const;
    // Where the member's position is drawn for that fix; empty while it is not shown.
    QRect userRect(const std::optional<LocationFix>& fix) const;
    MapPoint toWorld(const QPointF& s) const;
    void zoomAbout(const QPointF& pointer, double newZoom);
    void moveTo(const MapPoint& center, double zoom, bool animated);
    void stopAnimation();
    double zoomForRegion(const MapRegion& r) const;

    const CachedLook& lookFor(MarkId id);

    void paintRoads(QPainter& p, const QRect& dirty);
    void paintTiles(QPainter& p);
    void paintScale(QPainter& p);
    void paintUser(QPainter& p);
    // The tiles the view shows at its zoom: level z, n tiles a side, each
    // `size` pixels, columns x0..x1 (wrapped into 0..n-1) and rows y0..y1.
    struct TileSpan {
        int z, n;
        double size;
        int x0, x1, y0, y1;
    };
    TileSpan tileSpan() const;
    void tileArrived(int z, int x, int y);

    MapPoint m_center;
    double m_zoom = 15;
    std::optional<MapRegion> m_pendingRegion; // set while hidden: fitted to each new size
    QVariantAnimation* m_anim = nullptr;

    MapMarkIndex m_marks;
    LookProvider m_lookProvider;
    QHash<MarkId, CachedLook> m_looks;
    QHash<QString, CachedLook> m_composed; // same look, same picture
    double m_maxLookExtent = 0;            // pixels from a mark's point to its look's far edge

    QHash<OverlayId, Overlay> m_overlays;
    OverlayId m_nextOverlay = 1;

    bool m_showsUser = false;
    std::optional<LocationFix> m_user;
    QPixmap m_userImage;
    LocationService* m_location = nullptr;
    Tracking m_tracking = Tracking::None;

    bool m_showsScale = false;
    QPoint m_scalePos{10, 10};

    QList<Road> m_roads;
    QList<QList<MapPoint>> m_roadPoints;

    std::shared_ptr<TileSource> m_tiles;

    // Pointer gesture in progress.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos, m_lastPos;
};

} // namespace kvr
