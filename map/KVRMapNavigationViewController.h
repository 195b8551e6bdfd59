#pragma once
#include "app/core/KVRBaseViewController.h"
#include "platform/Geo.h"
#include "platform/NavigationService.h"

namespace kvr {

class NavigationController;

// Hands a drive to a charging pile over to the navigation service: plans a
// driving route when loaded and, once planned, shows the guidance screen.
// A failed plan (after its message) and leaving the guidance both return to
// the root of the stack; leaving this screen drops a plan still running.
class KVRMapNavigationViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMapNavigationViewController(QWidget* parent = nullptr);

    // Pushes the hand-over titled "充电桩导航" from the member's last fix to
    // the position at lat/lng (server texts). Without a fix or with a
    // position that does not read it toasts and pushes nothing (null).
    static KVRMapNavigationViewController* push(NavigationController* nav, const QString& lat, const QString& lng);

    void setStartPoint(const GeoCoord& p) { m_startPoint = p; }
    void setEndPoint(const GeoCoord& p) { m_endPoint = p; }
    GeoCoord startPoint() const { return m_startPoint; }
    GeoCoord endPoint() const { return m_endPoint; }
    NavigationService* navigationService() const { return m_service; }

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    void startNavi();
    void returnToRoot();

    GeoCoord m_startPoint;
    GeoCoord m_endPoint;
    NavigationService* m_service = nullptr;
};

} // namespace kvr
