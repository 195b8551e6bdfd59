#pragma once
#include <QWidget>

class QVariantAnimation;

namespace kvr {

// Five stars filled from the left to a fraction of their width. Read-only by
// default: touches pass through to the row underneath. Editable, a click or a
// drag sets whole stars (the star under the pointer and those before it; left
// of the first, none), the fill glides there and fractionChanged reports it.
class StarRatingView : public QWidget {
    Q_OBJECT
public:
    explicit StarRatingView(QWidget* parent = nullptr);

    static constexpr int StarCount = 5;
    static constexpr int FillAnimationMs = 200;
    // Clamped to 0..1; a value that is not a number counts as 0. Shown at once.
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // The fill painted now (behind fraction() while it glides).
    qreal shownFraction() const { return m_shown; }

Q_SIGNALS:
    // A gesture changed the fraction.
    void fractionChanged(qreal fraction);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    qreal cell() const;
    void pick(qreal x);
    qreal m_fraction = 0;
    qreal m_shown = 0;
    bool m_editable = false;
    QVariantAnimation* m_fill = nullptr;
};

} // namespace kvr
