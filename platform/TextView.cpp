/*
 * A plain-text editor that gives up the focus when the mouse is pressed elsewhere in its window.
 * To notice such presses it filters the whole application's events, from gaining the focus until
 * losing it.
 */
#include "platform/TextView.h"

#include "platform/Widgets.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>

namespace kvr {

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(systemFont(15));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 0.5px solid rgb(232,232,232);"
                                 " border-radius: 3px; }"));
}

void TextView::setTextColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void TextView::insertFromMimeData(const QMimeData* source) {
    if (source)
        insertPlainText(source->text());
}

void TextView::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    qApp->installEventFilter(this);
}

void TextView::focusOutEvent(QFocusEvent* e) {
    qApp->removeEventFilter(this);
    QPlainTextEdit::focusOutEvent(e);
}

bool TextView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf() spares presses on the field's own viewport and scroll bars, and the
        // window test spares those in other windows. The press is not consumed, so the widget
        // under it still reacts.
        if (w && w != this && !isAncestorOf(w) && w->window() == window())
            clearFocus();
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

} // namespace kvr
