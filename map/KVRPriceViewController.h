#pragma once
#include "app/core/KVRBaseViewController.h"
#include "map/KVRAreaModel.h"

#include <QList>
#include <optional>

class QLabel;

namespace kvr {

class Button;
class PagingScrollView;
class PickerView;
class SlideMenuPrice;
class TextField;

// The fee calculator: four tariff pages (rental, car reservation, pile
// reservation, abnormal return), each with its minutes and the service area;
// "开始计算" asks the server for the fee. The area picker slides up from the
// bottom; the areas load once, and the one whose code is the car's areaId is
// preselected.
class KVRPriceViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRPriceViewController(QWidget* parent = nullptr);

    // The car's area code; set before the push.
    void setAreaId(const QString& areaId) { m_areaId = areaId; }
    QString areaId() const { return m_areaId; }

    // Shown in the area labels until the areas have arrived.
    static QString defaultAreaName() { return QStringLiteral("暂无区域"); }
    static QString noResultText() { return QStringLiteral("暂未计算"); }

    int currentPage() const { return m_currentPage; }
    int pickerRow() const { return m_pickerRow; }
    bool pickerUpDown() const { return m_pickerUpDown; }
    // Absent until a 40003 answer succeeded.
    const std::optional<QList<KVRAreaModelPtr>>& areaList() const { return m_areaList; }
    PickerView* pickerView() const { return m_pickerView; }
    int pickerViewH() const { return m_pickerViewH; }

    void jsAction();
    void selectAction();

protected:
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void _initListView();
    void _initMenuBar();
    void _loadAreaListData();
    void didSlideMenuClickedButtonAtIndex(int index);
    void didSelectRow(int row);
    void showAreaName(const QString& name);
    void endEditing();
    void slidePicker(bool up);
    void showFee(bool ok, const QVariantMap& answer);

    QString m_areaId;
    QWidget* m_listView = nullptr;
    SlideMenuPrice* m_menu = nullptr;
    PagingScrollView* m_scrollView = nullptr;
    QList<TextField*> m_tFArr;
    QList<QLabel*> m_labArr;
    PickerView* m_pickerView = nullptr;
    bool m_pickerUpDown = false;
    std::optional<QList<KVRAreaModelPtr>> m_areaList;
    int m_currentPage = 0;
    int m_pickerRow = 0;
    QLabel* m_jsjgLab = nullptr;
    Button* m_jsBut = nullptr;
    int m_pickerViewH = 0;
};

} // namespace kvr
