/*
 * Files marks by grid cell, so that a rectangle query looks only at marks near it. Each mark is
 * held by id in m_marks and listed in one cell of m_grid; add() and remove() change both together.
 * in() gathers and sorts the ids, and topmost() walks that list from its end.
 */
#include "platform/MapMarkIndex.h"

#include <algorithm>
#include <cmath>

namespace kvr {
namespace {

constexpr double kCellsPerSide = 65536.0; // cells of about 500 m in the district

} // namespace

// Packs the column into the high 32 bits and the row into the low ones; x = 0.5 gives column
// 32768. Points outside 0 to 1 are filed in the edge cells.
quint64 MapMarkIndex::cellKey(const MapPoint& p) {
    const auto ix = quint64(std::clamp(std::floor(p.x * kCellsPerSide), 0.0, kCellsPerSide - 1));
    const auto iy = quint64(std::clamp(std::floor(p.y * kCellsPerSide), 0.0, kCellsPerSide - 1));
    return (ix << 32) | iy;
}

MapMarkIndex::MarkId MapMarkIndex::add(const MapPoint& at, const QVariant& record) {
    const MarkId id = m_nextId++;
    m_marks.insert(id, Mark{at, record});
    m_grid[cellKey(at)].append(id);
    return id;
}

bool MapMarkIndex::remove(MarkId id) {
    const auto it = m_marks.constFind(id);
    if (it == m_marks.cend())
        return false;
    const quint64 key = cellKey(it->at);
    QList<MarkId>& cell = m_grid[key];
    cell.removeOne(id);
    // Empty cells are dropped, so that m_grid.size() counts filled cells, which in() compares
    // against.
    if (cell.isEmpty())
        m_grid.remove(key);
    m_marks.erase(it);
    return true;
}

const MapMarkIndex::Mark* MapMarkIndex::find(MarkId id) const {
    const auto it = m_marks.constFind(id);
    return it == m_marks.cend() ? nullptr : &*it;
}

QList<MapMarkIndex::MarkId> MapMarkIndex::in(const MapPoint& tl, const MapPoint& br) const {
    QList<MarkId> out;
    const double x0 = std::floor(tl.x * kCellsPerSide), x1 = std::floor(br.x * kCellsPerSide);
    const double y0 = std::floor(tl.y * kCellsPerSide), y1 = std::floor(br.y * kCellsPerSide);
    const auto inside = [&](const MapPoint& p) { return p.x >= tl.x && p.x <= br.x && p.y >= tl.y && p.y <= br.y; };
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > double(m_grid.size())) {
        // Zoomed far out: fewer filled cells than cells in the rectangle.
        for (auto it = m_grid.cbegin(); it != m_grid.cend(); ++it)
            for (MarkId id : *it)
                if (inside(m_marks.constFind(id)->at))
                    out.append(id);
    } else {
        // Starting at 0 keeps a negative double from being converted to an unsigned key.
        for (double x = std::max(0.0, x0); x <= x1; ++x)
            for (double y = std::max(0.0, y0); y <= y1; ++y) {
                const auto it = m_grid.constFind((quint64(x) << 32) | quint64(y));
                if (it == m_grid.cend())
                    continue;
                for (MarkId id : *it)
                    if (inside(m_marks.constFind(id)->at))
                        out.append(id);
            }
    }
    // Hash and cell order are arbitrary; topmost() relies on ascending ids.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<MapMarkIndex::MarkId>
MapMarkIndex::topmost(const MapPoint& tl, const MapPoint& br,
                      const std::function<bool(MarkId, const MapPoint&)>& covers) const {
    if (m_marks.isEmpty())
        return std::nullopt;
    const QList<MarkId> near = in(tl, br);
    for (auto it = near.crbegin(); it != near.crend(); ++it)
        if (covers(*it, m_marks.constFind(*it)->at))
            return *it;
    return std::nullopt;
}

} // namespace kvr
