/*
 * Shows a row of text buttons with a marker under the selected one. setItems builds the buttons
 * left to right from their given widths. A tap selects its button and then emits itemTapped, while
 * setSelectedIndex alone emits nothing here. Both paths end in restyle, which recolours the titles
 * and schedules the repaint that asks underlineRect where the marker goes.
 */
#include "platform/MenuBar.h"

#include "platform/Images.h"
#include "platform/Widgets.h"

#include <QFontMetrics>
#include <QPainter>

namespace kvr {

namespace {
constexpr int UnderlineHeight = 2;
}

MenuBar::MenuBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MenuBar"));
}

void MenuBar::setItems(const QList<MenuBarItem>& items) {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* b = new Button(this);
        b->setObjectName(QStringLiteral("menuItem%1").arg(i));
        b->setTitle(m_items[i].title);
        b->setTitleFont(systemFont(15));
        b->setGeometry(x, 0, m_items[i].width, height());
        b->show();
        // Selecting before emitting lets receivers already see the new index.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            setSelectedIndex(i);
            Q_EMIT itemTapped(i);
        });
        m_buttons.append(b);
        x += m_items[i].width;
    }
    // The old selection survives if it still fits: index 4 with three new items becomes 2. An
    // empty list gives 0, as the inner max keeps clamp's upper bound from falling to -1.
    m_selected = std::clamp(m_selected, 0, std::max(0, count() - 1));
    restyle();
}

void MenuBar::setSelectedIndex(int index) {
    if (index < 0 || index >= count())
        return;
    m_selected = index;
    restyle();
}

void MenuBar::restyle() {
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setTitleColor(i == m_selected ? Colors::green() : Colors::primaryText());
        m_buttons[i]->setGeometry(m_buttons[i]->x(), 0, m_items[i].width, height());
    }
    update();
}

QRect MenuBar::underlineRect() const {
    if (m_selected < 0 || m_selected >= m_buttons.size())
        return {};
    const Button* b = m_buttons[m_selected];
    const QPixmap pointer =
        m_items[m_selected].pointerImage.isEmpty() ? QPixmap() : Images::named(m_items[m_selected].pointerImage);
    if (!pointer.isNull()) {
        const QSize s = pointer.deviceIndependentSize().toSize();
        // Centred on the button: at x 80 and 60 wide, a 20 wide image starts at 100.
        return QRect(b->x() + (b->width() - s.width()) / 2, height() - s.height(), s.width(), s.height());
    }
    // Must measure with the titles' own font, or the line would not match the text.
    const int textWidth = QFontMetrics(systemFont(15)).horizontalAdvance(m_items[m_selected].title);
    return QRect(b->x() + (b->width() - textWidth) / 2, height() - UnderlineHeight, textWidth, UnderlineHeight);
}

void MenuBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = underlineRect();
    if (r.isNull())
        return;
    const QString name = m_items[m_selected].pointerImage;
    const QPixmap pointer = name.isEmpty() ? QPixmap() : Images::named(name);
    if (!pointer.isNull())
        p.drawPixmap(r, pointer);
    else
        p.fillRect(r, Colors::green());
}

} // namespace kvr
