// What a test watches besides the screen: the objects alive and the paints.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <ostream>

namespace kvr::test {

// What is alive now, after the deletions due: every widget, and every object
// in the trees of the application object and of the top-level widgets.
struct LiveObjects {
    qsizetype widgets = 0;
    qsizetype objects = 0;
    bool operator==(const LiveObjects&) const = default;
};
LiveObjects liveObjects();
void PrintTo(const LiveObjects& live, std::ostream* os);

// The paint events that reach a widget and its descendants (those there when
// the log starts), each with its region in the root's coordinates.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* root);
    struct Paint {
        QPointer<QWidget> widget;
        QRegion region;
    };
    const QList<Paint>& paints() const { return m_paints; }
    // Everything painted, in the root's coordinates.
    QRegion painted() const;
    void clear() { m_paints.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_root;
    QList<Paint> m_paints;
};

} // namespace kvr::test
