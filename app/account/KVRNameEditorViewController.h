#pragma once
#include "app/core/KVRBaseViewController.h"

#include <QPointer>

namespace kvr {

class Button;
class KVRMyInfoViewController;
class TextField;

// One name of the member changed through command 10006: the nick name or the
// user name. The profile's row shows the accepted name.
class KVRNameEditorViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    // The profile row the accepted name goes to; set at the push, so a late
    // answer still reaches the profile after this editor was popped.
    void setInfoScreen(KVRMyInfoViewController* screen);

    void submitAction();
    void _loadResetNickName();
    TextField* nicknameTF() const { return m_nicknameTF; }

protected:
    struct Kind {
        const char* key; // the member key sent
        int row;         // the profile's row
        const char* emptyAlert;
        const char* doneToast;
    };
    KVRNameEditorViewController(const Kind& kind, QWidget* parent);
    // The current name: the field's placeholder.
    virtual QString currentName() const = 0;

    void viewDidLoad() override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Kind m_kind;
    QPointer<KVRMyInfoViewController> m_infoScreen;
    QWidget* m_row = nullptr;
    TextField* m_nicknameTF = nullptr;
    Button* m_submitBut = nullptr;
};

} // namespace kvr
