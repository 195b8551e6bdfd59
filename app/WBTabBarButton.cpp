/*
 * Lays out a tab button from two child widgets, picture above title, which do the drawing because
 * the button's own paintEvent is empty.
 */
#include "app/WBTabBarButton.h"

#include "platform/Widgets.h"

namespace kvr {

WBTabBarButton::WBTabBarButton(const QRect& frame, const QString& imageName, const QString& selectedImageName,
                               const QString& title, int titleHeight, const QColor& titleColor, QWidget* parent)
    : QAbstractButton(parent) {
    setGeometry(frame);
    setText(title);
    m_imageView = new ImageView(this);
    m_imageView->setObjectName(QStringLiteral("tabImage"));
    m_imageView->setImageName(imageName);
    m_imageView->setHighlightedImageName(selectedImageName);
    m_imageView->setContentMode(ContentMode::AspectFit);
    m_imageView->setGeometry(5, 5, frame.width() - 11, frame.height() - 11 - titleHeight);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QRect::bottom() is the last row inside, hence the 1; the 3 is the gap. In a 93 by 49 frame
    // with title height 16 the picture is 82 by 22, its bottom is 26 and the title starts at 30.
    const int titleTop = m_imageView->geometry().bottom() + 1 + 3;
    m_title = makeLabel(this, QRect(0, titleTop, frame.width(), titleHeight), title, 12, titleColor, Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("tabTitle"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleColor = titleColor;
}

void WBTabBarButton::setTitleColor(const QColor& c) {
    m_titleColor = c;
    setTextColor(m_title, c);
}

} // namespace kvr
