#include "member/KVRMySettingViewController.h"

#include "platform/Widgets.h"

namespace kvr {

KVRMySettingViewController::KVRMySettingViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRMySettingViewController"));
    setTitleLabStr(QStringLiteral("我的"));
    setTitle(QStringLiteral("我的"));
    m_topBut = new Button(this);
    m_topBut->setObjectName(QStringLiteral("topBut"));
    m_topBut->setGeometry(20, 84, 60, 60);
    m_topBut->setImageName(QStringLiteral("my"));
}

QAbstractButton* KVRMySettingViewController::topBut() const {
    return m_topBut;
}

} // namespace kvr
