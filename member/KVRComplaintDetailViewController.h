#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRAppealModel.h"

namespace kvr {

// One appeal as the list had it: its state, order, time and text, and the
// service's handling time and reply. Sends nothing.
class KVRComplaintDetailViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRComplaintDetailViewController(QWidget* parent = nullptr);

    void setAppealModel(const KVRAppealModelPtr& model) { m_appealModel = model; }
    const KVRAppealModelPtr& appealModel() const { return m_appealModel; }

protected:
    void viewDidLoad() override;

private:
    KVRAppealModelPtr m_appealModel;
};

} // namespace kvr
