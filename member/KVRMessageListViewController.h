#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRMessageModel.h"
#include "platform/SharedList.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

class Button;

// The member's messages: opens one on its detail screen and marks it read,
// deletes by a row's delete or several at once in the edit mode, and keeps
// the unread count and the badge in step.
class KVRMessageListViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMessageListViewController(QWidget* parent = nullptr);

    // The member's list (MemberLists::messages(), the Me tab's too): shown,
    // loaded again after a delete.
    void setMessageListArr(const SharedListPtr<KVRMessageModel>& list);
    const SharedListPtr<KVRMessageModel>& messageListArr() const { return m_messageListArr; }
    TableView* listView() const { return m_listView; }
    Button* rightBtn() const { return m_rightBtn; }
    // The records chosen in the edit mode, in the order they were chosen.
    const QList<KVRMessageModelPtr>& selectedDic() const { return m_selectedDic; }

    void rightBtnPressed();
    void rightBtnPressedWithSure();
    // Command 70002 for these records (captured when the member chose them).
    void deleteMessages(const QList<KVRMessageModelPtr>& records);
    void _loadMessageData();

    // TableViewDataSource
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    bool canDeleteRow(TableView*, IndexPath) override { return !isEditing(); }
    void commitDelete(TableView*, IndexPath index) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    bool isEditing() const;
    void endEditing();
    void didSelectRow(IndexPath index);
    void didDeselectRow(IndexPath index);
    void listRefilled();
    void openMessage(const KVRMessageModelPtr& record);
    // Lowers the unread count by n, never below 0, and shows it on the badge.
    static void lowerUnreadCount(int n);
    void refreshRowOf(const KVRMessageModel* record);

    SharedListPtr<KVRMessageModel> m_messageListArr;
    QList<KVRMessageModelPtr> m_selectedDic;
    TableView* m_listView = nullptr;
    QLabel* m_lable = nullptr;
    Button* m_rightBtn = nullptr;
    QMetaObject::Connection m_listConnection;
};

} // namespace kvr
