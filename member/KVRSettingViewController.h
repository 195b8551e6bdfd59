#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Switch;

// Settings: password change, update check, automatic login.
class KVRSettingViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRSettingViewController(QWidget* parent = nullptr);
    // "1" (the staff card) adds the inspection row.
    void setCardType(const QString& cardType) { m_cardType = cardType; }
    QString cardType() const { return m_cardType; }

    void editPasswdAction();
    void upAction();
    void chanageAutoLogin(bool on);
    // The inspection scanner, "扫一扫验车".
    void ycBtnAction();
    QString downloadUrlStr() const { return m_downloadUrlStr; }

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _initView();
    void offerUpdate();
    void upgrade();

    QString m_cardType;
    QString m_downloadUrlStr;
    Switch* m_autoLoginSwitch = nullptr;
};

} // namespace kvr
