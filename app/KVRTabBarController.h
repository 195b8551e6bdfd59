#pragma once
#include "platform/TabBarController.h"

#include <QList>

namespace kvr {

class ImageView;
class Timer;
class WBTabBarButton;

// The four-tab shell with its custom bar and the 30-second heartbeat.
class KVRTabBarController : public TabBarController {
    Q_OBJECT
public:
    explicit KVRTabBarController(QWidget* parent = nullptr);
    // The shell when it is the window's root.
    static KVRTabBarController* root();

    Timer* timer() const { return m_timer; }
    void stopHeartbeat();
    ImageView* unRead() const { return m_unRead; }
    void showUnreadDot(bool show);
    QList<WBTabBarButton*> barButtons() const { return m_barButtons; }
    void barButtonAction(WBTabBarButton* button);
    void heartTest();

protected:
    void viewDidLoad() override;

private:
    QWidget* m_tabBarView = nullptr;
    QList<WBTabBarButton*> m_barButtons;
    Timer* m_timer = nullptr;
    ImageView* m_unRead = nullptr;
};

} // namespace kvr
