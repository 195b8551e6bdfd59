#pragma once
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace kvr {

class Button;

// The system bar of a navigation stack: 20 points of status area and a 44-point
// bar holding the back or left item, the title and the right item.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 64;
    static constexpr int StatusHeight = 20;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setBarTintColor(const QColor& c);
    QColor barTintColor() const { return m_tint; }
    void setTranslucent(bool t) {
        m_translucent = t;
        update();
    }
    bool isTranslucent() const { return m_translucent; }
    void setShadowHidden(bool hidden) {
        m_shadowHidden = hidden;
        update();
    }
    bool isShadowHidden() const { return m_shadowHidden; }
    void setTitleTextAttributes(const QColor& color, const QFont& font);

    QString title() const;
    QLabel* titleLabel() const { return m_title; }
    // What the bar shows now; set by its navigation stack.
    void setItems(const QString& title, QWidget* left, QWidget* right, bool showBack);

Q_SIGNALS:
    void backTapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutItems();
    QColor m_tint{247, 247, 247};
    bool m_translucent = true;
    bool m_shadowHidden = false;
    QLabel* m_title;
    Button* m_back;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
};

} // namespace kvr
