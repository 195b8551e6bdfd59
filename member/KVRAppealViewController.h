#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Button;
class TextView;

// Appeals a rental order: a text of at least fifteen characters, sent with
// 70004.
class KVRAppealViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRAppealViewController(QWidget* parent = nullptr);

    void setRentNum(const QString& rentNum) { m_rentNum = rentNum; }
    QString rentNum() const { return m_rentNum; }
    TextView* textView() const { return m_textView; }
    Button* submitButton() const { return m_submitButton; }

    void submitActin();

protected:
    void viewDidLoad() override;

private:
    void _initViews();
    void _loadValuationData();

    QString m_rentNum;
    TextView* m_textView = nullptr;
    Button* m_submitButton = nullptr;
};

} // namespace kvr
