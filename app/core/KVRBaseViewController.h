#pragma once
#include "platform/ViewController.h"

class QLabel;

namespace kvr {

class Button;

// Base of every screen: grey background, the green system bar, a back arrow
// on every screen that is not the first of its stack, and swipe-back except on
// the first screen.
class KVRBaseViewController : public ViewController {
    Q_OBJECT
public:
    explicit KVRBaseViewController(QWidget* parent = nullptr);

    virtual void backAction();
    Button* backButton() const { return m_back; }
    bool isFirstOfStack() const;
    // Whether the stack's system bar is hidden while this screen is on top.
    virtual bool prefersNavigationBarHidden() const { return false; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    Button* m_back = nullptr;
};

// Base of the pushed screens and of the Me tab: hides the system bar and draws
// its own 64-point green title bar with a back button and the title set
// through setTitleLabStr() before the push.
class KVRMyBaseViewController : public KVRBaseViewController {
    Q_OBJECT
public:
    explicit KVRMyBaseViewController(QWidget* parent = nullptr);

    void setTitleLabStr(const QString& t) { m_titleLabStr = t; }
    QString titleLabStr() const { return m_titleLabStr; }
    QWidget* naviView() const { return m_naviView; }
    int naviH() const { return m_naviH; }
    Button* naviBackButton() const { return m_naviBack; }
    QString shownTitle() const;
    bool prefersNavigationBarHidden() const override { return true; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int m_naviH = 64;
    QWidget* m_naviView = nullptr;
    QString m_titleLabStr;
    Button* m_naviBack = nullptr;
    QLabel* m_titleLabel = nullptr;
};

} // namespace kvr
