/*
 * Calculates a rental fee from a tariff, a number of minutes and an area. The tab strip and the
 * pager below it show the same four tariffs and keep each other in step, with m_currentPage as the
 * shared index. The areas are fetched once on loading; their answer builds the picker, and the
 * chosen row in m_pickerRow holds for all pages. jsAction() sends the three values, and showFee()
 * puts the amount, or the no-result text, into the green band.
 */
#include "map/KVRPriceViewController.h"

#include "app/core/DataService.h"
#include "app/core/Money.h"
#include "map/MapCommands.h"
#include "map/SlideMenuPrice.h"
#include "platform/PagingScrollView.h"
#include "platform/PickerView.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <cmath>

namespace kvr {

namespace {

constexpr int kBandH = 86;
constexpr int kListViewH = 72;
constexpr int kStripH = 52;
constexpr int kPagerGap = 24;
// Two rows of kRowH; the pages draw their lines and place the button by this height.
constexpr int kPageH = 80;
constexpr int kRowH = 40;
constexpr int kButtonGap = 20;
constexpr int kButtonH = 38;
const QString kMinutesPlaceholder = QStringLiteral("36");

struct Tariff {
    const char* tab;
    const char* page;
};
// In tab order; the fee type sent is the index + 1.
const Tariff kTariffs[] = {
    {"直接租车", "    直接租车"},
    {"预约车", "    预约车"},
    {"预约桩", "    预约桩"},
    {"异常还车", "    异常还车"},
};
constexpr int kPages = int(std::size(kTariffs));

QLabel* greyLabel(QWidget* parent, const QRect& frame, const QString& text, Qt::Alignment align) {
    return makeLabel(parent, frame, text, 13, Colors::secondaryText(), align);
}

ImageView* arrow(QWidget* parent, int x, int rowTop) {
    auto* image = new ImageView(parent);
    image->setImageName(QStringLiteral("list_arrow"));
    // An integer division: (40 - 15) / 2 gives 12, so the arrow starts 12 below the row's top.
    image->setGeometry(x, rowTop + (kRowH - 15) / 2, 10, 15);
    // Lets a click on the arrow through to the row button under it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

} // namespace

KVRPriceViewController::KVRPriceViewController(QWidget* parent) : KVRMyBaseViewController(parent) {}

void KVRPriceViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    QWidget* band = makeView(this, QRect(0, naviH(), width(), kBandH), Colors::green());
    m_jsjgLab = makeLabel(band, band->rect(), noResultText(), 32, Qt::white, Qt::AlignCenter);
    m_jsjgLab->setObjectName(QStringLiteral("jsjgLab"));

    m_listView = makeView(this, QRect(0, naviH() + kBandH, width(), kListViewH), Qt::white);
    m_listView->setObjectName(QStringLiteral("listView"));

    // The pager comes before the strip, because a tab click scrolls it.
    _initListView();
    _initMenuBar();
    // After the strip, so its titles' band never covers the line.
    DataService::drawLine(m_listView, kListViewH - 0.5);
    _loadAreaListData();
}

void KVRPriceViewController::_initListView() {
    const int w = width();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a naviH() of 64
    // the list view starts at 150 and is 72 high, so bottom() is 221 and the pager starts at 222 +
    // 24 = 246.
    const int top = m_listView->geometry().bottom() + 1 + kPagerGap;
    m_scrollView = new PagingScrollView(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setGeometry(0, top, w, height() - top);
    // Minutes: 1 to 5 digits without a leading zero.
    static const QRegularExpression minutesRe(QStringLiteral("[1-9][0-9]{0,4}"));
    for (int i = 0; i < kPages; ++i) {
        auto* page = new QWidget;
        m_scrollView->addPage(page);
        QWidget* panel = makeView(page, QRect(0, 0, w, kPageH), Qt::white);
        panel->setObjectName(QStringLiteral("rentCarView%1").arg(i));
        for (qreal y : {0.0, qreal(kRowH), kPageH - 0.5})
            DataService::drawLine(panel, y);

        makeLabel(panel, QRect(0, 0, w / 2, kRowH), QString::fromUtf8(kTariffs[i].page), 16, Colors::primaryText());
        // With a width of 375 the field covers 187 to 309, the unit label starts at 310 and the
        // arrow at 352, so they never overlap.
        auto* field = new TextField(panel);
        field->setObjectName(QStringLiteral("tFArr%1").arg(i));
        // Clear of the line at the page's top.
        field->setGeometry(w / 2, 1, w / 2 - 65, kRowH - 1);
        field->setPlaceholder(kMinutesPlaceholder, Colors::secondaryText());
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setFont(systemFont(13));
        setTextColor(field, Colors::secondaryText());
        field->setKeyboardType(KeyboardType::NumberPad);
        field->setValidator(new QRegularExpressionValidator(minutesRe, field));
        m_tFArr.append(field);
        greyLabel(panel, QRect(w - 65, 0, 30, kRowH), QStringLiteral(" 分钟"), Qt::AlignLeft | Qt::AlignVCenter);
        arrow(panel, w - 23, 0);

        auto* row = new Button(panel);
        row->setObjectName(QStringLiteral("areaRow%1").arg(i));
        row->setGeometry(0, kRowH, w, kRowH);
        connect(row, &QAbstractButton::clicked, this, [this] { selectAction(); });
        // The labels lie on top of the button and would otherwise swallow the clicks meant for it.
        makeLabel(row, QRect(0, 0, w / 2, kRowH), QStringLiteral("    所属区域"), 16, Colors::primaryText())
            ->setAttribute(Qt::WA_TransparentForMouseEvents);
        QLabel* area =
            greyLabel(row, QRect(w / 2, 0, w / 2 - 35, kRowH), defaultAreaName(), Qt::AlignRight | Qt::AlignVCenter);
        area->setObjectName(QStringLiteral("labArr%1").arg(i));
        area->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_labArr.append(area);
        arrow(row, w - 23, 0);
    }
    connect(m_scrollView, &ScrollView::willEndDragging, this, [this](QPoint target) {
        const int w = m_scrollView->viewport()->width();
        if (w <= 0)
            return;
        // Whole widths give the page: with a width of 375 a target of 750 is page 2. The clamp
        // keeps a target beyond either end within the four pages, since the index later picks the
        // field and the fee type.
        const int page = std::clamp(target.x() / w, 0, kPages - 1);
        m_menu->changeButtonStateAtIndex(page);
        m_currentPage = page;
    });

    // One button serves all pages, so it belongs to the screen and not to a page. The pager
    // reaches down to the screen's bottom; being created later, the button lies above it and gets
    // the clicks.
    m_jsBut = new Button(this);
    m_jsBut->setObjectName(QStringLiteral("jsBut"));
    m_jsBut->setGeometry(10, top + kPageH + kButtonGap, w - 20, kButtonH);
    m_jsBut->setBackgroundColor(Colors::green());
    m_jsBut->setCornerRadius(3);
    m_jsBut->setTitle(QStringLiteral("开始计算"));
    m_jsBut->setTitleFont(systemFont(16));
    connect(m_jsBut, &QAbstractButton::clicked, this, [this] { jsAction(); });
}

void KVRPriceViewController::_initMenuBar() {
    QList<SlideMenuItem> items;
    // Each width is the difference of two rounded edges, so the tabs always add up to the full
    // width. For 375 the edges are 94, 188, 281 and 375, giving 94, 94, 93 and 94.
    for (int i = 0; i < kPages; ++i)
        items.append({QString::fromUtf8(kTariffs[i].tab),
                      int(std::lround(width() / 4.0 * (i + 1))) - int(std::lround(width() / 4.0 * i)),
                      QStringLiteral("list_nor%1").arg(i + 1), QString()});
    // The strip's grey lies behind the tabs only; their titles sit on the white below it.
    makeView(m_listView, QRect(0, 0, width(), kStripH), Colors::background())
        ->setObjectName(QStringLiteral("stripBackground"));
    m_menu = new SlideMenuPrice(items, kStripH, QStringLiteral("list_down%1"), m_listView);
    m_menu->setObjectName(QStringLiteral("menu"));
    m_menu->move(0, 0);
    connect(m_menu, &SlideMenuPrice::didSlideMenuClickedButtonAtIndex, this,
            [this](int index) { didSlideMenuClickedButtonAtIndex(index); });
    // Selects the second tab, 预约车. The signal is connected before this, so that a click reported
    // from here can reach the pager.
    m_menu->clickButtonAtIndex(1);
}

void KVRPriceViewController::didSlideMenuClickedButtonAtIndex(int index) {
    // Set before the scroll, so a calculation started during the animation already uses the new
    // tariff.
    m_currentPage = index;
    m_scrollView->scrollToPage(index, true);
}

void KVRPriceViewController::_loadAreaListData() {
    DataService::requestList<KVRAreaModel>(
        MapCommands::areas(), this,
        [](KVRPriceViewController* self, bool ok, const Answer&, std::vector<KVRAreaModel> records) {
            // After a failure m_areaList stays unset, and jsAction() then sends no request.
            if (!ok)
                return;
            // Positions count among the areas kept, so a skipped entry cannot shift the pick.
            const QList<KVRAreaModelPtr> areas = sharedRecords(std::move(records));
            // Should several areas share the wanted code, the last one wins, as the loop does not
            // stop at a match.
            std::optional<int> match;
            for (int i = 0; i < areas.size(); ++i)
                if (areas[i]->areaCode() == self->m_areaId)
                    match = i;
            self->m_areaList = areas;
            self->m_pickerRow = match.value_or(0);
            // Without a match the first area is the one a calculation uses, so the labels name it.
            if (!areas.isEmpty())
                self->showAreaName(areas[self->m_pickerRow]->areaName());

            const int jsBottom = self->m_jsBut->geometry().bottom() + 1;
            // The picker fills the space below the button: with the button ending at 384 on a
            // screen 667 high it gets 283.
            self->m_pickerViewH = std::max(0, self->height() - jsBottom);
            auto* picker = new PickerView(self);
            picker->setObjectName(QStringLiteral("pickerView"));
            picker->setComponentWidth(160);
            picker->setTitleFont(systemFont(16));
            picker->setTitleColor(Colors::secondaryText());
            // Starts just below the screen's bottom edge, out of sight until slidePicker() moves
            // it up.
            picker->setGeometry(0, self->height(), self->width(), self->m_pickerViewH);
            QStringList names;
            for (const KVRAreaModelPtr& a : areas)
                names.append(a->areaName());
            picker->setRows(names);
            connect(picker, &PickerView::didSelectRow, self, [self](int row) { self->didSelectRow(row); });
            picker->show();
            picker->raise();
            self->m_pickerView = picker;
            // The member may have tapped an area row before the answer came; the wish was kept and
            // is met now.
            if (self->m_pickerUpDown)
                self->slidePicker(true);
        });
}

void KVRPriceViewController::didSelectRow(int row) {
    // Keeps m_pickerRow a valid index at all times, which jsAction() relies on when it reads the
    // list.
    if (!m_areaList || row < 0 || row >= m_areaList->size())
        return;
    m_pickerRow = row;
    showAreaName(m_areaList->at(row)->areaName());
}

// The area is shared by the tariffs, so the labels on all pages change together.
void KVRPriceViewController::showAreaName(const QString& name) {
    for (QLabel* label : m_labArr)
        setElidedText(label, name);
}

void KVRPriceViewController::endEditing() {
    for (TextField* field : m_tFArr)
        field->resignFirstResponder();
}

void KVRPriceViewController::slidePicker(bool up) {
    // Recorded even while there is no picker yet, so that the areas' answer can open it.
    m_pickerUpDown = up;
    if (m_pickerView)
        m_pickerView->slideTo(up ? height() - m_pickerViewH : height());
}

void KVRPriceViewController::selectAction() {
    // Ends the typing first, so the keyboard and the picker are not both open.
    endEditing();
    slidePicker(!m_pickerUpDown);
}

void KVRPriceViewController::mousePressEvent(QMouseEvent* e) {
    endEditing();
    if (m_pickerUpDown)
        slidePicker(false);
    // Accepting the press keeps Qt from passing it on to the parent widget.
    e->accept();
}

void KVRPriceViewController::jsAction() {
    if (m_pickerUpDown)
        slidePicker(false);
    // Covers areas not yet loaded as well as an empty list; past this point m_pickerRow points at
    // an existing area.
    if (!m_areaList || m_areaList->isEmpty())
        return;
    const TextField* field = m_tFArr.value(m_currentPage);
    const QString typed = field ? field->text() : QString();
    // Only the latest calculation is shown; none once the screen has gone.
    DataService::requestData(
        MapCommands::fee(typed.isEmpty() ? kMinutesPlaceholder : typed, m_currentPage + 1,
                         m_areaList->at(m_pickerRow)->areaCode()),
        keyed(this, QStringLiteral("fee")),
        [](KVRPriceViewController* self, bool ok, const Answer& answer) { self->showFee(ok, answer); });
}

void KVRPriceViewController::showFee(bool ok, const Answer& answer) {
    if (ok) {
        const QVariant data = answer.value(QStringLiteral("data"));
        // Missing data, or data that is not a map, ends up as an empty text here, which is not a
        // number and so takes the no-result path below.
        const QString amount = data.toMap().value(QStringLiteral("normalPayAmount")).toString().trimmed();
        // The fee is a bare number; an impossible one is none.
        bool numeric = false;
        amount.toDouble(&numeric);
        const std::optional<qint64> cents = numeric ? Money::fromServer(amount) : std::nullopt;
        if (cents) {
            m_jsjgLab->setText(Money::text(*cents) + QStringLiteral(" 元"));
            return;
        }
    }
    // Replaces an earlier amount too, so a failed calculation never leaves an old fee standing.
    m_jsjgLab->setText(noResultText());
    // A "success" without an amount has no message worth showing.
    DataService::alertMessage(ok ? QVariant(QStringLiteral("费用计算失败")) : answer.value(QStringLiteral("msg")));
}

} // namespace kvr
