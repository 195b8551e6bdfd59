#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include "platform/ViewController.h"

namespace kvr {

// The application's single phone-sized window. It shows one root screen, the
// screens presented modally over it, and above all of them the overlays
// (toasts, alerts, the activity indicator).
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

    // Replacing the root deletes the old one later, never while its code may
    // still be running; setting the same root again changes nothing.
    void setRootViewController(ViewController* vc);
    ViewController* rootViewController() const { return m_root; }
    void makeKeyAndVisible();
    bool isKeyAndVisible() const { return m_keyAndVisible; }

    // The screen on top: the last presented one, else the root.
    ViewController* topPresentedViewController() const;
    QList<ViewController*> presentedViewControllers() const;

    // Overlays stay above every screen.
    void addOverlay(QWidget* w);
    void raiseOverlays();

    void showPresented(ViewController* vc, bool animated);
    void hidePresented(ViewController* vc, bool animated);

    void setBaseTitle(const QString& t);
    void setBadgeText(const QString& badge);

Q_SIGNALS:
    void rootChanged(kvr::ViewController* root);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void retire(ViewController* vc);
    void updateTitle();
    QPointer<ViewController> m_root;
    QList<QPointer<ViewController>> m_presented;
    QList<QPointer<QWidget>> m_overlays;
    bool m_keyAndVisible = false;
    QString m_baseTitle;
    QString m_badge;
};

} // namespace kvr
