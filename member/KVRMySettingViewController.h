#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "app/core/KVRUserModel.h"
#include "platform/Widgets.h"
#include "member/KVRMessageModel.h"
#include "platform/SharedList.h"
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"
#include "rental/KVRMyCarModel.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace kvr {

// The Me tab's avatar: the picture "my" until a head photo is set, both
// clipped to a circle; a photo of another shape shows its middle square.
class KVRAvatarButton : public Button {
    Q_OBJECT
public:
    using Button::Button;
    void setImage(const QPixmap& photo);
    QPixmap image() const { return m_photo; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_photo;
};

// The Me tab, root of the fourth tab: the member's name and head photo, the
// counts of reservations, rented cars and messages, and the menu. It loads the
// member record and the three lists on every appearance and hands the very
// same list objects to the screens it opens.
class KVRMySettingViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMySettingViewController(QWidget* parent = nullptr);

    // The circular avatar; the profile screen sets a fresh head photo on it.
    KVRAvatarButton* topBut() const { return m_topBut; }
    const std::shared_ptr<KVRUserModel>& myInfo() const { return m_myInfo; }
    const SharedListPtr<KVRMessageModel>& messageList() const { return m_messageList; }
    const SharedListPtr<KVRAppointmentModel>& orderCarList() const { return m_orderCarList; }
    const SharedListPtr<KVRAppointmentModel>& orderStationList() const { return m_orderStationList; }
    const SharedListPtr<KVRMyCarModel>& myCarList() const { return m_myCarList; }
    bool isReadMsg() const { return m_isReadMsg; }

    void userInfoAction();
    void orderAction();
    void myCarAction();
    void myMessageAction();

    // TableViewDataSource
    int numberOfSections(TableView*) override { return int(m_listTitles.size()); }
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForHeader(TableView*, int section) override;
    int heightForFooter(TableView*, int section) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutSubviews() override;

private:
    enum Load { Profile, Messages, Reservations, Rentals, LoadCount };
    void _loadMyInfo();
    void didSelectRow(IndexPath index);
    void shareApp();
    void push(KVRMyBaseViewController* vc, const QString& title);
    // Numbers each load; an answer older than the last one handled is dropped.
    int beginLoad(Load load) { return ++m_sent[load]; }
    bool isCurrent(Load load, int seq);
    void setCount(QLabel* label, const QString& text, const QColor& color);
    // One of the list loads: the answer's records go to fill(); a failure
    // writes "加载失败" into that load's count.
    void loadList(const QString& cmd, Load load, std::function<void(KVRMySettingViewController*, const Answer&)> fill);

    QList<QStringList> m_listTitles;
    SharedListPtr<KVRMessageModel> m_messageList;
    SharedListPtr<KVRAppointmentModel> m_orderCarList;
    SharedListPtr<KVRAppointmentModel> m_orderStationList;
    SharedListPtr<KVRMyCarModel> m_myCarList;
    std::shared_ptr<KVRUserModel> m_myInfo;
    bool m_isReadMsg = false;
    std::array<int, LoadCount> m_sent{};
    std::array<int, LoadCount> m_handled{};

    KVRAvatarButton* m_topBut = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QLabel* m_myOrderCountLable = nullptr;
    QLabel* m_myCarCountLable = nullptr;
    QLabel* m_myMessageCountLable = nullptr;
    ImageView* m_unRead = nullptr;
    TableView* m_listTableView = nullptr;
};

} // namespace kvr
