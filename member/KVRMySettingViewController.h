#pragma once
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "app/core/KVRUserModel.h"
#include "member/MemberLists.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

#include <QStringList>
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
// member record and the member's three lists (MemberLists) on every
// appearance and hands the very same list objects to the screens it opens.
class KVRMySettingViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMySettingViewController(QWidget* parent = nullptr);

    // The circular avatar; the profile screen sets a fresh head photo on it.
    KVRAvatarButton* topBut() const { return m_topBut; }
    const std::shared_ptr<KVRUserModel>& myInfo() const { return m_myInfo; }
    const SharedListPtr<KVRMessageModel>& messageList() const { return m_lists->messages(); }
    const SharedListPtr<KVRAppointmentModel>& orderCarList() const { return m_lists->cars(); }
    const SharedListPtr<KVRAppointmentModel>& orderStationList() const { return m_lists->piles(); }
    const SharedListPtr<KVRMyCarModel>& myCarList() const { return m_lists->rentals(); }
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
    void _loadMyInfo();
    void didSelectRow(IndexPath index);
    void shareApp();
    void push(KVRMyBaseViewController* vc, const QString& title);
    void setCount(QLabel* label, const QString& text, const QColor& color);
    // Loads one of the member's lists; its answer shows in `count`: `filled`
    // after a success, "加载失败" after a failure.
    void loadList(MemberLists::List list, QLabel* KVRMySettingViewController::*count,
                  void (*filled)(KVRMySettingViewController*));
    void messagesFilled();

    QList<QStringList> m_listTitles;
    MemberLists* m_lists;
    std::shared_ptr<KVRUserModel> m_myInfo;
    bool m_isReadMsg = false;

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
