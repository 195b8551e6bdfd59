/*
 * Sets up the shared name editor for the "userName" field with its own messages.
 */
#include "app/account/KVRUserNameViewController.h"

namespace kvr {

KVRUserNameViewController::KVRUserNameViewController(QWidget* parent)
    : KVRNameEditorViewController({"userName", 103, "不能为空，请输入用户名！", "账号修改成功"}, parent) {
    setObjectName(QStringLiteral("KVRUserNameViewController"));
}

} // namespace kvr
