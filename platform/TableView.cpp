#include "platform/TableView.h"

#include "platform/Widgets.h"

#include <QPainter>
#include <algorithm>

namespace kvr {

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier) {
    setObjectName(reuseIdentifier);
}

QLabel* TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = makeLabel(this, QRect(15, 0, width() - 30, height()), QString(), 17,
                                Qt::black);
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
    const bool highlighted = m_selected && m_selectionStyle == SelectionStyle::Default;
    p.fillRect(rect(), highlighted ? QColor(217, 217, 217) : QColor(Qt::white));
}

int TableViewDataSource::heightForRow(TableView* table, IndexPath, int) {
    return table->rowHeight();
}

TableView::TableView(QWidget* parent) : ScrollView(parent) {
    setScrollDirections(Qt::Vertical);
}

TableView::~TableView() = default;

int TableView::numberOfRows(int section) const {
    return section >= 0 && section < numberOfSections() ? m_sections[size_t(section)].rows() : 0;
}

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
        sec.rowTops.resize(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTops[size_t(r)] = y;
            y += std::max(0, m_source->heightForRow(this, {s, r}, m_measuredWidth));
        }
        sec.rowTops[size_t(rows)] = y;
    }
}

void TableView::recycle(TableViewCell* cell) {
    cell->hide();
    m_pool[cell->reuseIdentifier()].append(cell);
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->isEmpty())
        return nullptr;
    TableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

void TableView::reloadData() {
    const int before = contentSize().height();
    for (auto& [index, cell] : m_live)
        recycle(cell);
    m_live.clear();
    for (auto& [section, header] : m_liveHeaders)
        header->deleteLater();
    m_liveHeaders.clear();
    m_selected.reset();
    measure();
    const int after = m_sections.empty() ? 0 : m_sections.back().bottom();
    setContentSize(QSize(viewport()->width(), after));
    layoutContent();
    if (after != before)
        Q_EMIT contentSizeChanged();
}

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
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), y);
        return IndexPath{s, int(it - sec.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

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
        setContentSize(QSize(viewport()->width(),
                             m_sections.empty() ? 0 : m_sections.back().bottom()));
    }
    const int top = contentOffset().y();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();

    std::map<IndexPath, TableViewCell*> live;
    std::map<int, QWidget*> headers;
    QList<IndexPath> wanted;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[size_t(s)];
        if (sec.bottom() <= top || sec.top >= bottom)
            continue;
        if (sec.headerHeight > 0 && sec.top + sec.headerHeight > top && sec.top < bottom) {
            auto it = m_liveHeaders.find(s);
            QWidget* header = nullptr;
            if (it != m_liveHeaders.end()) {
                header = it->second;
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
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end() - 1, top);
        int r = std::max(0, int(first - sec.rowTops.begin()) - 1);
        for (; r < sec.rows() && sec.rowTops[size_t(r)] < bottom; ++r) {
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
            cell->setSelected(m_selected == index);
        }
        const QRect r = rectForRow(index);
        cell->setGeometry(0, r.top() - top, width, r.height());
        cell->show();
        live[index] = cell;
    }
    m_live = std::move(live);
    m_laying = false;
}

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

void TableView::deselectRow(IndexPath index) {
    if (m_selected != index)
        return;
    m_selected.reset();
    if (TableViewCell* cell = cellForRow(index))
        cell->setSelected(false);
}

void TableView::tapped(QPoint viewportPos) {
    const auto index = indexPathForRowAt(viewportPos);
    if (!index)
        return;
    if (m_selected && *m_selected != *index)
        deselectRow(*m_selected);
    m_selected = index;
    if (TableViewCell* cell = cellForRow(*index))
        cell->setSelected(true);
    Q_EMIT didSelectRow(*index);
}

} // namespace kvr
