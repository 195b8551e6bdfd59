#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QStringList>

namespace kvr {

class AlertView;

// The start-up screen: shows the splash picture, asks the server whether this
// client is current, offers the over-the-air update when it is not, and
// otherwise chooses the window's next root (the tab shell after an automatic
// login, or the login screen).
class KVRInitViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRInitViewController(QWidget* parent = nullptr);

    // The client's own version; testers set another before the screen shows.
    void setAppVersion(const QString& v) { m_appVersion = v; }
    QString appVersion() const { return m_appVersion; }
    QString downloadUrl() const { return m_downloadUrl; }

    // "2" Wi-Fi, "1" mobile data, "0" no network, "" anything else.
    static QString isReachabilityNetwork();
    void exitApplication();

protected:
    void viewDidAppear(bool animated) override;

private:
    enum class Waiting { Nothing, Version, Login };

    void _loadAppVersionData();
    void _initRootCtrl();
    void showLoginStack();
    void offerUpdate();
    void updateAlertAnswered(int tag, int index);
    // The installer link could not be handed over: toast and go on.
    void updateNotHandedOver();

    QString m_appVersion;
    QString m_downloadUrl;
    QString m_networkKind;
    bool m_sent = false;
    bool m_rootChosen = false;
    Waiting m_waiting = Waiting::Nothing;
};

} // namespace kvr
