#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace kvr {

class TableView;

// What the two controls share: a line of status text in the table's
// viewport that follows the content.
class RefreshControl : public QWidget {
    Q_OBJECT
protected:
    RefreshControl(TableView* table, const QString& name);
    virtual void place() = 0;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

    TableView* m_table;
    QLabel* m_label;
};

// The pull-down control above a table's first row: pulled down past its
// height and let go, it holds the content open and asks for a reload
// (refreshRequested) until the screen ends refreshing.
class RefreshHeader : public RefreshControl {
    Q_OBJECT
public:
    explicit RefreshHeader(TableView* table);
    static constexpr int Height = 54;

    enum class State { Idle, Pulling, Refreshing };
    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Refreshing; }
    // Holds the content open and asks for a reload, as a pull would.
    void beginRefreshing();
    void endRefreshing();

Q_SIGNALS:
    void refreshRequested();

private:
    void place() override;
    void letGo();
    void setState(State s);
    int pulled() const;

    State m_state = State::Idle;
};

// The load-more control under a table's last row. It asks for the next page
// (loadMoreRequested) once per reach of the end: again only after the end
// left the view and came back (even while a request runs, since a lost answer
// must not leave the list stuck), or after the screen ended refreshing and
// then the position or the rows changed. So an answer that failed never
// starts another request by itself. Rows shorter than the view reach their
// end only when the member drags them up.
class RefreshFooter : public RefreshControl {
    Q_OBJECT
public:
    explicit RefreshFooter(TableView* table);
    static constexpr int Height = 44;

    enum class State { Idle, Refreshing, NoMoreData };
    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Refreshing; }
    // Back to idle; this also ends the no-more-data state.
    void endRefreshing();
    void endRefreshingWithNoMoreData();

Q_SIGNALS:
    void loadMoreRequested();

private:
    void place() override;
    void check();
    void setState(State s);

    State m_state = State::Idle;
    // Whether reaching the end asks: after asking, not until the end left the
    // view or the screen ended refreshing.
    bool m_armed = true;
};

} // namespace kvr
