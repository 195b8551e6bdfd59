/*
 * Holds a shared message model and the labels that viewDidLoad fills from it; the setter does not
 * refresh them.
 */
#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRMessageModel.h"

class QLabel;

namespace kvr {

// One message: title, time and the whole text.
class KVRMsgDetailsViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRMsgDetailsViewController(QWidget* parent = nullptr);
    void setMsgModel(const KVRMessageModelPtr& model) { m_msgModel = model; }
    const KVRMessageModelPtr& msgModel() const { return m_msgModel; }

protected:
    void viewDidLoad() override;

private:
    KVRMessageModelPtr m_msgModel;
    // The labels are null until viewDidLoad has run.
    QLabel* m_titleLable = nullptr;
    QLabel* m_timeLable = nullptr;
    QLabel* m_detailLable = nullptr;
};

} // namespace kvr
