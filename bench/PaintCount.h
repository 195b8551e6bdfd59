// Widgets painted by the event loop, for figures that paint only what changed.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace kvr::bench {

class PaintCount : public QObject {
public:
    PaintCount() { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    qint64 paints = 0;

    // Paints what the changes asked to repaint, as the event loop would next.
    static void paintPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }
    // A window shown is painted only once the platform says it is exposed, which it says
    // through the event loop.
    static void exposeShown() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

} // namespace kvr::bench
