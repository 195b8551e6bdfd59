#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class ScrollView;

// About the application: a picture, the version and the company profile.
class KVRAboutViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRAboutViewController(QWidget* parent = nullptr);
    // The company profile shown below the version line.
    static QString companyProfile();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    ScrollView* m_scroll = nullptr;
};

} // namespace kvr
