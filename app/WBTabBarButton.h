#pragma once
#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace kvr {

class ImageView;

// One button of the tab shell's bar: a picture (highlighted = selected) over
// a small title.
class WBTabBarButton : public QAbstractButton {
    Q_OBJECT
public:
    WBTabBarButton(const QRect& frame, const QString& imageName, const QString& selectedImageName, const QString& title,
                   int titleHeight, const QColor& titleColor, QWidget* parent = nullptr);

    ImageView* imageView() const { return m_imageView; }
    QLabel* title() const { return m_title; }
    void setTitleColor(const QColor& c);
    QColor titleColor() const { return m_titleColor; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    ImageView* m_imageView;
    QLabel* m_title;
    QColor m_titleColor;
    int m_tag = 0;
};

} // namespace kvr
