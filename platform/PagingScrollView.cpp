#include "platform/PagingScrollView.h"

#include "platform/MenuBar.h"

#include <QResizeEvent>
#include <cmath>

namespace kvr {

PagingScrollView::PagingScrollView(QWidget* parent) : ScrollView(parent) {
    setScrollDirections(Qt::Horizontal);
    setPagingEnabled(true);
    setBounces(false);
}

void PagingScrollView::addPage(QWidget* page) {
    page->setParent(viewport());
    m_pages.append(page);
    page->show();
    setContentSize(QSize(viewport()->width() * pageCount(), viewport()->height()));
    layoutContent();
}

QWidget* PagingScrollView::page(int i) const {
    return i >= 0 && i < pageCount() ? m_pages[i].data() : nullptr;
}

int PagingScrollView::currentPage() const {
    const int w = viewport()->width();
    return w > 0 ? int(std::lround(double(contentOffset().x()) / w)) : 0;
}

void PagingScrollView::scrollToPage(int i, bool animated) {
    i = std::clamp(i, 0, std::max(0, pageCount() - 1));
    m_requestedPage = i;
    setContentOffset(QPoint(i * viewport()->width(), 0), animated ? PageAnimationMs : 0);
}

void PagingScrollView::layoutContent() {
    const QSize vp = viewport()->size();
    for (int i = 0; i < pageCount(); ++i)
        if (QWidget* p = m_pages[i])
            p->setGeometry(i * vp.width() - contentOffset().x(), -contentOffset().y(), vp.width(), vp.height());
}

void PagingScrollView::resizeEvent(QResizeEvent* e) {
    // Stay on the same page when the width changes (the view has no frame,
    // so its old width is the old page width). A view laid out while hidden
    // gets its first size with no old one: then the page asked for holds.
    const int oldWidth = e->oldSize().width();
    const int page = oldWidth > 0 ? int(std::lround(double(contentOffset().x()) / oldWidth)) : m_requestedPage;
    setContentSize(QSize(viewport()->width() * pageCount(), viewport()->height()));
    ScrollView::resizeEvent(e);
    setContentOffset(QPoint(page * viewport()->width(), 0));
}

void keepInStep(MenuBar* menu, PagingScrollView* pager) {
    QObject::connect(menu, &MenuBar::itemTapped, pager, [pager](int i) { pager->scrollToPage(i, true); });
    QObject::connect(pager, &ScrollView::willEndDragging, menu, [menu, pager](QPoint target) {
        const int w = pager->viewport()->width();
        if (w > 0)
            menu->setSelectedIndex(target.x() / w);
    });
}

} // namespace kvr
