#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Button;
class KVRFieldPanel;
class TextField;

// Registration, step two: logs the new member in, lets them choose a user
// name, then goes to the tab shell or to the identity photos.
class KVRUserInfoViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRUserInfoViewController(QWidget* parent = nullptr);

    void setUserName(const QString& name) { m_userName = name; }
    QString userName() const { return m_userName; }
    void setPassword(const QString& password) { m_password = password; }
    QString password() const { return m_password; }
    TextField* userNameTF() const { return m_userNameTF; }

    void longinAction();
    void uploadAction();
    void regUserName();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void layoutSubviews() override;

private:
    enum class Next { Nothing, Login, Upload };
    // The two actions need the session of this screen's own login: they wait
    // for a running login and start one when the last one failed.
    void whenLoggedIn(Next next);
    void startLogin(Next queued);
    void loginAnswered(bool ok);
    void perform(Next next);
    void updateButtons();

    QString m_userName;
    QString m_password;
    KVRFieldPanel* m_panel = nullptr;
    TextField* m_userNameTF = nullptr;
    Button* m_longinBut = nullptr;
    Button* m_uploadBut = nullptr;
    bool m_loginRunning = false;
    bool m_loggedIn = false;
    Next m_queued = Next::Nothing;
};

} // namespace kvr
