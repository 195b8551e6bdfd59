#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRValidateModel.h"

#include <QList>

namespace kvr {

class Button;

// A car's inspection checklist, titled with its VIN: seven rows, each with
// its item's title and who submitted it when ("姓名  时间" while nobody
// did). A row opens its item page. Back, by the button or a swipe from the
// edge, returns to the root of the stack, past the stopped scanner.
class KVRValidateListViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRValidateListViewController(QWidget* parent = nullptr);

    void setVinStr(const QString& vin) { m_vinStr = vin; }
    QString vinStr() const { return m_vinStr; }
    // Refills the rows.
    void setDataList(const QList<KVRValidateModelPtr>& list);
    const QList<KVRValidateModelPtr>& dataList() const { return m_dataList; }
    // The row of item 1 to 7.
    Button* row(int item) const { return m_labArr.value(item - 1); }

    void labAction(int tag);
    void backAction() override;
    ViewController* interactivePopTarget() const override;

protected:
    void viewDidLoad() override;

private:
    void butSearch();

    QString m_vinStr;
    QList<KVRValidateModelPtr> m_dataList;
    QList<Button*> m_labArr;
};

} // namespace kvr
