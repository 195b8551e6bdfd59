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

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

}  // namespace kvr::bench
