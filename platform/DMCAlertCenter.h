#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <optional>

namespace kvr {}
#include "platform/DMCAlertView.h"
namespace kvr {

// The toast queue: messages are shown one at a time, first in first out, each
// for max(1 s, 0.3 s per white-space-separated piece), centred in the part of
// the window the keyboard leaves free.
class DMCAlertCenter : public QObject {
    Q_OBJECT
public:
    static DMCAlertCenter* defaultCenter();

    // A missing message (nullopt) shows "网络错误"; an empty text an empty
    // toast. Only the first 500 characters are kept (then "…").
    void postAlertWithMessage(const std::optional<QString>& message);

    bool isActive() const { return m_active; }
    int pending() const { return int(m_alerts.size()); }
    DMCAlertView* alertView() const { return m_alertView; }
    QRect alertFrame() const { return m_alertFrame; }
    // The text now on screen, if any.
    std::optional<QString> currentText() const;

    static int pieceCount(const std::optional<QString>& text);
    static qint64 stayMilliseconds(const std::optional<QString>& text);
    static qreal rotationFor(Qt::ScreenOrientation o);

public Q_SLOTS:
    // endFrame in the window's coordinates.
    void keyboardWillAppear(const QRectF& endFrame);
    void keyboardWillDisappear();
    void orientationWillChange(Qt::ScreenOrientation o);

Q_SIGNALS:
    void posted(const QString& shownText);
    void shown(const QString& text);
    void hidden(const QString& text);

private:
    DMCAlertCenter();
    void showAlerts();
    void animationStep2();
    void animationStep3();
    void animate(qreal toScale, qreal toAlpha, int ms);
    QRect windowBounds() const;

    QList<std::optional<QString>> m_alerts;
    bool m_active = false;
    QPointer<DMCAlertView> m_alertView;
    QRect m_alertFrame;
    bool m_keyboardShown = false;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
};

} // namespace kvr
