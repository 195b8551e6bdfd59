#pragma once
#include "platform/ScrollView.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

namespace kvr {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

// One row of a table. Rows are reused: a row that scrolls out of view waits in
// its table's pool under its reuse identifier until dequeueReusableCell() hands
// it out again. Subclasses that keep per-record state clear it in
// prepareForReuse(), and their fill function must set every field it shows.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The default style's one text label, made on first use.
    QLabel* textLabel();

    // A selected row is highlighted unless its style is None.
    enum class SelectionStyle { None, Default };
    void setSelectionStyle(SelectionStyle s) { m_selectionStyle = s; }
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // A 0.5-pt grey line along the bottom from `inset` points in; none by default.
    void setSeparator(bool shown, int inset = 15);
    bool showsSeparator() const { return m_separator; }

    virtual void prepareForReuse();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString m_reuseIdentifier;
    QLabel* m_textLabel = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
    bool m_separator = false;
    int m_separatorInset = 15;
};

// What a table shows; the screen that owns the table implements it.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView*) { return 1; }
    virtual int numberOfRows(TableView*, int section) = 0;
    // A row for the index: dequeueReusableCell(), or a new cell when it gives none.
    virtual TableViewCell* cellForRow(TableView*, IndexPath index) = 0;
    // A row's height at the table's width; by default the table's rowHeight().
    virtual int heightForRow(TableView* table, IndexPath index, int width);
    // An optional header above a section, made when it comes into view.
    virtual int heightForHeader(TableView*, int section) {
        Q_UNUSED(section)
        return 0;
    }
    virtual QWidget* viewForHeader(TableView*, int section) {
        Q_UNUSED(section)
        return nullptr;
    }
    // Space under a section (grouped tables keep their sections apart with it).
    virtual int heightForFooter(TableView*, int section) {
        Q_UNUSED(section)
        return 0;
    }
    // Rows that offer their delete: a leftward drag over the row, or a
    // right-click on it, reveals a red "删除"; tapping it commits.
    virtual bool canDeleteRow(TableView*, IndexPath index) {
        Q_UNUSED(index)
        return false;
    }
    virtual void commitDelete(TableView*, IndexPath index) { Q_UNUSED(index) }
};

// A vertical list of rows in sections. Only the rows in view are live widgets;
// the others exist as heights only, so a table of any length costs the same
// per frame. Heights are asked once per reloadData() (and width change).
class TableView : public ScrollView {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    // Grouped: the sections stand apart on the page's grey (their footers and
    // headers show it); plain: white behind the rows.
    enum class Style { Plain, Grouped };
    void setStyle(Style style);
    Style style() const { return m_style; }

    void setDataSource(TableViewDataSource* source) { m_source = source; }
    void setRowHeight(int h) { m_rowHeight = h; }
    int rowHeight() const { return m_rowHeight; }

    // Asks the data source again for everything and shows the rows in view.
    void reloadData();
    // A row from the pool for this identifier, cleared for reuse, or nullptr.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRows(int section) const;
    // In content coordinates.
    QRect rectForRow(IndexPath index) const;
    std::optional<IndexPath> indexPathForRowAt(QPoint viewportPos) const;
    // The live row at index, or nullptr when it is out of view.
    TableViewCell* cellForRow(IndexPath index) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;

    enum class ScrollPosition { Top, Middle, Bottom };
    void scrollToRow(IndexPath index, ScrollPosition at, int animationMs = 0);

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void deselectRow(IndexPath index);

    // Edit mode: every row shows a check mark at its left; a tap checks the
    // row (didSelectRow) or clears its mark (didDeselectRow). The owner keeps
    // what was chosen and in which order; marks end with reloadData() and
    // with the edit mode.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    void setRowChecked(IndexPath index, bool checked);
    bool isRowChecked(IndexPath index) const { return m_checked.contains(index); }
    static constexpr int EditingInset = 38;

    // The row whose red "删除" shows, if any; hiding it commits nothing.
    std::optional<IndexPath> revealedDeleteRow() const { return m_deleteRow; }
    void revealDelete(IndexPath index);
    void hideDelete();

Q_SIGNALS:
    void didSelectRow(kvr::IndexPath index);
    void didDeselectRow(kvr::IndexPath index);
    // The content height changed (rows added or removed, heights changed).
    void contentSizeChanged();

protected:
    void layoutContent() override;
    void tapped(QPoint viewportPos) override;
    void swiped(QPoint from, QPoint delta) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Section {
        int top = 0;
        int headerHeight = 0;
        int footerHeight = 0;
        // Row i spans rowTops[i] .. rowTops[i + 1], in content coordinates.
        std::vector<int> rowTops;
        int rows() const { return int(rowTops.size()) - 1; }
        int bottom() const { return rowTops.back(); }
        int end() const { return bottom() + footerHeight; }
    };
    void measure();
    void recycle(TableViewCell* cell);
    int contentBottom() const { return m_sections.empty() ? 0 : m_sections.back().end(); }

    TableViewDataSource* m_source = nullptr;
    int m_rowHeight = 44;
    int m_measuredWidth = -1;
    std::vector<Section> m_sections;
    std::map<IndexPath, TableViewCell*> m_live;
    std::map<int, QWidget*> m_liveHeaders;
    QHash<QString, QList<TableViewCell*>> m_pool;
    std::optional<IndexPath> m_selected;
    bool m_laying = false;
    Style m_style = Style::Plain;
    bool m_editing = false;
    QList<IndexPath> m_checked;
    std::optional<IndexPath> m_deleteRow;
    QWidget* m_deleteButton = nullptr;
};

// Row heights that cost a layout to find: measured once per record and width.
// Records are known by address, so the owner clears it when it drops records.
class RowHeightCache {
public:
    template <class Measure>
    int height(const void* record, int width, Measure&& measure) {
        const Key k{record, width};
        auto it = m_heights.constFind(k);
        if (it != m_heights.constEnd())
            return *it;
        const int h = measure();
        m_heights.insert(k, h);
        return h;
    }
    void clear() { m_heights.clear(); }

private:
    struct Key {
        const void* record;
        int width;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.record, k.width); }
    QHash<Key, int> m_heights;
};

} // namespace kvr
