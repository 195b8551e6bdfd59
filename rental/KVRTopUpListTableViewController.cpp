/*
 * Shows a fixed set of top-up amounts in a table and hands the tapped one back as text. The
 * controller is the table's data source, and a tap comes back through didSelectRow, which emits
 * TopUP and pops. The cell and the signal both take their text from rowText, so what is announced
 * matches what was shown.
 */
#include "rental/KVRTopUpListTableViewController.h"

#include "platform/NavigationController.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

namespace {
const QString kCellID = QStringLiteral("TopUpCell");
} // namespace

KVRTopUpListTableViewController::KVRTopUpListTableViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRTopUpListTableViewController"));
}

QString KVRTopUpListTableViewController::rowText(int row) {
    // Row 0 is 50, then rows 1 to 6 give 100 to 600; row 3, for example, reads "300 元".
    return QStringLiteral("%1 元").arg(row == 0 ? 50 : 100 * row);
}

void KVRTopUpListTableViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setStyle(TableView::Style::Plain);
    m_tableView->setDataSource(this);
    connect(m_tableView, &TableView::didSelectRow, this, &KVRTopUpListTableViewController::didSelectRow);
    layoutSubviews();
    m_tableView->reloadData();
}

void KVRTopUpListTableViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // The table does not exist until viewDidLoad creates it, so an earlier layout pass must skip
    // it.
    if (m_tableView)
        m_tableView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
}

TableViewCell* KVRTopUpListTableViewController::cellForRow(TableView* table, IndexPath index) {
    TableViewCell* cell = table->dequeueReusableCell(kCellID);
    if (!cell)
        cell = new TableViewCell(kCellID);
    cell->textLabel()->setText(rowText(index.row));
    cell->textLabel()->setFont(systemFont(14));
    setTextColor(cell->textLabel(), Colors::secondaryText());
    // The last row gets no separator: row 6 gives 7 < 7, which is false.
    cell->setSeparator(index.row + 1 < numberOfRows(table, index.section));
    return cell;
}

void KVRTopUpListTableViewController::didSelectRow(IndexPath index) {
    NavigationController* nav = navigationController();
    // A second tap while the list leaves chooses nothing.
    if (!nav || nav->topViewController() != this)
        return;
    Q_EMIT TopUP(QVariantMap{{QStringLiteral("CellText"), rowText(index.row)}});
    nav->popViewController(true);
}

} // namespace kvr
