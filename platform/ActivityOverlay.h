#pragma once
#include <QString>

namespace kvr {

// The indefinite spinner shown while a request runs. One for the window:
// showing it again replaces its text; any dismissal hides it.
class ActivityOverlay {
public:
    static void show(const QString& text = QString());
    static void dismiss();
    static bool isVisible();
    static QString text();
};

} // namespace kvr
