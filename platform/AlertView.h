#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kvr {

// A non-blocking alert over the window: title, message and buttons. The
// callback gets the index of the pressed button; every button dismisses it.
class AlertView : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(int buttonIndex)>;

    AlertView(const QString& title, const QString& message, const QStringList& buttons, Callback callback = {},
              int tag = 0);

    // Shorthand for the usual alert titled "提示" with one button "确定".
    static AlertView* showMessage(const QString& message, Callback callback = {});

    void show();
    void pressButton(int index);

    int tag() const { return m_tag; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttonTitles() const { return m_buttons; }

    // Alerts now on screen, oldest first.
    static QList<AlertView*> visibleAlerts();

Q_SIGNALS:
    void dismissed(int buttonIndex);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void build();
    QString m_title, m_message;
    QStringList m_buttons;
    Callback m_callback;
    int m_tag;
    bool m_done = false;
};

} // namespace kvr
