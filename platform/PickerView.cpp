/*
 * Shows titles as a wheel on top of a QListView and keeps one row chosen at its middle. The model
 * holds the titles between two runs of blank rows, so a list row is a wheel row shifted by
 * padding(), and offsetFor() and rowAtMiddle() convert between a row and the scroll bar's pixel
 * value. Taps, notches and finished drags go through selectRow(), which stores the row and turns
 * the wheel; didSelectRow follows only when the row is a different one. The padding depends on the
 * view's height, so a new height, like new titles, goes through rebuild().
 */
#include "platform/PickerView.h"

#include "platform/Animations.h"
#include "platform/Widgets.h"

#include <QListView>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <cmath>

namespace kvr {

namespace {

// Each title centred in the column, its font shrunk until it fits.
class TitleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QFont font = systemFont(16);
    QColor color = Colors::secondaryText();
    int columnWidth = 160;

    // Fits a title in two stages: the font loses half a point at a time until the text is no wider
    // than the column or the floor is reached, and what still overflows is elided. From 16 points
    // the floor is about 5.3.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        const QRect r = option.rect;
        const QRect column(r.x() + (r.width() - columnWidth) / 2, r.y(), columnWidth, r.height());
        QFont f = font;
        // Shrink no further than a third, as the phone's labels do.
        const qreal smallest = font.pointSizeF() / 3;
        while (QFontMetricsF(f).horizontalAdvance(text) > column.width() && f.pointSizeF() > smallest)
            f.setPointSizeF(std::max(smallest, f.pointSizeF() - 0.5));
        p->save();
        p->setFont(f);
        p->setPen(color);
        p->drawText(column, Qt::AlignCenter | Qt::TextSingleLine,
                    QFontMetricsF(f).elidedText(text, Qt::ElideRight, column.width()));
        p->restore();
    }
    // offsetFor() and rowRect() multiply by RowHeight, so the list has to lay its rows out at
    // exactly this height.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(columnWidth, PickerView::RowHeight);
    }
};

// The cast holds because the constructor installs a TitleDelegate on the list.
TitleDelegate* delegateOf(QListView* list) {
    return static_cast<TitleDelegate*>(list->itemDelegate());
}

} // namespace

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PickerView"));
    setAutoFillBackground(true);
    setBackgroundColor(this, Qt::white);
    m_model = new QStringListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TitleDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Items of a QStringListModel are editable, so without this a double click could open an
    // editor on a title.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    // Makes the scroll bar count pixels rather than rows, which the offset arithmetic relies on.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An item view gets its mouse, wheel and paint events through the viewport, so the filter sits
    // there and not on the list.
    m_list->viewport()->installEventFilter(this);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The clicked index counts the blank rows above the titles; a tap on a blank row lands
        // outside the valid range and is ignored.
        const int row = index.row() - padding();
        if (row < 0 || row >= rowCount() || row == m_selected)
            return;
        selectRow(row, true);
        Q_EMIT didSelectRow(row);
    });
}

// Goes back to row 0 without emitting didSelectRow.
void PickerView::setRows(const QStringList& titles) {
    m_titles = titles;
    m_selected = 0;
    rebuild();
}

void PickerView::setComponentWidth(int width) {
    m_componentWidth = width;
    // The delegate's fields are not model data, so the list does not notice the change and has to
    // be told to repaint.
    delegateOf(m_list)->columnWidth = width;
    m_list->viewport()->update();
}

void PickerView::setTitleFont(const QFont& font) {
    delegateOf(m_list)->font = font;
    m_list->viewport()->update();
}

void PickerView::setTitleColor(const QColor& color) {
    delegateOf(m_list)->color = color;
    m_list->viewport()->update();
}

// Rounds up, so there are enough blanks for the first and last rows to reach the middle. At a
// height of 216 this is (108 - 15) / 30 = 3.1, so 4 rows; a view no taller than one row needs
// none.
int PickerView::padding() const {
    return std::max(0, int(std::ceil((height() / 2.0 - RowHeight / 2.0) / RowHeight)));
}

// The scroll value that puts the row's centre on the view's centre. At a height of 216, row 0
// gives 4 * 30 + 15 - 108 = 27 and row 2 gives 87.
int PickerView::offsetFor(int row) const {
    return (padding() + row) * RowHeight + RowHeight / 2 - height() / 2;
}

// The inverse of offsetFor(), rounded to the nearest row: at a height of 216, a value of 47 gives
// 140 / 30 = 4.67, so list row 5, which is row 1. Gives 0 when there are no rows.
int PickerView::rowAtMiddle() const {
    const int value = m_list->verticalScrollBar()->value();
    const int row = int(std::lround(double(value + height() / 2 - RowHeight / 2) / RowHeight)) - padding();
    return std::clamp(row, 0, std::max(0, rowCount() - 1));
}

void PickerView::rebuild() {
    QStringList rows(padding(), QString());
    rows += m_titles;
    rows += QStringList(padding(), QString());
    m_model->setStringList(rows);
    // Lay the rows out now, so the scroll range holds the offset set next.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(offsetFor(m_selected));
}

void PickerView::selectRow(int row, bool animated) {
    if (row < 0 || row >= rowCount())
        return;
    // Set before the wheel has turned, so selectedRow() already names the target while the
    // animation runs.
    m_selected = row;
    QScrollBar* bar = m_list->verticalScrollBar();
    // Two animations running on the same scroll bar would fight over its value.
    if (m_turn)
        m_turn->stop();
    if (!animated || !Animations::enabled()) {
        bar->setValue(offsetFor(row));
        return;
    }
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(TurnMs);
    anim->setEndValue(offsetFor(row));
    anim->setEasingCurve(QEasingCurve::OutCubic);
    m_turn = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void PickerView::cameToRest() {
    if (rowCount() == 0)
        return;
    const int row = rowAtMiddle();
    // Must be worked out before selectRow() overwrites m_selected.
    const bool changed = row != m_selected;
    // Settle exactly on the row, wherever the drag left the wheel.
    selectRow(row, true);
    if (changed)
        Q_EMIT didSelectRow(row);
}

void PickerView::turnByNotch(int delta) {
    // Steps from m_selected and not from the scroll position, so quick notches add up while the
    // wheel is still turning. A delta of 0 leaves the row as it is.
    const int row = std::clamp(m_selected + (delta > 0 ? -1 : delta < 0 ? 1 : 0), 0, std::max(0, rowCount() - 1));
    if (rowCount() == 0 || row == m_selected)
        return;
    selectRow(row, true);
    Q_EMIT didSelectRow(row);
}

void PickerView::wheelEvent(QWheelEvent* e) {
    turnByNotch(e->angleDelta().y());
}

QRect PickerView::rowRect(int row) const {
    const int y = (padding() + row) * RowHeight - m_list->verticalScrollBar()->value();
    return QRect(0, y, width(), RowHeight);
}

void PickerView::slideTo(int y) {
    if (m_slide)
        m_slide->stop();
    if (!Animations::enabled()) {
        move(x(), y);
        return;
    }
    auto* anim = new QPropertyAnimation(this, "pos", this);
    anim->setDuration(SlideMs);
    anim->setEndValue(QPoint(x(), y));
    m_slide = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The animation deletes itself once stopped and so clears the QPointer; the state check covers the
// time between stopping and deletion.
bool PickerView::isSliding() const {
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void PickerView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_list->setGeometry(rect());
    // Only the height enters padding() and the offsets, so a change of width needs no new rows.
    if (e->oldSize().height() != height())
        rebuild();
}

bool PickerView::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Wheel:
        turnByNotch(static_cast<QWheelEvent*>(e)->angleDelta().y());
        // Consumed here, or the list would scroll by pixels as well.
        return true;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            break;
        if (m_turn)
            m_turn->stop();
        m_dragFrom = me->position().y();
        m_dragStartValue = m_list->verticalScrollBar()->value();
        m_dragging = true;
        m_dragMoved = false;
        // The press still goes on to the list, which needs it to recognise a tap and emit clicked.
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (!m_dragging)
            break;
        const qreal dy = me->position().y() - m_dragFrom;
        // Beyond a small slop a press turns the wheel instead of tapping a row.
        if (!m_dragMoved && std::abs(dy) < DragSlop)
            return true;
        m_dragMoved = true;
        // The scroll range is wider than the wheel's: at a height of 216 the bar can go down to 0,
        // while row 0 rests at 27. The clamp stops a drag at the first and last rows.
        const int first = offsetFor(0), last = offsetFor(std::max(0, rowCount() - 1));
        m_list->verticalScrollBar()->setValue(std::clamp(m_dragStartValue - int(std::lround(dy)), first, last));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging && m_dragMoved) {
            m_dragging = false;
            m_dragMoved = false;
            cameToRest();
            // Keeps the release from the list, so the end of a drag does not count as a tap on the
            // row under the pointer.
            return true;
        }
        m_dragging = false;
        break;
    case QEvent::Paint: {
        // The chosen row's frame: two hairlines at the middle.
        QPainter p(m_list->viewport());
        p.setPen(Colors::separator());
        const int top = height() / 2 - RowHeight / 2;
        p.drawLine(0, top, width(), top);
        p.drawLine(0, top + RowHeight, width(), top + RowHeight);
        // Leaving the block ends the painter before the list paints the same viewport; the titles
        // are then drawn over the lines.
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace kvr
