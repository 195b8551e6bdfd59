#pragma once
#include "app/core/KVRScanBaseViewController.h"

#include <QPointer>

namespace kvr {

class KVRValidateListViewController;

// The inspection scanner ("扫码验车"): a 17-unit code is a VIN, whose
// checklist (90002) it pushes; any other code closes it with "扫码失败".
// While on its stack it refreshes that checklist on every
// AppDelegate::reloadValidateData.
class KVRValidateViewController : public KVRScanBaseViewController {
    Q_OBJECT
public:
    explicit KVRValidateViewController(QWidget* parent = nullptr);

    KVRValidateListViewController* listCtrl() const;
    void reloadValidateAction();

protected:
    void codeRead(const QString& text) override;

private:
    void _loadValidate(bool push);

    QPointer<KVRValidateListViewController> m_listCtrl;
};

} // namespace kvr
