/*
 * Shows one message as three labels on a white page, built in viewDidLoad from the model held at
 * that moment. setMsgModel just stores the pointer, so it has to be called before the view loads;
 * a later call changes no label.
 */
#include "member/KVRMsgDetailsViewController.h"

#include "platform/Application.h"
#include "platform/Widgets.h"

#include <QFontMetrics>

namespace kvr {

KVRMsgDetailsViewController::KVRMsgDetailsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMsgDetailsViewController"));
}

void KVRMsgDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    int w = width();
    if (Window* win = Application::shared()->keyWindow())
        w = win->width();
    // Without a model the three texts are empty, and the labels are still made.
    const QString title = m_msgModel ? m_msgModel->title() : QString();
    const QString time = m_msgModel ? m_msgModel->shownTime() : QString();
    const QString content = m_msgModel ? m_msgModel->content() : QString();
    m_titleLable = makeLabel(this, QRect(15, 79, 140, 20), {}, 16, Colors::primaryText());
    setElidedText(m_titleLable, title);
    m_titleLable->setObjectName(QStringLiteral("titleLable"));
    m_timeLable = makeLabel(this, QRect(w - 15 - 120, 79, 120, 20), time, 13, Colors::secondaryText(),
                            Qt::AlignRight | Qt::AlignVCenter);
    m_timeLable->setObjectName(QStringLiteral("timeLable"));
    const QFont font = systemFont(13);
    // The height is measured at w - 30 while the label is w - 25 wide, so the text gets a little
    // more room than was measured: at w = 375, 350 against 345.
    const int textH = QFontMetrics(font)
                          .boundingRect(QRect(0, 0, w - 30, 100000), Qt::TextWordWrap | Qt::AlignLeft, content)
                          .height();
    m_detailLable = makeLabel(this, QRect(15, 99, w - 25, textH + 20), content, 13, Colors::secondaryText(),
                              Qt::AlignLeft | Qt::AlignTop);
    m_detailLable->setObjectName(QStringLiteral("detailLable"));
    m_detailLable->setWordWrap(true);
}

} // namespace kvr
