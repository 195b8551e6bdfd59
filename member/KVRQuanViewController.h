#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

// The community tab: not open yet.
class KVRQuanViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRQuanViewController(QWidget* parent = nullptr);

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    QWidget* m_label = nullptr;
};

} // namespace kvr
