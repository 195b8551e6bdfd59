/*
 * Holds the nick name that the shared editor shows as its placeholder; it must be set before the
 * screen loads, where it is read once.
 */
#pragma once
#include "app/account/KVRNameEditorViewController.h"

namespace kvr {

// The nick-name editor.
class KVRNicknameViewController : public KVRNameEditorViewController {
    Q_OBJECT
public:
    explicit KVRNicknameViewController(QWidget* parent = nullptr);
    void setNikeNameStr(const QString& s) { m_nikeNameStr = s; }
    QString nikeNameStr() const { return m_nikeNameStr; }

protected:
    QString currentName() const override { return m_nikeNameStr; }

private:
    QString m_nikeNameStr;
};

} // namespace kvr
