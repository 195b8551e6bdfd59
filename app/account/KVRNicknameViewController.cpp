/*
 * Sets up the shared name editor for the nick name in profile row 102.
 */
#include "app/account/KVRNicknameViewController.h"

namespace kvr {

KVRNicknameViewController::KVRNicknameViewController(QWidget* parent)
    : KVRNameEditorViewController({"nickName", 102, "不能为空，请输入昵称！", "昵称修改成功"}, parent) {
    setObjectName(QStringLiteral("KVRNicknameViewController"));
}

} // namespace kvr
