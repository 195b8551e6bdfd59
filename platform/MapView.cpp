/*
 * Draws a map that can be panned and zoomed, and turns gestures into region, mark and tap signals.
 * The view is m_center, in world coordinates running from 0 to 1, plus m_zoom; painting and hit
 * tests share toScreen() and toWorld() and so agree. Moves made by code go through moveTo() and
 * report regionChanged(false), while gestures change the view directly and report
 * regionChanged(true). Marks live in an index, and their pictures are built when first painted or
 * hit-tested, then cached. Painting goes from ground to overlays, marks, member and scale.
 */
#include "platform/MapView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "platform/Animations.h"
#include "platform/TileSource.h"

namespace kvr {
namespace {

constexpr double kTileSize = 256.0;
constexpr int kTapSlop = 6; // pixels a press may move and still be a tap

// A tile column east or west of the world's edge is the column it repeats.
int wrappedColumn(int x, int n) {
    // The remainder keeps the sign of x: with n = 8, -1 gives -1, then 7 after adding n. The
    // second remainder brings sums such as 11 back to 3.
    return ((x % n) + n) % n;
}

QString niceScaleText(double metres) {
    if (metres >= 1000)
        return QStringLiteral("%1公里").arg(metres / 1000);
    return QStringLiteral("%1米").arg(metres);
}

} // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background of such a widget, so paintEvent() has to fill the whole
    // changed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    grabGesture(Qt::PinchGesture);
    m_center = toMapPoint({32.066, 118.784}); // the service's district until told otherwise
    setRoadFile(defaultRoadFile());
    m_tiles = TileSource::shared();
    if (m_tiles)
        connect(m_tiles.get(), &TileSource::tileArrived, this, &MapView::tileArrived);
}

MapView::~MapView() = default;

// ---- view transform --------------------------------------------------------

double MapView::scale() const {
    // At zoom 0 the world is one 256-pixel tile wide and each level doubles it, so zoom 3 gives
    // 2048 pixels.
    return kTileSize * std::exp2(m_zoom);
}

QPointF MapView::toScreen(const MapPoint& p) const {
    const double s = scale();
    return {(p.x - m_center.x) * s + width() / 2.0, (p.y - m_center.y) * s + height() / 2.0};
}

MapPoint MapView::toWorld(const QPointF& sp) const {
    const double s = scale();
    return {m_center.x + (sp.x() - width() / 2.0) / s, m_center.y + (sp.y() - height() / 2.0) / s};
}

QPointF MapView::pointForCoord(const GeoCoord& c) const {
    return toScreen(toMapPoint(c));
}

GeoCoord MapView::coordForPoint(const QPointF& p) const {
    return toGeoCoord(toWorld(p));
}

double MapView::metresPerPixel() const {
    const GeoCoord c = center();
    // The earth's circumference, shrunk by the cosine of the latitude, spread over the world's
    // width in pixels. It holds for the centre's latitude: about 156 km at zoom 0 on the equator,
    // half of that at 60 degrees.
    return std::cos(qDegreesToRadians(c.lat)) * 2 * M_PI * 6371008.8 / scale();
}

GeoCoord MapView::center() const {
    return toGeoCoord(m_center);
}

MapRegion MapView::region() const {
    const GeoCoord tl = coordForPoint({0, 0});
    const GeoCoord br = coordForPoint({double(width()), double(height())});
    return {center(), tl.lat - br.lat, br.lng - tl.lng};
}

double MapView::zoomForRegion(const MapRegion& r) const {
    double zoom = m_zoom;
    double best = kMaxZoom;
    bool any = false;
    if (r.lngSpan > 0) {
        // The zoom at which the span just fills the width. A view 512 pixels wide and a span of 90
        // degrees give log2(512 / 64) = 3. The smaller of the two results wins, so both spans fit.
        best = std::min(best, std::log2(width() / (r.lngSpan / 360.0 * kTileSize)));
        any = true;
    }
    if (r.latSpan > 0) {
        // Latitude is not linear in world y, so the two edges are projected instead of scaling the
        // span.
        const double top = toMapPoint({r.center.lat + r.latSpan / 2, r.center.lng}).y;
        const double bottom = toMapPoint({r.center.lat - r.latSpan / 2, r.center.lng}).y;
        best = std::min(best, std::log2(height() / ((bottom - top) * kTileSize)));
        any = true;
    }
    if (any)
        zoom = best;
    // Without a positive span the current zoom is kept. A view of zero width gives minus infinity,
    // which the clamp turns into kMinZoom.
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

void MapView::setRegion(const MapRegion& r, bool animated) {
    // Has to run before the region is stored below, because moveTo() clears m_pendingRegion.
    moveTo(toMapPoint(r.center), zoomForRegion(r), animated);
    // Set before the view was laid out (or while hidden): fitted again at each
    // new size until something else moves the map.
    if (!isVisible())
        m_pendingRegion = r;
}

void MapView::setCenter(const GeoCoord& c, bool animated) {
    moveTo(toMapPoint(c), m_zoom, animated);
}

void MapView::setZoomLevel(double zoom) {
    moveTo(m_center, zoom, false);
}

void MapView::moveTo(const MapPoint& target, double zoom, bool animated) {
    stopAnimation();
    m_pendingRegion.reset();
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // An immediate move reports the region before returning; an animated one reports it once, at
    // its end.
    if (!animated || !Animations::enabled() || !isVisible()) {
        m_center = target;
        m_zoom = zoom;
        update();
        Q_EMIT regionChanged(false);
        return;
    }
    const MapPoint from = m_center;
    const double fromZoom = m_zoom;
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(Animations::Default);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The start and the target are captured by value, as the locals are gone when the steps
    // arrive. Halfway from zoom 10 to 12 the map stands at 11.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
        const double t = v.toDouble();
        m_center = {from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t};
        m_zoom = fromZoom + (zoom - fromZoom) * t;
        update();
    });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        m_anim->deleteLater();
        // Cleared before the signal, so a slot that starts another move finds no finished
        // animation to stop. The object itself is still emitting, hence deleteLater() above.
        m_anim = nullptr;
        Q_EMIT regionChanged(false);
    });
    m_anim->start();
}

void MapView::stopAnimation() {
    if (!m_anim)
        return;
    // Stopped by a newer change, which reports the region itself.
    m_anim->disconnect(this);
    m_anim->stop();
    m_anim->deleteLater();
    m_anim = nullptr;
}

void MapView::zoomAbout(const QPointF& pointer, double newZoom) {
    stopAnimation();
    m_pendingRegion.reset();
    // The world point under the pointer is taken at the old zoom, then the centre is solved so
    // that this point falls on the same pixel at the new one. No signal is sent from here; the
    // callers report the region when their gesture calls for it.
    const MapPoint under = toWorld(pointer);
    m_zoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    const double s = scale();
    m_center = {under.x - (pointer.x() - width() / 2.0) / s, under.y - (pointer.y() - height() / 2.0) / s};
    update();
}

void MapView::resizeEvent(QResizeEvent*) {
    // Only the zoom depends on the size; the centre was already set by setRegion(). A zero size is
    // passed over and the region stays pending for the next resize.
    if (m_pendingRegion && width() > 0 && height() > 0)
        m_zoom = zoomForRegion(*m_pendingRegion);
}

// ---- marks -----------------------------------------------------------------

MapView::MarkId MapView::addMark(const GeoCoord& at, const QVariant& record) {
    const MapPoint point = toMapPoint(at);
    const MarkId id = m_marks.add(point, record);
    // Its look is not built yet: the square any look may cover around the point.
    const double reach = m_maxLookExtent + 24;
    const QPointF pt = toScreen(point);
    // Clipped to the widget, so a mark added well outside the view causes no repaint.
    update(QRectF(pt - QPointF(reach, reach), pt + QPointF(reach, reach)).toAlignedRect() & rect());
    return id;
}

void MapView::removeMark(MarkId id) {
    const MapMarkIndex::Mark* mark = m_marks.find(id);
    if (!mark)
        return;
    // Only a mark with a built look may be on screen (looks are built when painted).
    if (const auto look = m_looks.constFind(id); look != m_looks.cend())
        update(look->rect.translated(toScreen(mark->at)).toAlignedRect());
    // The mark pointer leads into the index and is no longer valid after this, so its position is
    // used above.
    m_marks.remove(id);
    m_looks.remove(id);
}

void MapView::removeMarks(const QList<MarkId>& ids) {
    for (MarkId id : ids)
        removeMark(id);
}

QVariant MapView::markRecord(MarkId id) const {
    const MapMarkIndex::Mark* mark = m_marks.find(id);
    return mark ? mark->record : QVariant();
}

std::optional<GeoCoord> MapView::markPosition(MarkId id) const {
    const MapMarkIndex::Mark* mark = m_marks.find(id);
    if (!mark)
        return std::nullopt;
    return toGeoCoord(mark->at);
}

void MapView::setLookProvider(LookProvider provider) {
    m_lookProvider = std::move(provider);
    // Only the looks per mark are dropped. Composed pictures are keyed by content, so a look that
    // comes back unchanged finds its picture again.
    m_looks.clear();
    update();
}

// The reference points into m_looks and holds only until that hash changes, so use it before
// asking for another mark's look. The provider is asked only when no look is cached for the mark.
const MapView::CachedLook& MapView::lookFor(MarkId id) {
    if (auto it = m_looks.constFind(id); it != m_looks.cend())
        return *it;
    MarkLook look;
    if (m_lookProvider) {
        look = m_lookProvider(id, markRecord(id));
    } else {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 60, 40));
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(QRectF(1, 1, 10, 10));
        look.image = dot;
    }
    // Marks in the same state share one composed picture.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(look.image.cacheKey())
                            .arg(look.text, look.textColor.name(QColor::HexArgb), look.font.key())
                            .arg(look.labelBottomOffset)
                            .arg(look.labelHeight);
    // The image enters the key by its cacheKey, so copies of one pixmap share a picture, while
    // pixmaps drawn separately count as different even if they look alike.
    auto composed = m_composed.constFind(key);
    if (composed == m_composed.cend()) {
        const QSizeF imageSize = look.image.isNull() ? QSizeF() : look.image.deviceIndependentSize();
        // All rectangles here are relative to the mark's point, which is the centre of the image.
        QRectF imageRect(QPointF(-imageSize.width() / 2, -imageSize.height() / 2), imageSize);
        QRectF labelRect;
        if (!look.text.isEmpty()) {
            const double w =
                imageSize.isEmpty() ? QFontMetricsF(look.font).horizontalAdvance(look.text) + 4 : imageSize.width();
            // The label is measured up from the image's bottom edge. A 40 by 60 image with offset
            // 20 and label height 16 puts the label from y = 10 to 26, as wide as the image.
            // Without an image the label is placed from the point itself and is as wide as its
            // text plus 4.
            const double bottom = imageSize.isEmpty() ? 0 : imageRect.bottom();
            labelRect = QRectF(-w / 2, bottom - look.labelBottomOffset, w, look.labelHeight);
        }
        const QRectF rect = imageRect.united(labelRect);
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels so that it stays sharp on a dense screen, and at least 1 by 1 so
        // that an empty look still gives a pixmap that can be painted on.
        QPixmap pic((rect.size() * dpr).toSize().expandedTo(QSize(1, 1)));
        pic.setDevicePixelRatio(dpr);
        pic.fill(Qt::transparent);
        QPainter p(&pic);
        // Moves the origin so that coordinates relative to the mark, which may be negative, fall
        // inside the pixmap.
        p.translate(-rect.topLeft());
        if (!look.image.isNull())
            p.drawPixmap(imageRect.topLeft(), look.image);
        if (!labelRect.isEmpty()) {
            p.setFont(look.font);
            p.setPen(look.textColor);
            p.drawText(labelRect, Qt::AlignCenter | Qt::TextDontClip, look.text);
        }
        p.end();
        composed = m_composed.insert(key, {pic, rect});
        // Grows only. Painting and markAt() widen their search by this value, and a smaller one
        // would miss marks whose picture reaches in from outside. A rectangle from (-20, -30) to
        // (20, 30) gives 30.
        for (const QPointF& c : {rect.topLeft(), rect.bottomRight()})
            m_maxLookExtent = std::max({m_maxLookExtent, std::abs(c.x()), std::abs(c.y())});
    }
    return *m_looks.insert(id, *composed);
}

std::optional<MapView::MarkId> MapView::markAt(const QPointF& pt) {
    // Looks reach at most m_maxLookExtent from their mark; grow the search by
    // that much (and by a default look's size before any look was built).
    const double reach = std::max(m_maxLookExtent, 24.0);
    // Tests the whole rectangle of the look, so transparent corners count as hits. The look is
    // built here when the mark has not been painted yet.
    const auto covers = [&](MarkId id, const MapPoint& at) {
        return lookFor(id).rect.translated(toScreen(at)).contains(pt);
    };
    return m_marks.topmost(toWorld(pt - QPointF(reach, reach)), toWorld(pt + QPointF(reach, reach)), covers);
}

// ---- member's position ------------------------------------------------------

void MapView::setShowsUserLocation(bool shows) {
    // Being shown and listening are compared separately, because showUserLocationAt() shows the
    // member with the source stopped; a later call with true must still start it.
    const bool listening = m_location && m_location->isRunning();
    if (shows == m_showsUser && shows == listening)
        return;
    m_showsUser = shows;
    if (shows) {
        if (!m_location) {
            // Created at the first showing and kept when hidden again, so the signal is connected
            // only once.
            m_location = new LocationService(this);
            connect(m_location, &LocationService::fixed, this, &MapView::updateUserLocation);
        }
        m_location->start();
    } else if (m_location) {
        m_location->stop();
    }
    update();
}

void MapView::updateUserLocation(const LocationFix& fix) {
    const std::optional<LocationFix> was = m_user;
    m_user = fix;
    // The first fix counts as moved, which also keeps the heading comparison below from reading an
    // empty was. When the map does not follow, the old and the new square are repainted, the old
    // one to erase the member there.
    const bool moved = !was || was->coord != fix.coord;
    // A still member on a still map draws nothing new: sources repeat a fix every second.
    if (m_tracking == Tracking::Follow && (moved || m_anim || !(m_center == toMapPoint(fix.coord))))
        setCenter(fix.coord, true);
    else if (moved || was->heading != fix.heading)
        update(userRect(was).united(userRect(fix)));
}

QRect MapView::userRect(const std::optional<LocationFix>& fix) const {
    if (!m_showsUser || !fix)
        return {};
    // The dot with its white ring, or the picture turned any way; a little more for antialiasing.
    const QSizeF s = m_userImage.isNull() ? QSizeF(20, 20) : m_userImage.deviceIndependentSize();
    // Half the diagonal covers the picture at every angle; the 20 by 20 dot gives about 14.1 plus
    // 2.
    const double r = std::hypot(s.width(), s.height()) / 2 + 2;
    const QPointF at = toScreen(toMapPoint(fix->coord));
    return QRectF(at - QPointF(r, r), at + QPointF(r, r)).toAlignedRect();
}

void MapView::showUserLocationAt(const LocationFix& fix) {
    // Stops the view's own source, so that its next fix does not replace the one given here.
    if (m_location)
        m_location->stop();
    if (!m_showsUser) {
        // Set before update(), because userRect() is empty while the member is not shown.
        m_showsUser = true;
        update(userRect(fix));
    }
    updateUserLocation(fix);
}

void MapView::setUserLocationImage(const QPixmap& image) {
    m_userImage = image;
    update();
}

void MapView::setTracking(Tracking t) {
    m_tracking = t;
    // Without a fix yet nothing moves here; the first one to arrive centres the map in
    // updateUserLocation().
    if (t == Tracking::Follow && m_user)
        setCenter(m_user->coord, true);
}

// ---- overlays, scale, roads, tiles ----------------------------------------

MapView::OverlayId MapView::addPolyline(const QList<GeoCoord>& points, const QPixmap& texture, qreal width,
                                        const QColor& color) {
    Overlay o{{}, texture, width, color};
    // Kept in world coordinates, so panning and zooming need no change to the overlay.
    for (const GeoCoord& c : points)
        o.points.append(toMapPoint(c));
    const OverlayId id = m_nextOverlay++;
    m_overlays.insert(id, o);
    update();
    return id;
}

void MapView::removeOverlay(OverlayId id) {
    m_overlays.remove(id);
    update();
}

void MapView::setShowsScale(bool shows) {
    m_showsScale = shows;
    update();
}

void MapView::setScalePosition(const QPoint& topLeft) {
    m_scalePos = topLeft;
    update();
}

void MapView::setRoadFile(const QString& path) {
    m_roads = loadRoads(path);
    // Rebuilt in step with m_roads: entry i of both lists is the same road, and paintRoads()
    // depends on that.
    m_roadPoints.clear();
    for (const Road& r : std::as_const(m_roads)) {
        QList<MapPoint> pts;
        for (const GeoCoord& c : r.points)
            pts.append(toMapPoint(c));
        m_roadPoints.append(pts);
    }
    update();
}

int MapView::tilesLoaded() const {
    return m_tiles ? m_tiles->tilesKept() : 0;
}

MapView::TileSpan MapView::tileSpan() const {
    TileSpan s;
    // Tiles of the nearest whole level are stretched to the real zoom: 12.4 uses level 12 at about
    // 338 pixels a tile, 12.6 uses level 13 at about 194.
    s.z = std::clamp(int(std::lround(m_zoom)), 0, 19);
    s.n = 1 << s.z;
    s.size = kTileSize * std::exp2(m_zoom - s.z);
    const MapPoint tl = toWorld({0, 0}), br = toWorld({double(width()), double(height())});
    // Columns are not clamped, because the world repeats sideways. Rows are, as there is nothing
    // above or below the world.
    s.x0 = int(std::floor(tl.x * s.n));
    s.x1 = int(std::floor(br.x * s.n));
    s.y0 = std::max(0, int(std::floor(tl.y * s.n)));
    s.y1 = std::min(s.n - 1, int(std::floor(br.y * s.n)));
    return s;
}

void MapView::paintTiles(QPainter& p) {
    const TileSpan s = tileSpan();
    for (int y = s.y0; y <= s.y1; ++y)
        for (int x = s.x0; x <= s.x1; ++x) {
            // Fetched by the wrapped column but drawn at the unwrapped one, so repeats of the
            // world land side by side. A null tile leaves the background showing until
            // tileArrived() asks for a repaint.
            const QPixmap tile = m_tiles->tile(s.z, wrappedColumn(x, s.n), y);
            if (!tile.isNull())
                p.drawPixmap(QRectF(toScreen({double(x) / s.n, double(y) / s.n}), QSizeF(s.size, s.size)), tile,
                             tile.rect());
        }
}

void MapView::tileArrived(int z, int x, int y) {
    // Another view's tile is drawn here only when it lies in this view.
    const TileSpan s = tileSpan();
    if (!isVisible() || z != s.z || y < s.y0 || y > s.y1)
        return;
    // Zoomed far out, one tile can show in several columns; the first match is enough, since
    // update() repaints the whole view.
    for (int col = s.x0; col <= s.x1; ++col)
        if (wrappedColumn(col, s.n) == x) {
            update();
            return;
        }
}

void MapView::paintRoads(QPainter& p, const QRect& dirty) {
    // The margin keeps roads whose line runs just outside the area but whose width reaches into
    // it.
    const QRectF view = QRectF(dirty).adjusted(-40, -40, 40, 40);
    const double mpp = metresPerPixel();
    // Widths in metres on the ground, never thinner than a hairline.
    const double mainWidth = std::max(2.0, 18 / mpp), streetWidth = std::max(1.0, 10 / mpp);
    QList<QPolygonF> shown;
    // Roads out of view leave gaps, so this maps each kept polygon back to its entry in m_roads.
    QList<int> shownIndex;
    for (int i = 0; i < m_roadPoints.size(); ++i) {
        QPolygonF poly;
        for (const MapPoint& mp : m_roadPoints[i])
            poly.append(toScreen(mp));
        if (!poly.boundingRect().intersects(view))
            continue;
        shown.append(poly);
        shownIndex.append(i);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // All casings are drawn before any fill, so at a crossing no road's edge cuts across another
    // road's surface.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < shown.size(); ++k) {
            const Road& r = m_roads[shownIndex[k]];
            const double w = r.main ? mainWidth : streetWidth;
            const QColor casing(210, 205, 195), fill = r.main ? QColor(255, 236, 170) : QColor(Qt::white);
            p.setPen(
                QPen(pass == 0 ? casing : fill, pass == 0 ? w + 2 : w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(shown[k]);
        }
    if (mpp > 6)
        return; // names only where they fit
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetricsF fm(f);
    for (int k = 0; k < shown.size(); ++k) {
        const Road& r = m_roads[shownIndex[k]];
        const QPolygonF& poly = shown[k];
        // The name goes on the longest segment whose middle lies in the widget.
        int best = 0;
        double bestLen = 0;
        for (int i = 0; i + 1 < poly.size(); ++i) {
            const double len = QLineF(poly[i], poly[i + 1]).length();
            if (len > bestLen && QRectF(rect()).contains((poly[i] + poly[i + 1]) / 2)) {
                best = i;
                bestLen = len;
            }
        }
        const double textWidth = fm.horizontalAdvance(r.name);
        // A name 60 pixels wide needs a segment of 80. With no suitable segment bestLen is 0, so
        // the road is left out here, which also keeps the access to best + 1 below within the
        // list.
        if (bestLen < textWidth + 20)
            continue;
        QLineF seg(poly[best], poly[best + 1]);
        // QLineF measures angles counterclockwise while QPainter turns clockwise, hence the minus.
        double angle = -seg.angle();
        double dir = 1; // +1 when the text runs the way the points go
        if (angle < -90 || angle > 90) {
            angle += 180;
            dir = -1;
        }
        p.save();
        p.translate(seg.center());
        p.rotate(angle);
        QPainterPath path;
        path.addText(-textWidth / 2, fm.ascent() / 2 - 1, f, r.name);
        // The pale outline goes down first and the fill over it, so the name stays readable on any
        // road colour.
        p.setPen(QPen(QColor(255, 255, 255, 220), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.fillPath(path, QColor(90, 90, 90));
        if (r.oneway) {
            // An arrow beyond the name, pointing the way traffic goes.
            const double x = dir * (textWidth / 2 + 10);
            // The tip lies on the dir side of x, so when the text was turned by 180 degrees the
            // arrow still points along the order of the road's points.
            QPolygonF arrow{{x + dir * 5, 0}, {x - dir * 3, -4}, {x - dir * 3, 4}};
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 120, 120));
            p.drawPolygon(arrow);
        }
        p.restore();
    }
}

void MapView::paintScale(QPainter& p) {
    const double mpp = metresPerPixel();
    // The steps ascend, so the last one that fits into 80 pixels wins. At 3 metres per pixel 200
    // metres take 67 pixels and 500 would take 167, so 200 is shown. If none fits, 5 stays.
    double metres = 5;
    for (double m : {5., 10., 20., 50., 100., 200., 500., 1000., 2000., 5000., 10000., 20000., 50000., 100000., 200000.,
                     500000., 1000000.})
        if (m / mpp <= 80)
            metres = m;
    const double len = metres / mpp;
    const QPointF o = m_scalePos;
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.drawText(QRectF(o.x(), o.y(), 120, 12), Qt::AlignLeft | Qt::AlignVCenter, niceScaleText(metres));
    const double y = o.y() + 16;
    p.drawPolyline(QPolygonF{{o.x(), y - 4}, {o.x(), y}, {o.x() + len, y}, {o.x() + len, y - 4}});
}

void MapView::paintUser(QPainter& p) {
    // Needs a fix in m_user; paintEvent() checks for one before calling.
    const QPointF at = toScreen(toMapPoint(m_user->coord));
    if (!QRectF(rect()).adjusted(-40, -40, 40, 40).contains(at))
        return;
    p.save();
    p.translate(at);
    if (!m_userImage.isNull()) {
        // The heading is clockwise from north, the way QPainter turns, so the picture has to point
        // up when unturned.
        if (m_user->heading)
            p.rotate(*m_user->heading);
        const QSizeF s = m_userImage.deviceIndependentSize();
        p.drawPixmap(QPointF(-s.width() / 2, -s.height() / 2), m_userImage);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(30, 130, 240));
        p.drawEllipse(QPointF(0, 0), 7, 7);
    }
    p.restore();
}

void MapView::paintEvent(QPaintEvent* e) {
    // Only what lies in the changed part is drawn: a moving member repaints a small square.
    const QRect dirty = e->rect();
    QPainter p(this);
    p.fillRect(dirty, QColor(242, 239, 233));
    if (m_tiles)
        paintTiles(p);
    else
        paintRoads(p, dirty);

    p.setRenderHint(QPainter::Antialiasing);
    for (const Overlay& o : std::as_const(m_overlays)) {
        QPolygonF line;
        for (const MapPoint& mp : o.points)
            line.append(toScreen(mp));
        const QBrush brush = o.texture.isNull() ? QBrush(o.color) : QBrush(o.texture);
        p.setPen(QPen(brush, o.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
    }

    // Marks whose looks may reach into the view.
    const double reach = m_maxLookExtent + 24;
    // Ids come in ascending order, so later marks are painted over earlier ones, matching the
    // order in which markAt() tries them.
    const QList<MarkId> visible = m_marks.in(toWorld(QPointF(dirty.topLeft()) - QPointF(reach, reach)),
                                             toWorld(QPointF(dirty.bottomRight()) + QPointF(reach, reach)));
    for (MarkId id : visible) {
        const CachedLook& look = lookFor(id);
        p.drawPixmap(look.rect.topLeft() + toScreen(m_marks.find(id)->at), look.composed);
    }
    // Looks of marks that left the view are built again when they come back.
    if (dirty == rect() && m_looks.size() > visible.size()) {
        // Only a full repaint knows every mark in view; after a partial one this would throw away
        // looks still on screen.
        QHash<MarkId, CachedLook> kept;
        for (MarkId id : visible)
            kept.insert(id, m_looks.value(id));
        m_looks.swap(kept);
    }

    if (m_showsUser && m_user)
        paintUser(p);
    if (m_showsScale)
        paintScale(p);
}

// ---- gestures ----------------------------------------------------------------

void MapView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // Stops a glide at once, so that a drag starts from where the map stands now.
    stopAnimation();
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = e->position();
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pressed)
        return;
    // m_lastPos still holds the press position here, so the first drag step includes the distance
    // held back and the map catches up with the pointer.
    if (!m_dragging && QLineF(m_pressPos, e->position()).length() < kTapSlop)
        return;
    m_dragging = true;
    // Ends following, or the next fix would pull the map back to the member.
    m_tracking = Tracking::None;
    m_pendingRegion.reset();
    const QPointF d = e->position() - m_lastPos;
    m_lastPos = e->position();
    // Subtracted because the ground follows the pointer: dragging right moves the centre west.
    m_center = {m_center.x - d.x() / scale(), m_center.y - d.y() / scale()};
    update();
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pressed || e->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // The end of a drag reports the region only and selects nothing under the pointer.
        Q_EMIT regionChanged(true);
        return;
    }
    if (const auto id = markAt(e->position()))
        Q_EMIT markSelected(*id, markRecord(*id));
    else
        Q_EMIT blankTapped(coordForPoint(e->position()));
}

void MapView::wheelEvent(QWheelEvent* e) {
    // A usual wheel notch is 120 units and changes the zoom by half a level; a touchpad step of 30
    // changes it by 0.125. Purely sideways scrolling gives 0 and is ignored.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    zoomAbout(e->position(), m_zoom + steps * 0.5);
    Q_EMIT regionChanged(true);
}

bool MapView::event(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the relative change of this step: 0.1 adds log2(1.1), about 0.14 of a
            // level. The region is reported once, when the gesture ends.
            zoomAbout(g->position(), m_zoom + std::log2(1 + g->value()));
            return true;
        }
        if (g->gestureType() == Qt::EndNativeGesture) {
            Q_EMIT regionChanged(true);
            return true;
        }
    } else if (e->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
            // The factor is relative to the previous step, so the steps add up in m_zoom; doubling
            // is one level. The logarithm needs a factor above 0.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged && pinch->scaleFactor() > 0)
                zoomAbout(mapFromGlobal(pinch->centerPoint()), m_zoom + std::log2(pinch->scaleFactor()));
            if (pinch->state() == Qt::GestureFinished)
                Q_EMIT regionChanged(true);
            ge->accept(pinch);
            return true;
        }
    }
    // Everything else, painting and mouse events included, reaches its handler through the base
    // class.
    return QWidget::event(e);
}

} // namespace kvr
