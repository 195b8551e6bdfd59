#pragma once
#include "platform/Widgets.h"

#include <QList>
#include <QPointer>

namespace kvr {

// A full-width white row of the profile and settings screens: a button with
// its title at the left, an optional arrow at the right, widgets kept at a
// fixed distance from the right edge, and grey lines along its top (from an
// inset) and its bottom. Everything inside lets taps through to the row.
class KVRRowButton : public Button {
    Q_OBJECT
public:
    KVRRowButton(QWidget* parent, const QString& title, int topLineInset = 0);

    QLabel* titleLabel() const { return m_title; }
    // The picture "list_arrow", 10 × 15, 15 points from the right edge.
    void showArrow();
    // Keeps w with its right edge rightGap from the row's right edge; top -1 centres it.
    void anchorRight(QWidget* w, int rightGap, int top = -1);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Anchor {
        QPointer<QWidget> widget;
        int rightGap;
        int top;
    };
    void place(const Anchor& a);

    QLabel* m_title;
    QWidget* m_topLine;
    QWidget* m_bottomLine;
    int m_topLineInset;
    QList<Anchor> m_anchors;
};

} // namespace kvr
