/*
 * Shows a title and a single centred notice in place of content. viewDidLoad creates the label and
 * layoutSubviews positions it.
 */
#include "member/KVRQuanViewController.h"

#include "platform/Widgets.h"

namespace kvr {

KVRQuanViewController::KVRQuanViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRQuanViewController"));
}

void KVRQuanViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    setTitle(QStringLiteral("栖乐汇"));
    m_label = makeLabel(this, QRect(0, 100, 200, 40), QStringLiteral("暂未开放"), 17, Colors::secondaryText(),
                        Qt::AlignCenter);
    m_label->setObjectName(QStringLiteral("notOpenLabel"));
    layoutSubviews();
}

void KVRQuanViewController::layoutSubviews() {
    // Layout can come before the label exists. At a width of 375 its left edge lies at 87.
    if (m_label)
        m_label->setGeometry((width() - 200) / 2, 100, 200, 40);
}

} // namespace kvr
