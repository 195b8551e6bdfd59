/*
 * Shows rental records in a table that supplies its own rows. setRecords only stores the list, so
 * the owner calls reloadData afterwards to bring the rows up to date. A tap goes through
 * rowTapped, which turns the row back into its record and emits that record's rental number.
 */
#include "rental/KVRRecordListViews.h"

#include "platform/Widgets.h"
#include "rental/KVRRecordTableViewCell.h"

#include <QResizeEvent>

namespace kvr {

KVRRecordListView::KVRRecordListView(const QString& emptyText, QWidget* parent) : TableView(parent) {
    setStyle(Style::Plain);
    setRowHeight(KVRRecordTableViewCell::RowHeight);
    setDataSource(this);
    m_emptyLabel =
        makeLabel(viewport(), QRect(0, 0, width(), 50), emptyText, 13, Colors::secondaryText(), Qt::AlignCenter);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    connect(this, &TableView::didSelectRow, this, &KVRRecordListView::rowTapped);
}

void KVRRecordListView::setRecords(const QList<KVRRentCarRecordModelPtr>& records) {
    m_records = records;
}

int KVRRecordListView::numberOfRows(TableView*, int) {
    const int n = int(m_records.size());
    // Counting the rows also switches the empty text, so the two cannot disagree: 0 records show
    // it, 1 or more hide it.
    m_emptyLabel->setVisible(n == 0);
    return n;
}

TableViewCell* KVRRecordListView::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRRecordTableViewCell*>(table->dequeueReusableCell(QStringLiteral("recordCellId")));
    if (!cell)
        cell = new KVRRecordTableViewCell;
    // QList::value gives a null pointer for a row outside the list, and setModel then empties the
    // cell.
    cell->setModel(m_records.value(index.row));
    return cell;
}

void KVRRecordListView::rowTapped(IndexPath index) {
    deselectRow(index);
    if (const KVRRentCarRecordModelPtr record = m_records.value(index.row))
        Q_EMIT rentPushNotifi(record->rentNum());
}

void KVRRecordListView::resizeEvent(QResizeEvent* e) {
    TableView::resizeEvent(e);
    m_emptyLabel->setGeometry(0, 0, viewport()->width(), 50);
}

} // namespace kvr
