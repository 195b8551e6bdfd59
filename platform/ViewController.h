#pragma once
#include <QPointer>
#include <QWidget>

namespace kvr {

class NavigationController;
class TabBarController;
class Window;

// What a screen shows in its navigation stack's bar.
struct NavigationItem {
    QString title;
    QPointer<QWidget> leftItem; // replaces the back button when set
    QPointer<QWidget> rightItem;
    bool hidesBackButton = false;
};

// A screen. Its view is the widget itself; the view is "loaded" (built) on first
// use, then the screen is told when it appears and disappears.
class ViewController : public QWidget {
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_loaded; }

    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewController* parentController() const { return m_parentController; }
    void setParentController(ViewController* parent) { m_parentController = parent; }

    NavigationItem& navigationItem() { return m_item; }
    const NavigationItem& navigationItem() const { return m_item; }
    QString title() const { return m_item.title; }
    void setTitle(const QString& title);
    void setLeftBarItem(QWidget* item);
    void setRightBarItem(QWidget* item);
    void setHidesBackButton(bool hide);

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hide) { m_hidesBottomBar = hide; }

    // Modal presentation over the whole window.
    void presentViewController(ViewController* vc, bool animated);
    void dismissViewController(bool animated);
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }

    // Asked before a swipe from the left edge pops this screen.
    virtual bool interactivePopShouldBegin() const;
    // Where that swipe takes the stack: a screen below on it, or none for
    // the screen right below.
    virtual ViewController* interactivePopTarget() const { return nullptr; }

    bool isAppeared() const { return m_appeared; }

    // Called by containers; they keep the order will -> did.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool appearing, bool animated);

Q_SIGNALS:
    void navigationItemChanged();

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    // Containers pass appearance on to the child that is showing.
    virtual void forwardAppearance(bool appearing, bool animated, bool begin) {
        Q_UNUSED(appearing)
        Q_UNUSED(animated)
        Q_UNUSED(begin)
    }
    void resizeEvent(QResizeEvent*) override;
    virtual void layoutSubviews() {}

private:
    friend class Window;
    bool m_loaded = false;
    bool m_appeared = false;
    bool m_hidesBottomBar = false;
    NavigationItem m_item;
    QPointer<ViewController> m_parentController;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
};

} // namespace kvr
