#pragma once
#include <QHash>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

#include "platform/Geo.h"

namespace kvr {

// The map's marks, each a point bound to a record, filed in a grid of about
// 500-m cells so that what lies in a rectangle is found without visiting every
// mark. Ids grow from 1 and are never reused; a later mark is drawn over an
// earlier one, so lists come in id order.
class MapMarkIndex {
public:
    using MarkId = quint64;
    struct Mark {
        MapPoint at;
        QVariant record;
    };

    MarkId add(const MapPoint& at, const QVariant& record);
    // False when there was no such mark.
    bool remove(MarkId id);
    const Mark* find(MarkId id) const;
    int size() const { return int(m_marks.size()); }
    bool isEmpty() const { return m_marks.isEmpty(); }

    // Marks whose points lie in the rectangle, edges included, lowest id first.
    QList<MarkId> in(const MapPoint& topLeft, const MapPoint& bottomRight) const;
    // The topmost mark with its point in the rectangle that `covers` accepts.
    std::optional<MarkId> topmost(const MapPoint& topLeft, const MapPoint& bottomRight,
                                  const std::function<bool(MarkId, const MapPoint&)>& covers) const;

private:
    static quint64 cellKey(const MapPoint& p);

    QHash<MarkId, Mark> m_marks;
    QHash<quint64, QList<MarkId>> m_grid;
    MarkId m_nextId = 1;
};

} // namespace kvr
