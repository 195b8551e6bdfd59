/*
 * Stacks a band, a label and two separator lines at fixed vertical offsets and stretches them to
 * the current width in resizeEvent().
 */
#include "app/core/KVRSectionHeader.h"

#include "platform/Widgets.h"

namespace kvr {

KVRSectionHeader::KVRSectionHeader(const QString& text, bool empty, QWidget* parent) : QWidget(parent) {
    m_band = makeView(this, QRect(), Colors::background());
    m_topLine = makeView(this, QRect(), Colors::separator());
    m_label = makeLabel(this, QRect(), text, empty ? 13 : 16, empty ? Colors::secondaryText() : Colors::primaryText(),
                        empty ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setObjectName(QStringLiteral("headerLabel"));
    setBackgroundColor(m_label, Qt::white);
    m_label->setAutoFillBackground(true);
    m_bottomLine = makeView(this, QRect(), Colors::separator());
    resize(375, Height);
}

void KVRSectionHeader::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int w = width();
    m_band->setGeometry(0, 0, w, 40);
    // The pieces meet without gaps: line at 9, label from 10 to 42, line at 43, which adds up to
    // Height, 44. The label covers the band's lower part because it was created later and so lies
    // above it.
    m_topLine->setGeometry(0, 9, w, 1);
    m_label->setGeometry(0, 10, w, 33);
    m_bottomLine->setGeometry(10, 43, std::max(0, w - 10), 1);
}

} // namespace kvr
