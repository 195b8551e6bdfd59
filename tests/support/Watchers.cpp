/*
 * Counts live widgets and objects, so that two snapshots can be compared for leaks, and logs paint
 * events through an event filter that merely looks on.
 */
#include "Watchers.h"

#include <QApplication>
#include <QPaintEvent>

#include "Ui.h"

namespace kvr::test {

LiveObjects liveObjects() {
    processEvents();
    LiveObjects live;
    live.widgets = QApplication::allWidgets().size();
    QList<QObject*> roots{QCoreApplication::instance()};
    // A window with a parent, such as a dialog, is already counted in its parent's tree.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parent())
            roots.append(w);
    for (QObject* root : roots)
        live.objects += 1 + root->findChildren<QObject*>().size();
    return live;
}

void PrintTo(const LiveObjects& live, std::ostream* os) {
    *os << live.widgets << " widgets, " << live.objects << " objects";
}

PaintLog::PaintLog(QWidget* root) : m_root(root) {
    root->installEventFilter(this);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool PaintLog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        auto* w = static_cast<QWidget*>(watched);
        // Shifts the region by the widget's offset: for a child at (10, 20), its corner is logged
        // as (10, 20).
        m_paints.append({w, static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(m_root, QPoint()))});
    }
    // False passes the event on, so the widget still paints.
    return false;
}

QRegion PaintLog::painted() const {
    QRegion all;
    for (const Paint& p : m_paints)
        all += p.region;
    return all;
}

} // namespace kvr::test
