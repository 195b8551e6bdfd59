/*
 * Declares a name editor whose starting text is handed in by the caller.
 */
#pragma once
#include "app/account/KVRNameEditorViewController.h"

namespace kvr {

// The user-name (login name) editor.
class KVRUserNameViewController : public KVRNameEditorViewController {
    Q_OBJECT
public:
    explicit KVRUserNameViewController(QWidget* parent = nullptr);
    void setUserNameStr(const QString& s) { m_userNameStr = s; }
    QString userNameStr() const { return m_userNameStr; }

protected:
    // Gives the base class the name set through setUserNameStr.
    QString currentName() const override { return m_userNameStr; }

private:
    QString m_userNameStr;
};

} // namespace kvr
