#pragma once
#include <QWidget>

namespace kvr {

// Five stars filled from the left to a fraction of their width. Read-only:
// touches pass through to the row underneath.
class StarRatingView : public QWidget {
    Q_OBJECT
public:
    explicit StarRatingView(QWidget* parent = nullptr);

    static constexpr int StarCount = 5;
    // Clamped to 0..1; a value that is not a number counts as 0.
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_fraction = 0;
};

} // namespace kvr
