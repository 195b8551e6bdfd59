/*
 * Draws one rental record as a row of five labels over a thin separator. setModel writes the texts
 * and then has layoutFigures place the cost and the charge, whose boxes depend on both the texts
 * and the row's width. The same placing runs again on a resize, and reuse clears the row through
 * setModel with a null record.
 */
#include "rental/KVRRecordTableViewCell.h"

#include "app/core/DataService.h"
#include "app/core/Money.h"
#include "platform/Widgets.h"

#include <QPainter>

namespace kvr {

KVRRecordTableViewCell::KVRRecordTableViewCell(QWidget* parent)
    : TableViewCell(QStringLiteral("recordCellId"), parent) {
    setSelectionStyle(SelectionStyle::Default);
    m_plateLabel = makeLabel(this, QRect(15, 10, 105, 22), QString(), 16, Colors::primaryText());
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_socLabel = makeLabel(this, QRect(130, 10, 100, 22), QString(), 16, Colors::primaryText());
    m_socLabel->setObjectName(QStringLiteral("socLabel"));
    // Built without a frame because its place is counted from the row's right edge; layoutFigures
    // sets it.
    m_costLabel = makeLabel(this, QRect(), QString(), 16, Colors::primaryText(), Qt::AlignRight | Qt::AlignVCenter);
    m_costLabel->setObjectName(QStringLiteral("costLabel"));
    m_orderLabel = makeLabel(this, QRect(15, 37, 300, 20), QString(), 13, Colors::secondaryText());
    m_orderLabel->setObjectName(QStringLiteral("orderLabel"));
    m_endLabel = makeLabel(this, QRect(15, 60, 300, 20), QString(), 13, Colors::secondaryText());
    m_endLabel->setObjectName(QStringLiteral("endLabel"));
}

void KVRRecordTableViewCell::setModel(const KVRRentCarRecordModelPtr& model) {
    m_model = model;
    if (!model) {
        for (QLabel* l : {m_plateLabel, m_socLabel, m_costLabel, m_orderLabel, m_endLabel})
            l->clear();
        return;
    }
    setElidedText(m_plateLabel, model->numberPlate());
    m_socLabel->setText(QStringLiteral("电量：%1%").arg(DataService::integerValue(model->currentSOCValue())));
    m_costLabel->setText(Money::yuanText(model->totalCost()));
    setElidedText(m_orderLabel, QStringLiteral("订单编号：") + model->rentNum());
    setElidedText(m_endLabel, model->endTime().isEmpty() ? QStringLiteral("此单还未还车") : model->endTime());
    layoutFigures();
}

// The cost goes first because the charge's limit is read from where the cost ended up. In a row
// 375 wide the cost's box starts at 375 - 15 - 80 = 280 and its limit is 130 + 100 + 5 = 235.
void KVRRecordTableViewCell::layoutFigures() {
    // The cost may take the row up to the charge's right edge, the charge
    // up to the cost's left.
    fitWholeText(m_costLabel, QRect(width() - 15 - 80, 10, 80, 22), 130 + 100 + 5);
    fitWholeText(m_socLabel, QRect(130, 10, 100, 22), m_costLabel->x() - 5);
}

void KVRRecordTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Releases this row's hold on the old record and keeps its texts from showing under the next
    // one.
    setModel(nullptr);
}

void KVRRecordTableViewCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layoutFigures();
}

void KVRRecordTableViewCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    p.setPen(QPen(Colors::separator(), 0.5));
    // A pen 0.5 wide centred 0.25 above the bottom edge stays inside the row: at height 90 it
    // covers 89.5 to 90.
    p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

} // namespace kvr
