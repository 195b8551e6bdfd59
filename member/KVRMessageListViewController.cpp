/*
 * Lists the member's messages, opens them, marks them read and deletes one or several. The list is
 * shared and no row is removed here: a successful delete asks MemberLists to load again, and the
 * list's refilled signal leads to listRefilled, which carries the choice over and reloads the
 * table. Both requests take two callbacks: the one that receives the screen works on it, while the
 * other settles the records and the unread count without it.
 */
#include "member/KVRMessageListViewController.h"

#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "member/KVRMessageListTableViewCell.h"
#include "member/KVRMsgDetailsViewController.h"
#include "member/MemberCommands.h"
#include "member/MemberLists.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kRowH = 68;
const QString kDelete = QStringLiteral("删除");
const QString kConfirm = QStringLiteral("确定");
} // namespace

KVRMessageListViewController::KVRMessageListViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMessageListViewController"));
    // Done here so that the list is in place before the table asks for rows: numberOfRows and
    // cellForRow use it without a null check.
    setMessageListArr(MemberLists::shared()->messages());
}

void KVRMessageListViewController::setMessageListArr(const SharedListPtr<KVRMessageModel>& list) {
    if (!list)
        return;
    // Otherwise a replaced list would go on calling listRefilled, and setting the same list twice
    // would run it twice for each refill.
    disconnect(m_listConnection);
    m_messageListArr = list;
    m_listConnection =
        connect(list.get(), &SharedListSignals::refilled, this, &KVRMessageListViewController::listRefilled);
    if (m_listView)
        m_listView->reloadData();
}

void KVRMessageListViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_listView = new TableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setStyle(TableView::Style::Plain);
    m_listView->setRowHeight(kRowH);
    m_listView->setDataSource(this);
    connect(m_listView, &TableView::didSelectRow, this, &KVRMessageListViewController::didSelectRow);
    connect(m_listView, &TableView::didDeselectRow, this, &KVRMessageListViewController::didDeselectRow);
    m_lable = makeLabel(m_listView->viewport(), QRect(0, 0, width(), 50), QStringLiteral("没有消息"), 13,
                        Colors::secondaryText(), Qt::AlignCenter);
    m_lable->setObjectName(QStringLiteral("lable"));

    m_rightBtn = new Button(naviView());
    m_rightBtn->setObjectName(QStringLiteral("rightBtn"));
    m_rightBtn->setTitle(kDelete);
    m_rightBtn->setTitleFont(systemFont(16));
    m_rightBtn->setGeometry(naviView()->width() - 60, 20, 60, 44);
    // One button, two states: its title says which action a tap runs.
    connect(m_rightBtn, &Button::clicked, this, [this] {
        if (isEditing())
            rightBtnPressedWithSure();
        else
            rightBtnPressed();
    });
    // Kept last: the layout and numberOfRows use the label and the button unchecked, so both must
    // exist by now.
    layoutSubviews();
    m_listView->reloadData();
}

void KVRMessageListViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_listView)
        return;
    m_listView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    m_lable->setGeometry(0, 0, width(), 50);
    m_rightBtn->setGeometry(naviView()->width() - 60, 20, 60, 44);
}

// The button's title is the mode itself, with no flag beside it, so a title other than kDelete or
// kConfirm would break the switch. Before viewDidLoad there is no button and the answer is false.
bool KVRMessageListViewController::isEditing() const {
    return m_rightBtn && m_rightBtn->title() == kConfirm;
}

int KVRMessageListViewController::numberOfRows(TableView*, int) {
    const int n = m_messageListArr->size();
    m_lable->setVisible(n == 0);
    // With no messages there is nothing to choose, so the button goes and the empty text takes
    // over.
    m_rightBtn->setVisible(n > 0);
    return n;
}

TableViewCell* KVRMessageListViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRMessageListTableViewCell*>(table->dequeueReusableCell(QStringLiteral("Cell")));
    if (!cell)
        cell = new KVRMessageListTableViewCell;
    cell->setMsgModel(m_messageListArr->value(index.row));
    return cell;
}

void KVRMessageListViewController::rightBtnPressed() {
    m_selectedDic.clear();
    m_listView->setEditing(true);
    m_rightBtn->setTitle(kConfirm);
}

// Empties the choice, so a caller that still needs it must copy it first. The title changes before
// the table does: a deselection reported while the table leaves the mode then finds isEditing()
// false and is ignored.
void KVRMessageListViewController::endEditing() {
    m_selectedDic.clear();
    m_rightBtn->setTitle(kDelete);
    m_listView->setEditing(false);
}

void KVRMessageListViewController::rightBtnPressedWithSure() {
    if (m_selectedDic.isEmpty()) {
        // The screen may be gone by the time a button of the alert is tapped; the QPointer is null
        // then and the tap does nothing. Button 0 leaves the edit mode, while button 1 keeps it
        // for another choice.
        QPointer<KVRMessageListViewController> self = this;
        auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("未选中任何消息!"),
                                    {QStringLiteral("取消"), QStringLiteral("重新选择")}, [self](int button) {
                                        if (self && button == 0)
                                            self->endEditing();
                                    });
        alert->show();
        return;
    }
    // Copied first, because endEditing() clears m_selectedDic.
    const QList<KVRMessageModelPtr> chosen = m_selectedDic;
    endEditing();
    deleteMessages(chosen);
}

void KVRMessageListViewController::commitDelete(TableView*, IndexPath index) {
    // A row past the end gives null, and nothing is sent.
    if (const KVRMessageModelPtr record = m_messageListArr->value(index.row))
        deleteMessages({record});
}

void KVRMessageListViewController::deleteMessages(const QList<KVRMessageModelPtr>& records) {
    QStringList ids;
    for (const auto& r : records)
        ids.append(r->I_D());
    // The second callback holds its own copy of the records, so a refill that replaces the list
    // before the answer does not change which messages are counted.
    DataService::requestData(
        MemberCommands::deleteMessages(ids), this,
        [](KVRMessageListViewController* self, bool ok, const Answer&) {
            if (ok)
                self->_loadMessageData();
        },
        [records](bool ok, const Answer& answer) {
            if (!ok) {
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
                return;
            }
            // The deleted messages themselves, as they read now. Each counted
            // one reads as read from here on, so a read mark still on its way
            // does not count it a second time.
            int unread = 0;
            for (const auto& r : records) {
                if (!r->isUnread())
                    continue;
                ++unread;
                r->setIsRead(QStringLiteral("0"));
            }
            // Three deleted messages, two of them unread, lower the count by 2.
            lowerUnreadCount(unread);
        });
}

void KVRMessageListViewController::_loadMessageData() {
    MemberLists::shared()->load(MemberLists::List::Messages);
}

void KVRMessageListViewController::listRefilled() {
    // A refill brings new records: the choice follows them by id, in its
    // order, and drops the messages that are gone.
    QList<KVRMessageModelPtr> kept;
    // Chosen ids 7, 3, 9 against a refill holding 3, 5, 7 leave 7, 3. The contains test compares
    // pointers, so two choices with the same id cannot both take the same new record.
    for (const auto& chosen : std::as_const(m_selectedDic)) {
        for (const auto& r : m_messageListArr->records()) {
            if (r->I_D() == chosen->I_D() && !kept.contains(r)) {
                kept.append(r);
                break;
            }
        }
    }
    m_selectedDic = kept;
    if (!m_listView)
        return;
    // The checks go by row number, so they are set after the reload, when the table's rows match
    // the new list. Each kept record came from that list, so indexOf finds it.
    m_listView->reloadData();
    for (const auto& r : std::as_const(m_selectedDic))
        m_listView->setRowChecked({0, m_messageListArr->indexOf(r.get())}, true);
}

void KVRMessageListViewController::didSelectRow(IndexPath index) {
    const KVRMessageModelPtr record = m_messageListArr->value(index.row);
    if (!record)
        return;
    // In the edit mode a tap only adds to the choice, and the row stays selected to show it. The
    // contains test keeps an id from being sent twice.
    if (isEditing()) {
        if (!m_selectedDic.contains(record))
            m_selectedDic.append(record);
        return;
    }
    m_listView->deselectRow(index);
    openMessage(record);
}

void KVRMessageListViewController::didDeselectRow(IndexPath index) {
    // Outside the edit mode a row's selection has no meaning for the choice.
    if (!isEditing())
        return;
    if (const KVRMessageModelPtr record = m_messageListArr->value(index.row))
        m_selectedDic.removeAll(record);
}

void KVRMessageListViewController::openMessage(const KVRMessageModelPtr& record) {
    auto* details = new KVRMsgDetailsViewController;
    details->setMsgModel(record);
    details->setTitleLabStr(QStringLiteral("消息详情"));
    details->setHidesBottomBarWhenPushed(true);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(details, true);
    else
        delete details;

    // A message can be opened again before its mark is answered. The flag sits on the record, so
    // the second opening sends no second request for it.
    if (!record->isUnread() || record->markInFlight)
        return;
    record->markInFlight = true;
    DataService::requestData(
        MemberCommands::markMessageRead(record->I_D()), this,
        [record](KVRMessageListViewController* self, bool ok, const Answer&) {
            // The row reads isRead when it is refilled, so the dot goes only if the record has
            // been changed by then.
            if (ok)
                self->refreshRowOf(record.get());
        },
        [record](bool ok, const Answer&) {
            // Cleared on failure too, so that the next opening can try again.
            record->markInFlight = false;
            // A delete answered in the meantime may have counted this message and set it read;
            // returning here keeps the count from falling twice.
            if (!ok || !record->isUnread())
                return;
            record->setIsRead(QStringLiteral("0"));
            lowerUnreadCount(1);
        });
}

void KVRMessageListViewController::refreshRowOf(const KVRMessageModel* record) {
    if (!m_listView)
        return;
    // Only rows on screen need this; the others are filled from the record when cellForRow next
    // supplies them. The match is by address, so after a refill an old record finds no row and
    // nothing changes.
    for (TableViewCell* c : m_listView->visibleCells()) {
        auto* cell = static_cast<KVRMessageListTableViewCell*>(c);
        if (cell->msgModel().get() == record)
            cell->setMsgModel(cell->msgModel());
    }
}

void KVRMessageListViewController::lowerUnreadCount(int n) {
    AppDelegate* app = AppDelegate::shared();
    // With a count of 2, lowering by 3 stores 0. The badge reads the count back afterwards, so the
    // store has to come first.
    app->session()->setUnreadCount(std::max(0, app->newMessageCount() - n));
    Application::shared()->setApplicationIconBadgeNumber(app->newMessageCount());
}

} // namespace kvr
