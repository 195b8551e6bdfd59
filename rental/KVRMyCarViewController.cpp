/*
 * Lists the member's current rentals and runs the door and return commands tapped in their rows.
 * The records sit in a shared list whose refills reload the table. m_busy holds the numbers of
 * rentals with a command in flight: begin adds one, finish removes it, and both reload the rows,
 * so the buttons stay disabled until the answer. A return goes from repayCar, which asks first, to
 * returnCar, which sends the command and on success takes the rental out of the list.
 */
#include "rental/KVRMyCarViewController.h"

#include "app/core/DataService.h"
#include "platform/AlertView.h"
#include "platform/Widgets.h"
#include "rental/CarDoors.h"
#include "rental/KVRMyCarCell.h"
#include "rental/RentalCommands.h"

#include <QPointer>

namespace kvr {

namespace {

const QString kReturnPrompt = QStringLiteral("请拉起手刹，关闭车窗、钥匙，才能还车成功！");
// Spoken with the character the speech engine reads right.
const QString kReturnSpoken = QStringLiteral("请拉起手刹，关闭车窗、钥匙，才能环车成功！");

} // namespace

KVRMyCarViewController::KVRMyCarViewController(QWidget* parent)
    : KVRMyBaseViewController(parent), m_myCarList(std::make_shared<SharedList<KVRMyCarModel>>()) {
    setObjectName(QStringLiteral("KVRMyCarViewController"));
}

void KVRMyCarViewController::setMyCarList(const SharedListPtr<KVRMyCarModel>& list) {
    // The former list may live on with other holders, and its refills must no longer reload this
    // table.
    disconnect(m_listConnection);
    // A null list becomes an empty one, so the other methods can read m_myCarList without a test.
    m_myCarList = list ? list : std::make_shared<SharedList<KVRMyCarModel>>();
    m_listConnection = connect(m_myCarList.get(), &SharedListSignals::refilled, this, [this] {
        if (m_tabView)
            m_tabView->reloadData();
    });
    // A list may be set before the table exists; viewDidLoad then reloads at its end and shows it.
    if (m_tabView)
        m_tabView->reloadData();
}

void KVRMyCarViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_tabView = new TableView(this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->setRowHeight(KVRMyCarCell::Height);
    m_tabView->setDataSource(this);
    m_lable = makeLabel(m_tabView->viewport(), QRect(0, 0, width(), 50), QStringLiteral("没有租用中的车辆"), 13,
                        Colors::secondaryText(), Qt::AlignCenter);
    m_lable->setObjectName(QStringLiteral("lable"));
    layoutSubviews();
    m_tabView->reloadData();
}

void KVRMyCarViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_tabView)
        return;
    m_tabView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    m_lable->setGeometry(0, 0, width(), 50);
}

int KVRMyCarViewController::numberOfRows(TableView*, int) {
    const int n = m_myCarList->size();
    // Set where the table asks for its count, so the notice and the rows follow the same number.
    if (m_lable)
        m_lable->setVisible(n == 0);
    return n;
}

TableViewCell* KVRMyCarViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRMyCarCell*>(table->dequeueReusableCell(QStringLiteral("cellID")));
    if (!cell) {
        cell = new KVRMyCarCell;
        // Connected only when a row is made: a reused row keeps its connections, and connecting
        // again would report each tap twice.
        connect(cell, &KVRMyCarCell::doorTapped, this, &KVRMyCarViewController::openAndCloseCarDoor);
        connect(cell, &KVRMyCarCell::repayTapped, this, &KVRMyCarViewController::repayCar);
    }
    const KVRMyCarModelPtr record = m_myCarList->value(index.row);
    // The busy mark is looked up each time a row is filled, so the reload in begin or finish is
    // enough to switch the buttons.
    cell->setMyCarModel(record, record && m_busy.contains(record->rentNum()));
    cell->setObjectName(QStringLiteral("carRow%1").arg(index.row));
    return cell;
}

bool KVRMyCarViewController::begin(const QString& rentNum) {
    // Refuses a second command for a rental until the first is answered; other rentals are not
    // held up.
    if (rentNum.isEmpty() || m_busy.contains(rentNum))
        return false;
    m_busy.insert(rentNum);
    m_tabView->reloadData();
    return true;
}

void KVRMyCarViewController::finish(const QString& rentNum) {
    m_busy.remove(rentNum);
    m_tabView->reloadData();
}

void KVRMyCarViewController::openAndCloseCarDoor(const KVRMyCarModelPtr& record, bool close) {
    const QString rentNum = record ? record->rentNum() : QString();
    if (!begin(rentNum))
        return;
    // The flag and the alert are the command's own; the rows are drawn
    // again from the flags while the screen exists.
    CarDoors::send(rentNum, close, this, [rentNum](KVRMyCarViewController* self) { self->finish(rentNum); });
}

void KVRMyCarViewController::repayCar(const KVRMyCarModelPtr& record) {
    if (!record || record->rentNum().isEmpty() || m_busy.contains(record->rentNum()))
        return;
    // The alert may outlive the screen, so its handler holds a pointer that turns null when the
    // screen is destroyed.
    QPointer<KVRMyCarViewController> self = this;
    auto* alert = new AlertView(QStringLiteral("提示"), kReturnPrompt, {QStringLiteral("取消"), QStringLiteral("确定")},
                                [self, record](int index) {
                                    // Index 1 is the second title, 确定; any other choice leaves the
                                    // rental as it is.
                                    if (index == 1 && self)
                                        self->returnCar(record);
                                });
    alert->show();
    DataService::voiceFromString(kReturnSpoken);
}

void KVRMyCarViewController::returnCar(const KVRMyCarModelPtr& record) {
    // The number is taken now: whatever the list holds when the answer comes,
    // only this rental leaves it.
    const QString rentNum = record->rentNum();
    // Tests the busy mark again, since repayCar only looked at it and set nothing while the prompt
    // was open.
    if (!begin(rentNum))
        return;
    // The last handler works on this list without the screen, so the rental leaves the list it was
    // tapped in, even if setMyCarList has put another in its place since.
    const SharedListPtr<KVRMyCarModel> list = m_myCarList;
    DataService::requestData(
        RentalCommands::returnCar(rentNum), this,
        [rentNum](KVRMyCarViewController* self, bool, const Answer&) { self->finish(rentNum); },
        [list, rentNum](bool ok, const Answer& answer) {
            if (!ok) {
                AlertView::showMessage(answer.value(QStringLiteral("msg")).toString());
                DataService::voiceFromString(QStringLiteral("环车失败"));
                return;
            }
            QList<KVRMyCarModelPtr> rest = list->records();
            const qsizetype before = rest.size();
            rest.removeIf([&](const KVRMyCarModelPtr& r) { return r->rentNum() == rentNum; });
            // A list that no longer holds the rental is left alone, which spares its holders a
            // needless refill.
            if (rest.size() != before)
                list->refill(std::move(rest));
            DataService::alertMessage(QStringLiteral("还车成功"));
        });
}

} // namespace kvr
