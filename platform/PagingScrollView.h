#pragma once
#include "platform/ScrollView.h"

#include <QList>
#include <QPointer>

namespace kvr {

class MenuBar;

// Pages side by side, one view wide each; a drag turns to the nearest page.
class PagingScrollView : public ScrollView {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);

    static constexpr int PageAnimationMs = 350;

    void addPage(QWidget* page);
    int pageCount() const { return int(m_pages.size()); }
    QWidget* page(int i) const;
    // The page nearest to the current offset.
    int currentPage() const;
    // Animated: glides there in 0.35 s (at once with animations off).
    void scrollToPage(int i, bool animated);

protected:
    void layoutContent() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QList<QPointer<QWidget>> m_pages;
    // The page asked for last: what a first layout shows, before any width is known.
    int m_requestedPage = 0;
};

// Keeps a menu bar and a pager in step, as the screens with both do: a tapped
// item glides the pager to its page; a drag that ends marks its page's item.
void keepInStep(MenuBar* menu, PagingScrollView* pager);

} // namespace kvr
