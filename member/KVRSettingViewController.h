#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// Settings: update check, automatic login.
class KVRSettingViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRSettingViewController(QWidget* parent = nullptr);
    // "1" (the staff card) adds the inspection row.
    void setCardType(const QString& cardType) { m_cardType = cardType; }
    QString cardType() const { return m_cardType; }

private:
    QString m_cardType;
};

} // namespace kvr
