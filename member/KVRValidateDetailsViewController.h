#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRValidateModel.h"

namespace kvr {

class Button;
class TextView;

// One checklist item: done ("  完成") or not ("  未完成") and a remark,
// submitted with 90001. A tap chooses the button tapped; the item's own
// status stands until then ("1"/"2" show as a choice). With neither chosen
// nothing is sent: "请选择完成状态". An accepted submit toasts, pops the page and posts
// AppDelegate::reloadValidateData, also when the page has gone meanwhile.
class KVRValidateDetailsViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRValidateDetailsViewController(QWidget* parent = nullptr);

    void setVinStr(const QString& vin) { m_vinStr = vin; }
    QString vinStr() const { return m_vinStr; }
    // The item's record as the checklist last received it, or none.
    void setModel(const KVRValidateModelPtr& model) { m_model = model; }
    KVRValidateModelPtr model() const { return m_model; }
    void setItemCount(int item) { m_itemCount = item; }
    int itemCount() const { return m_itemCount; }

    QString itemStatusStr() const { return m_itemStatusStr; }
    bool butYesIsEnabled() const { return m_butYesIsEnabled; }
    bool butNoIsEnabled() const { return m_butNoIsEnabled; }

    // tag 100: "  完成", 101: "  未完成".
    void butAction(int tag);
    void submitActin();

protected:
    void viewDidLoad() override;

private:
    void showChoice();
    void _loadValuationData();

    QString m_vinStr;
    KVRValidateModelPtr m_model;
    int m_itemCount = 0;
    QString m_itemStatusStr;
    bool m_butYesIsEnabled = false;
    bool m_butNoIsEnabled = false;
    Button* m_butYes = nullptr;
    Button* m_butNo = nullptr;
    TextView* m_textView = nullptr;
    Button* m_submitButton = nullptr;
};

} // namespace kvr
