/*
 * Places a pull-to-refresh header and a load-more footer in a table's viewport and moves them as
 * it scrolls. Both compute their position from the content offset, and both react to the table's
 * didScroll. The header makes room for itself through the top inset while it refreshes, so
 * beginning and ending have to change that inset by the same Height. The footer keeps its bottom
 * inset for good and uses m_armed to ask once for each reach of the end.
 */
#include "platform/RefreshControl.h"

#include "platform/TableView.h"
#include "platform/Widgets.h"

#include <QEvent>

namespace kvr {

namespace {
int rowCount(const TableView* t) {
    int n = 0;
    for (int s = 0; s < t->numberOfSections(); ++s)
        n += t->numberOfRows(s);
    return n;
}
} // namespace

RefreshControl::RefreshControl(TableView* table, const QString& name) : QWidget(table->viewport()), m_table(table) {
    setObjectName(name);
    // Lets a drag that starts on the control reach the table beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = makeLabel(this, QRect(), QString(), 13, Colors::secondaryText(), Qt::AlignCenter);
    // The viewport's width is the control's.
    table->viewport()->installEventFilter(this);
}

bool RefreshControl::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(o, e);
}

void RefreshControl::resizeEvent(QResizeEvent*) {
    m_label->setGeometry(rect());
}

RefreshHeader::RefreshHeader(TableView* table) : RefreshControl(table, QStringLiteral("RefreshHeader")) {
    setState(State::Idle);
    connect(table, &ScrollView::didScroll, this, &RefreshHeader::place);
    connect(table, &ScrollView::willEndDragging, this, &RefreshHeader::letGo);
    // Called here because place() is still pure virtual while the base constructor runs.
    place();
}

// How far the content is pulled beyond its resting place. With a top inset of 10 and an offset of
// -70 this is 60. While refreshing, the inset includes Height, which is taken off again so that
// the measure stays the same.
int RefreshHeader::pulled() const {
    const int restingTop = m_table->contentInset().top() - (isRefreshing() ? Height : 0);
    return -restingTop - m_table->contentOffset().y();
}

void RefreshHeader::place() {
    const int w = m_table->viewport()->width();
    // Puts the header's bottom edge on the top of the content: at an offset of -60 it spans 6 to
    // 60 in the viewport.
    setGeometry(0, -Height - m_table->contentOffset().y(), w, Height);
    setVisible(m_table->contentOffset().y() < 0);
    if (m_state != State::Refreshing && m_table->isDragging())
        setState(pulled() >= Height ? State::Pulling : State::Idle);
}

void RefreshHeader::letGo() {
    if (m_state == State::Refreshing || pulled() < Height) {
        if (m_state == State::Pulling)
            setState(State::Idle);
        return;
    }
    // Set before the inset changes, so that a place() triggered by the change does not put the
    // state back to pulling or idle.
    setState(State::Refreshing);
    QMargins inset = m_table->contentInset();
    inset.setTop(inset.top() + Height);
    m_table->setContentInset(inset);
    Q_EMIT refreshRequested();
}

void RefreshHeader::beginRefreshing() {
    if (m_state == State::Refreshing)
        return;
    setState(State::Refreshing);
    QMargins inset = m_table->contentInset();
    inset.setTop(inset.top() + Height);
    m_table->setContentInset(inset);
    // Shown above the first row, as after a pull.
    m_table->setContentOffset(QPoint(m_table->contentOffset().x(), m_table->minimumOffset().y()));
    place();
    Q_EMIT refreshRequested();
}

void RefreshHeader::endRefreshing() {
    if (m_state != State::Refreshing)
        return;
    setState(State::Idle);
    QMargins inset = m_table->contentInset();
    inset.setTop(inset.top() - Height);
    m_table->setContentInset(inset);
    // Slides back only when the held-open space is still in view and nobody is dragging; a member
    // who has scrolled into the rows keeps the position.
    if (!m_table->isDragging() && m_table->contentOffset().y() < m_table->minimumOffset().y())
        m_table->setContentOffset(QPoint(m_table->contentOffset().x(), m_table->minimumOffset().y()),
                                  ScrollView::SettleMs);
}

void RefreshHeader::setState(State s) {
    m_state = s;
    switch (s) {
    case State::Idle:
        m_label->setText(QStringLiteral("下拉刷新"));
        break;
    case State::Pulling:
        m_label->setText(QStringLiteral("松开刷新"));
        break;
    case State::Refreshing:
        m_label->setText(QStringLiteral("正在刷新…"));
        break;
    }
}

RefreshFooter::RefreshFooter(TableView* table) : RefreshControl(table, QStringLiteral("RefreshFooter")) {
    setState(State::Idle);
    // Room below the last row, so the footer can be scrolled into view.
    QMargins inset = table->contentInset();
    inset.setBottom(inset.bottom() + Height);
    table->setContentInset(inset);
    connect(table, &ScrollView::didScroll, this, &RefreshFooter::check);
    connect(table, &TableView::contentSizeChanged, this, &RefreshFooter::check);
    place();
}

void RefreshFooter::place() {
    const int w = m_table->viewport()->width();
    setGeometry(0, m_table->contentSize().height() - m_table->contentOffset().y(), w, Height);
    setVisible(rowCount(m_table) > 0);
}

void RefreshFooter::check() {
    place();
    const int contentHeight = m_table->contentSize().height();
    const int viewHeight = m_table->viewport()->height();
    const int top = m_table->contentOffset().y();
    // isHidden() reflects what place() has just set, whereas isVisible() would also be false while
    // a parent is not shown.
    const bool hasRows = !isHidden();
    // With content of 1000 in a view of 600, an offset of 400 only touches the end and 401 is past
    // it. Content that fits the view needs a drag upwards, so a short list does not load by
    // itself.
    const bool atEnd = hasRows
                       && (contentHeight > viewHeight ? top + viewHeight > contentHeight
                                                      : m_table->isDragging() && top > m_table->minimumOffset().y());
    if (!atEnd) {
        m_armed = true;
        return;
    }
    if (!m_armed || m_state == State::NoMoreData)
        return;
    // Disarmed before the signal, because a slot that changes the rows at once can lead back into
    // check().
    m_armed = false;
    setState(State::Refreshing);
    Q_EMIT loadMoreRequested();
}

void RefreshFooter::endRefreshing() {
    setState(State::Idle);
    m_armed = true;
}

// Leaves m_armed alone; check() asks for nothing in this state until endRefreshing() returns it to
// idle.
void RefreshFooter::endRefreshingWithNoMoreData() {
    setState(State::NoMoreData);
}

void RefreshFooter::setState(State s) {
    m_state = s;
    switch (s) {
    case State::Idle:
        m_label->setText(QStringLiteral("上拉加载更多"));
        break;
    case State::Refreshing:
        m_label->setText(QStringLiteral("正在加载…"));
        break;
    case State::NoMoreData:
        m_label->setText(QStringLiteral("没有更多了"));
        break;
    }
}

} // namespace kvr
