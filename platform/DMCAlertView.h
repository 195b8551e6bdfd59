#pragma once
#include <QRect>
#include <QWidget>

#include "platform/TextBlock.h"

namespace kvr {

// The toast: a black, 80 % opaque rounded box with white centred text.
class DMCAlertView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha)
public:
    explicit DMCAlertView(QWidget* parent = nullptr);

    // Shows at most the first 500 characters; the text is laid out here, once.
    void setMessageText(const QString& text);
    QString text() const { return m_message.text(); }
    QStringList lines() const { return m_message.lines(); }
    QRect messageRect() const { return m_messageRect; }

    // The rotation (radians) and scale of the view's transform.
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal r);
    qreal scale() const { return m_scale; }
    void setScale(qreal s);
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal a);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void adjust();
    TextBlock m_message;
    QRect m_messageRect;
    qreal m_rotation = 0, m_scale = 1, m_alpha = 1;
};

} // namespace kvr
