/*
 * Shows one news row from a shared model; the labels take their text in setNewsModel and their
 * place in resizeEvent.
 */
#include "member/KVRNewsCell.h"

#include "platform/Widgets.h"

#include <QPainter>

namespace kvr {

KVRNewsCell::KVRNewsCell(QWidget* parent) : TableViewCell(QStringLiteral("Cell"), parent) {
    m_titleLab = makeLabel(this, QRect(), QString(), 16, Colors::primaryText());
    m_titleLab->setObjectName(QStringLiteral("titleLab"));
    m_timeLab = makeLabel(this, QRect(), QString(), 13, Colors::secondaryText());
    m_timeLab->setObjectName(QStringLiteral("timeLab"));
}

void KVRNewsCell::setNewsModel(const KVRNewsModelPtr& model) {
    m_newsModel = model;
    m_titleLab->setText(model ? model->infoTitle() : QString());
    m_timeLab->setText(model ? model->infoDT() : QString());
}

// Passing null releases the cell's hold on the old model and clears both texts before another row
// uses the cell.
void KVRNewsCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    setNewsModel(nullptr);
}

void KVRNewsCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    // At a width of 320 the labels are 290 wide, 15 in from either side; a row narrower than 30
    // gives 0.
    const int w = std::max(0, width() - 30);
    m_titleLab->setGeometry(15, 10, w, 20);
    m_timeLab->setGeometry(15, 30, w, 20);
}

void KVRNewsCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    p.setPen(Colors::separator());
    p.drawLine(15, height() - 1, width(), height() - 1);
}

} // namespace kvr
