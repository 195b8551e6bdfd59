/*
 * Shows the rows of a data source in a scroll view while keeping cells only for the rows in sight.
 * measure() asks the source for counts and heights and stores them as positions in the content;
 * row lookup, hit testing and layout all work from these, so a changed source needs reloadData().
 * layoutContent() matches cells and headers to the visible range, and cells leaving it wait in a
 * pool for dequeueReusableCell(). Taps, swipes and right clicks are turned into row indexes and
 * drive selection, edit marks and one shared delete button.
 */
#include "platform/TableView.h"

#include "platform/Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kvr {

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier) {
    setObjectName(reuseIdentifier);
}

// Created on first use, so a cell that never asks for it has no label. The margins are 15 on both
// sides, 290 of a width of 320, and resizeEvent keeps them.
QLabel* TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = makeLabel(this, QRect(15, 0, width() - 30, height()), QString(), 17, Qt::black);
        m_textLabel->setObjectName(QStringLiteral("textLabel"));
    }
    return m_textLabel;
}

void TableViewCell::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TableViewCell::setSeparator(bool shown, int inset) {
    m_separator = shown;
    m_separatorInset = inset;
    update();
}

// Clears only the selection and the label's text. Separator, background and selection style stay
// as the last row left them, so the data source must set them again where its rows differ.
void TableViewCell::prepareForReuse() {
    setSelected(false);
    if (m_textLabel)
        m_textLabel->clear();
}

void TableViewCell::resizeEvent(QResizeEvent*) {
    if (m_textLabel)
        m_textLabel->setGeometry(15, 0, width() - 30, height());
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A cell with another selection style still counts as selected; it just does not show it.
    const bool highlighted = m_selected && m_selectionStyle == SelectionStyle::Default;
    // A cell that set its own background (setBackgroundColor) keeps it.
    const QColor own = autoFillBackground() ? palette().color(QPalette::Window) : QColor(Qt::white);
    p.fillRect(rect(), highlighted ? QColor(217, 217, 217) : own);
    if (m_separator) {
        // One device pixel: half a point on a doubled screen, a whole pixel here.
        p.setPen(QPen(Colors::separator(), 0));
        p.drawLine(QPointF(m_separatorInset, height() - 0.25), QPointF(width(), height() - 0.25));
    }
}

int TableViewDataSource::heightForRow(TableView* table, IndexPath, int) {
    return table->rowHeight();
}

TableView::TableView(QWidget* parent) : ScrollView(parent) {
    setScrollDirections(Qt::Vertical);
}

void TableView::setStyle(Style style) {
    m_style = style;
    setBackgroundColor(viewport(), style == Style::Grouped ? Colors::background() : QColor(Qt::white));
}

TableView::~TableView() = default;

// Answers from the last measure(), not from the data source, so the two can differ until the next
// reload. A section that does not exist has 0 rows.
int TableView::numberOfRows(int section) const {
    return section >= 0 && section < numberOfSections() ? m_sections[size_t(section)].rows() : 0;
}

// Lays all sections end to end from y = 0. With a header of 20, two rows of 44 and a footer of 10,
// rowTops is {20, 64, 108} and the next section starts at 118. Negative counts and heights from
// the source are taken as 0.
void TableView::measure() {
    m_sections.clear();
    m_measuredWidth = viewport()->width();
    if (!m_source)
        return;
    const int sections = std::max(0, m_source->numberOfSections(this));
    m_sections.resize(size_t(sections));
    int y = 0;
    for (int s = 0; s < sections; ++s) {
        Section& sec = m_sections[size_t(s)];
        sec.top = y;
        sec.headerHeight = std::max(0, m_source->heightForHeader(this, s));
        y += sec.headerHeight;
        const int rows = std::max(0, m_source->numberOfRows(this, s));
        // One entry more than there are rows: the last is the end of the last row, so the height
        // of row r is always rowTops[r + 1] - rowTops[r].
        sec.rowTops.resize(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTops[size_t(r)] = y;
            y += std::max(0, m_source->heightForRow(this, {s, r}, m_measuredWidth));
        }
        sec.rowTops[size_t(rows)] = y;
        sec.footerHeight = std::max(0, m_source->heightForFooter(this, s));
        y += sec.footerHeight;
    }
}

// The cell is hidden, not deleted. The caller must also take it out of m_live, or one cell could
// serve two rows.
void TableView::recycle(TableViewCell* cell) {
    cell->hide();
    m_pool[cell->reuseIdentifier()].append(cell);
}

// Returns null when no cell of this kind is waiting; the data source then has to create one. The
// cell leaves the pool here and is still hidden until layoutContent() shows it.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->isEmpty())
        return nullptr;
    TableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

// Selection, edit marks and the revealed delete are dropped because they are held as index paths,
// which may mean other rows in the new data. Measuring must come before the content size is set,
// and both before the layout.
void TableView::reloadData() {
    const int before = contentSize().height();
    for (auto& [index, cell] : m_live)
        recycle(cell);
    m_live.clear();
    for (auto& [section, header] : m_liveHeaders)
        header->deleteLater();
    m_liveHeaders.clear();
    m_selected.reset();
    m_checked.clear();
    hideDelete();
    measure();
    const int after = contentBottom();
    setContentSize(QSize(viewport()->width(), after));
    layoutContent();
    if (after != before)
        Q_EMIT contentSizeChanged();
}

// The rectangle is in content coordinates; callers subtract the scroll offset to place something
// in the viewport. A row that does not exist gives a null rectangle, which other methods use as
// their test for a valid index.
QRect TableView::rectForRow(IndexPath index) const {
    if (index.section < 0 || index.section >= numberOfSections())
        return {};
    const Section& sec = m_sections[size_t(index.section)];
    if (index.row < 0 || index.row >= sec.rows())
        return {};
    const int top = sec.rowTops[size_t(index.row)];
    return QRect(0, top, viewport()->width(), sec.rowTops[size_t(index.row) + 1] - top);
}

std::optional<IndexPath> TableView::indexPathForRowAt(QPoint viewportPos) const {
    const int y = viewportPos.y() + contentOffset().y();
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[size_t(s)];
        if (sec.rows() == 0 || y < sec.rowTops.front() || y >= sec.bottom())
            continue;
        // Finds the first top below the point and steps back one: with rowTops {20, 64, 108}, y =
        // 64 finds 108 at position 2, so row 1. Rows of no height are passed over.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), y);
        return IndexPath{s, int(it - sec.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

// Looks only among the live cells: null for a row out of sight, and the data source is not asked.
TableViewCell* TableView::cellForRow(IndexPath index) const {
    auto it = m_live.find(index);
    return it == m_live.end() ? nullptr : it->second;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> out;
    for (const auto& [index, cell] : m_live)
        out.append(cell);
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    QList<IndexPath> out;
    for (const auto& [index, cell] : m_live)
        out.append(index);
    return out;
}

// Works in a fixed order: measure again if the width changed, place the headers, list the wanted
// rows, recycle the cells no longer wanted, then fill the gaps from the data source. Cells of rows
// that stay in view are only moved.
void TableView::layoutContent() {
    // A data source that reloads from inside cellForRow must not recurse here.
    if (m_laying || !m_source)
        return;
    m_laying = true;
    if (viewport()->width() != m_measuredWidth && m_measuredWidth >= 0) {
        // Heights depend on the width: measure again, keep the live rows for reuse.
        for (auto& [index, cell] : m_live)
            recycle(cell);
        m_live.clear();
        measure();
        setContentSize(QSize(viewport()->width(), contentBottom()));
    }
    const int top = contentOffset().y();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();

    std::map<IndexPath, TableViewCell*> live;
    std::map<int, QWidget*> headers;
    QList<IndexPath> wanted;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[size_t(s)];
        if (sec.end() <= top || sec.top >= bottom)
            continue;
        if (sec.headerHeight > 0 && sec.top + sec.headerHeight > top && sec.top < bottom) {
            auto it = m_liveHeaders.find(s);
            QWidget* header = nullptr;
            if (it != m_liveHeaders.end()) {
                header = it->second;
                // Headers still in view are moved to the new map, so what is left in m_liveHeaders
                // after the loop has scrolled away and is deleted. Headers are not pooled.
                m_liveHeaders.erase(it);
            } else if ((header = m_source->viewForHeader(this, s))) {
                header->setParent(viewport());
                header->show();
            }
            if (header) {
                header->setGeometry(0, sec.top - top, width, sec.headerHeight);
                headers[s] = header;
            }
        }
        if (sec.rows() == 0)
            continue;
        // The closing entry is left out of the search. With rowTops {20, 64, 108} and top = 70 it
        // ends at position 2, so the loop starts at row 1; with top = 10 the result would be -1
        // and is raised to 0.
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end() - 1, top);
        int r = std::max(0, int(first - sec.rowTops.begin()) - 1);
        for (; r < sec.rows() && sec.rowTops[size_t(r)] < bottom; ++r) {
            // Fails when the view starts below the section's last row, in its footer: that row
            // ends at or above top.
            if (sec.rowTops[size_t(r) + 1] > top)
                wanted.append({s, r});
        }
    }
    for (auto& [section, header] : m_liveHeaders) {
        header->hide();
        header->deleteLater();
    }
    m_liveHeaders = std::move(headers);

    // Rows that left the view go back to the pool before new ones are asked
    // for, so that a scroll by a few rows reuses them at once.
    for (auto it = m_live.begin(); it != m_live.end();) {
        // The binary search needs wanted in ascending order, which the loops above give by going
        // through sections and rows in turn.
        if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            recycle(it->second);
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    for (const IndexPath& index : wanted) {
        TableViewCell* cell = nullptr;
        if (auto it = m_live.find(index); it != m_live.end()) {
            cell = it->second;
        } else {
            // A host may change its records and lay the table out (ending a
            // refresh moves the content) before it reloads: never ask for a
            // row the data source no longer has.
            if (index.row >= m_source->numberOfRows(this, index.section))
                continue;
            cell = m_source->cellForRow(this, index);
            if (!cell)
                continue;
            if (cell->parentWidget() != viewport())
                cell->setParent(viewport());
            // The selection belongs to the index, not the cell: a selected row that scrolls away
            // and back gets it again here, after reuse cleared it.
            cell->setSelected(m_selected == index);
        }
        const QRect r = rectForRow(index);
        // In the edit mode the row moves right to make room for its mark.
        const int inset = m_editing ? EditingInset : 0;
        cell->setGeometry(inset, r.top() - top, width - inset, r.height());
        cell->show();
        // A row passed over above gets no entry, so the next layout asks for it again.
        live[index] = cell;
    }
    m_live = std::move(live);
    // Keeps the button on its row while the content scrolls, and above cells added in this pass.
    if (m_deleteRow && m_deleteButton) {
        const QRect r = rectForRow(*m_deleteRow);
        m_deleteButton->setGeometry(width - 80, r.top() - top, 80, r.height());
        m_deleteButton->raise();
    }
    // The edit marks are painted on the viewport, not on the cells, so they need a repaint to move
    // along.
    if (m_editing)
        viewport()->update();
    m_laying = false;
}

// In a view 400 high, a row at 440 with height 44 gives an offset of 440 for the top, 262 for the
// middle and 84 for the bottom, before clamping to the scroll range. An index without a row does
// nothing.
void TableView::scrollToRow(IndexPath index, ScrollPosition at, int animationMs) {
    const QRect r = rectForRow(index);
    if (r.isNull())
        return;
    const int h = viewport()->height();
    int y = r.top();
    if (at == ScrollPosition::Middle)
        y = r.top() + r.height() / 2 - h / 2;
    else if (at == ScrollPosition::Bottom)
        y = r.bottom() + 1 - h;
    const QPoint min = minimumOffset(), max = maximumOffset();
    setContentOffset(QPoint(contentOffset().x(), std::clamp(y, min.y(), max.y())), animationMs);
}

// Does nothing unless this row is the selected one, and emits no signal. The row may be out of
// sight.
void TableView::deselectRow(IndexPath index) {
    if (m_selected != index)
        return;
    m_selected.reset();
    if (TableViewCell* cell = cellForRow(index))
        cell->setSelected(false);
}

// The delete button and all marks are cleared even when the mode stays the same. Selection is
// given up on a change, since rows are marked rather than selected while editing.
void TableView::setEditing(bool editing) {
    hideDelete();
    m_checked.clear();
    if (m_editing == editing)
        return;
    m_editing = editing;
    if (m_selected)
        deselectRow(*m_selected);
    layoutContent(); // the live rows at their new inset
    // Needed on leaving the mode too: layoutContent() asks for a repaint only while editing, and
    // the old marks would stay.
    viewport()->update();
}

// Works for rows out of sight as well, but only in the edit mode. The list holds a row at most
// once. No signal is emitted; tapped() does that for the user's own taps.
void TableView::setRowChecked(IndexPath index, bool checked) {
    if (!m_editing || rectForRow(index).isNull())
        return;
    if (checked && !m_checked.contains(index))
        m_checked.append(index);
    else if (!checked)
        m_checked.removeAll(index);
    viewport()->update();
}

void TableView::paintEvent(QPaintEvent* e) {
    ScrollView::paintEvent(e);
    if (!m_editing)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int top = contentOffset().y();
    // Only live rows get a mark, drawn in the strip that layoutContent() leaves free at the left
    // of each cell.
    for (const auto& [index, cell] : m_live) {
        const QRect r = rectForRow(index).translated(0, -top);
        p.fillRect(QRect(0, r.top(), EditingInset, r.height()), Qt::white);
        const QRectF mark(EditingInset / 2.0 - 11, r.center().y() - 11 + 0.5, 22, 22);
        if (isRowChecked(index)) {
            p.setPen(Qt::NoPen);
            p.setBrush(Colors::green());
            p.drawEllipse(mark);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = mark.center();
            p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 4), c + QPointF(5.5, -4)});
        } else {
            p.setPen(QPen(QColor(199, 199, 204), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark);
        }
    }
}

// Refused in the edit mode, for a row that does not exist and where the data source forbids it.
// One button serves the whole table, so revealing it on another row moves it there.
void TableView::revealDelete(IndexPath index) {
    if (m_editing || !m_source || rectForRow(index).isNull() || !m_source->canDeleteRow(this, index))
        return;
    if (!m_deleteButton) {
        auto* b = new Button(viewport());
        b->setObjectName(QStringLiteral("deleteButton"));
        b->setBackgroundColor(QColor(255, 59, 48));
        b->setTitle(QStringLiteral("删除"));
        b->setTitleFont(systemFont(16));
        connect(b, &Button::clicked, this, [this] {
            // Copied first because hideDelete() resets m_deleteRow. The button is put away before
            // the source is told, so a reload from commitDelete finds none revealed.
            const std::optional<IndexPath> index = m_deleteRow;
            hideDelete();
            if (index && m_source)
                m_source->commitDelete(this, *index);
        });
        m_deleteButton = b;
    }
    m_deleteRow = index;
    const QRect r = rectForRow(index);
    m_deleteButton->setGeometry(viewport()->width() - 80, r.top() - contentOffset().y(), 80, r.height());
    m_deleteButton->show();
    m_deleteButton->raise();
}

void TableView::hideDelete() {
    m_deleteRow.reset();
    if (m_deleteButton)
        m_deleteButton->hide();
}

void TableView::swiped(QPoint from, QPoint delta) {
    // Leftward and mostly sideways: the row's delete; anything else puts it away.
    const auto index = indexPathForRowAt(from);
    // A movement of (-60, 20) reveals the button; (-20, 60) or (60, 20) hides it.
    if (index && delta.x() < 0 && std::abs(delta.x()) > std::abs(delta.y()))
        revealDelete(*index);
    else
        hideDelete();
}

// A right click does what a swipe does and is kept from the scroll view. The position goes through
// global coordinates because rows are looked up in those of the viewport.
void TableView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        ScrollView::mousePressEvent(e);
        return;
    }
    e->accept();
    const auto index = indexPathForRowAt(viewport()->mapFromGlobal(e->globalPosition()).toPoint());
    if (index)
        revealDelete(*index);
    else
        hideDelete();
}

void TableView::tapped(QPoint viewportPos) {
    if (m_deleteRow) {
        // The first tap after a reveal only puts the delete away.
        hideDelete();
        return;
    }
    const auto index = indexPathForRowAt(viewportPos);
    if (!index)
        return;
    // In the edit mode a tap flips the row's mark and leaves m_selected alone; the two signals
    // then report marking and unmarking.
    if (m_editing) {
        const bool checked = !isRowChecked(*index);
        setRowChecked(*index, checked);
        if (checked)
            Q_EMIT didSelectRow(*index);
        else
            Q_EMIT didDeselectRow(*index);
        return;
    }
    // The former row loses its selection without a signal. A tap on the row already selected
    // passes this and emits didSelectRow again.
    if (m_selected && *m_selected != *index)
        deselectRow(*m_selected);
    m_selected = index;
    if (TableViewCell* cell = cellForRow(*index))
        cell->setSelected(true);
    // Emitted last, so a receiver sees the new selection and may reload the table without anything
    // here using the old index afterwards.
    Q_EMIT didSelectRow(*index);
}

} // namespace kvr
