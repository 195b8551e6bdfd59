#pragma once
#include "app/core/KVRBaseViewController.h"

#include <memory>

namespace kvr {

class AppDelegate;
class Button;
class KVRFieldPanel;
class TextField;

// Where a member logs in with phone number and password.
class KVRLoginViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRLoginViewController(QWidget* parent = nullptr);

    TextField* userNameTF() const { return m_userNameTF; }
    TextField* pwdTF() const { return m_pwdTF; }
    Button* remembBut() const { return m_remembBut; }
    bool checkShow() const { return *m_checkShow; }

    void registerAction();
    void longinAction();
    void remembButAction();
    void forgetButAction();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _loadData();
    void loginAnswered(bool ok, const QVariantMap& answer);
    void setChecked(bool on);

    // Shared with a login on its way, which reads the box as it was last left.
    std::shared_ptr<bool> m_checkShow = std::make_shared<bool>(false);
    bool m_memberActed = false; // typed in a field or pressed the tick box
    Button* m_remembBut = nullptr;
    AppDelegate* m_delegate = nullptr;
    TextField* m_userNameTF = nullptr;
    TextField* m_pwdTF = nullptr;

    KVRFieldPanel* m_panel = nullptr;
    Button* m_loginBut = nullptr;
    QWidget* m_remembLabel = nullptr;
    Button* m_forgetBut = nullptr;
};

} // namespace kvr
