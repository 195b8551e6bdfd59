#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>

namespace kvr {

// Screens side by side behind a 49-point bar at the bottom. The bar is hidden
// while the selected stack shows a screen pushed with hidesBottomBarWhenPushed.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr int BarHeight = 49;

    explicit TabBarController(QWidget* parent = nullptr);

    void setViewControllers(const QList<ViewController*>& vcs);
    QList<ViewController*> viewControllers() const;
    ViewController* selectedViewController() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    QWidget* tabBar() const { return m_bar; }
    bool isTabBarHidden() const;

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    void forwardAppearance(bool appearing, bool animated, bool begin) override;
    void layoutSubviews() override;

private:
    QList<QPointer<ViewController>> m_vcs;
    QWidget* m_bar;
    int m_selected = -1;
};

} // namespace kvr
