#pragma once
#include <QWidget>
#include <functional>

namespace kvr {

// View transitions of the phone. With animations off each one completes at
// once, before the call returns.
namespace Transitions {

// Turns container over, its left edge coming forward: change() runs at once
// and what it shows is turned into view over durationMs (ease-out).
void flipFromLeft(QWidget* container, int durationMs, const std::function<void()>& change);

// The opacity a widget is shown with. Alpha 0 hides it, so it takes no
// touches; any other alpha shows it.
qreal alpha(const QWidget* w);
void setAlpha(QWidget* w, qreal alpha);
// Fades w to alpha over durationMs; done runs when the fade ends, also when
// a later fade of the same widget cuts it short.
void fade(QWidget* w, qreal alpha, int durationMs, std::function<void()> done = {});

} // namespace Transitions
} // namespace kvr
