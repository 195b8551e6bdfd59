/*
 * Draws the bar's background and places a centred title, a back button and up to two widgets
 * supplied by the caller. New content arrives through setItems, which ends in layoutItems; a
 * resize runs the same layout, so both give the same geometry. Colour and shadow only take effect
 * in paintEvent, which is why changing them just asks for a repaint.
 */
#include "platform/NavigationBar.h"

#include "platform/Widgets.h"

#include <QPainter>

namespace kvr {

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NavigationBar"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("NavigationBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_title->font();
    f.setPixelSize(17);
    f.setBold(true);
    m_title->setFont(f);
    m_back = new Button(this);
    m_back->setObjectName(QStringLiteral("NavigationBarBack"));
    m_back->setTitle(QStringLiteral("‹ 返回"));
    m_back->setTitleColor(QColor(0, 122, 255));
    m_back->hide();
    connect(m_back, &Button::clicked, this, &NavigationBar::backTapped);
}

void NavigationBar::setBarTintColor(const QColor& c) {
    m_tint = c;
    update();
}

void NavigationBar::setTitleTextAttributes(const QColor& color, const QFont& font) {
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, color);
    m_title->setPalette(p);
    m_title->setFont(font);
}

QString NavigationBar::title() const {
    return m_title->text();
}

void NavigationBar::setItems(const QString& title, QWidget* left, QWidget* right, bool showBack) {
    // An old item is hidden only while it is still a child of this bar; one that has since moved
    // to another parent is left alone.
    if (m_left && m_left != left && m_left->parent() == this)
        m_left->hide();
    if (m_right && m_right != right && m_right->parent() == this)
        m_right->hide();
    m_title->setText(title);
    m_left = left;
    m_right = right;
    for (QWidget* w : {left, right}) {
        if (w) {
            // A widget becomes invisible when its parent changes, so show has to come after
            // setParent.
            w->setParent(this);
            w->show();
        }
    }
    m_back->setVisible(showBack && !left);
    layoutItems();
}

void NavigationBar::layoutItems() {
    const int y = StatusHeight, h = Height - StatusHeight;
    m_title->setGeometry(0, y, width(), h);
    m_back->setGeometry(8, y, 70, h);
    // Bar items keep their own size and sit 16 points from the edges, centred vertically.
    if (m_left) {
        // An item without a size yet gets its size hint. Centring works inside the 44 points below
        // the status area: an item 24 high lands at 20 + (44 - 24) / 2 = 30.
        QSize s = m_left->size().isEmpty() ? m_left->sizeHint() : m_left->size();
        m_left->setGeometry(16, y + (h - s.height()) / 2, s.width(), s.height());
    }
    if (m_right) {
        QSize s = m_right->size().isEmpty() ? m_right->sizeHint() : m_right->size();
        m_right->setGeometry(width() - 16 - s.width(), y + (h - s.height()) / 2, s.width(), s.height());
    }
    // The title spans the full width, so it must lie beneath the button and the items.
    m_title->lower();
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = m_tint;
    if (m_translucent)
        c.setAlpha(235);
    p.fillRect(rect(), c);
    if (!m_shadowHidden)
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 77));
}

void NavigationBar::resizeEvent(QResizeEvent*) {
    layoutItems();
}

} // namespace kvr
