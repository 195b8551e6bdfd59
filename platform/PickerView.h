#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListView;
class QPropertyAnimation;
class QStringListModel;

namespace kvr {

// A one-column wheel: rows 30 points high, the row at the middle is the chosen
// one. A drag turns the wheel and, let go, it settles on the row at the middle;
// a tap on a row or a wheel notch turns it there. Settling on another row
// reports it.
class PickerView : public QWidget {
    Q_OBJECT
public:
    explicit PickerView(QWidget* parent = nullptr);

    static constexpr int RowHeight = 30;
    static constexpr int SlideMs = 350;
    static constexpr int TurnMs = 250;
    static constexpr int DragSlop = 6;

    void setRows(const QStringList& titles);
    int rowCount() const { return int(m_titles.size()); }
    // Width of the column the titles are fitted into, centred in the view.
    void setComponentWidth(int width);
    // Titles shrink to fit the column from this size.
    void setTitleFont(const QFont& font);
    void setTitleColor(const QColor& color);

    int selectedRow() const { return m_selected; }
    // Turns the wheel to a row without reporting it.
    void selectRow(int row, bool animated);
    // Where a row is shown now, in the view's coordinates.
    QRect rowRect(int row) const;

    // Moves the view's top to y over SlideMs (at once with animations off).
    void slideTo(int y);
    bool isSliding() const;

Q_SIGNALS:
    void didSelectRow(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Blank rows above and below the titles, so that the first and the last
    // can reach the middle.
    int padding() const;
    int offsetFor(int row) const;
    int rowAtMiddle() const;
    void rebuild();
    // A drag ended: the row at the middle is the chosen one.
    void cameToRest();
    void turnByNotch(int delta);

    QStringList m_titles;
    int m_selected = 0;
    int m_componentWidth = 160;
    QListView* m_list = nullptr;
    QStringListModel* m_model = nullptr;
    QPointer<QPropertyAnimation> m_slide;
    QPointer<QPropertyAnimation> m_turn;
    bool m_dragging = false;
    bool m_dragMoved = false;
    qreal m_dragFrom = 0;
    int m_dragStartValue = 0;
};

} // namespace kvr
