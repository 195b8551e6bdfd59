/*
 * Shows one rental order and leads on to rating or appealing it. The rental number has to be set
 * before the screen loads, because viewDidLoad sends the request with it straight away. The labels
 * are built with starting texts, and showOrder replaces them when a successful answer arrives.
 * Both buttons open a new screen that is given the same rental number. On a resize layoutSubviews
 * places only the bottom bar, its buttons and the cost again.
 */
#include "rental/KVRRentOrderDetailsViewController.h"

#include "app/core/DataService.h"
#include "app/core/Money.h"
#include "member/KVRAppealViewController.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "rental/KVRRentCarRecordModel.h"
#include "rental/KVRValuationViewController.h"
#include "rental/RentalCommands.h"

#include <QPainter>

namespace kvr {

namespace {

// Height of the bottom bar and also the side of its square buttons.
constexpr int kBarH = 48;
const QString kLoading = QStringLiteral("加载中...");

// An icon over an 11-pt title, the icon and title turning green while pressed.
class BarButton : public QAbstractButton {
public:
    BarButton(QWidget* parent, const QString& title, const QString& normal, const QString& pressed)
        : QAbstractButton(parent), m_normal(normal), m_pressed(pressed) {
        setText(title);
        setFont(systemFont(11));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    // Follows the button's pressed state at the moment of painting, so no separate flag has to be
    // kept.
    QString imageName() const { return isDown() ? m_pressed : m_normal; }

protected:
    // In a button 48 by 48 the icon starts at x = (48 - 24) / 2 = 12 and covers 5 to 29 from the
    // top, with the title below it from 31 to 45.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap icon = Images::named(imageName());
        const QRect iconRect((width() - 24) / 2, 5, 24, 24);
        // An icon that cannot be found is left out and the title is still drawn.
        if (!icon.isNull())
            p.drawPixmap(iconRect, icon);
        p.setPen(isDown() ? Colors::green() : Colors::secondaryText());
        p.drawText(QRect(0, 31, width(), 14), Qt::AlignCenter, text());
    }

private:
    QString m_normal, m_pressed;
};

} // namespace

KVRRentOrderDetailsViewController::KVRRentOrderDetailsViewController(QWidget* parent)
    : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRRentOrderDetailsViewController"));
}

void KVRRentOrderDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    // Laid out at the window's size: the stack sizes a screen only after loading it.
    if (Window* win = Application::shared()->keyWindow())
        resize(win->size());
    // showOrder writes into labels that _initViews makes, so this order relies on the answer being
    // delivered after both calls are done.
    _loadData();
    _initViews();
    layoutSubviews();
}

// Used both when the label is built and at each refit, so the two agree. The middle is 249 + 24 =
// 273, the same as (243 + 303) / 2 and as the title's 259 + 14. At width 375 the box runs from 115
// to 360, leaving 15 at the right.
QRect KVRRentOrderDetailsViewController::costFrame() const {
    // Between the lines at 243 and 303, centred on the title's line.
    return QRect(115, 249, width() - 130, 48);
}

// Adds a fixed title and a right-aligned value on one line, and returns only the value label
// because the title never changes. Rows are 25 high, so neighbouring ones sit 25 apart, as at 160,
// 185 and 210. The value's width is taken from the screen's width at the time of the call, which
// is why viewDidLoad resizes first.
QLabel* KVRRentOrderDetailsViewController::addRow(const QString& title, int top, const QString& value,
                                                  const char* name) {
    makeLabel(this, QRect(15, top, 100, 25), title, 13, Colors::primaryText());
    QLabel* v = makeLabel(this, QRect(115, top, width() - 130, 25), value, 13, Colors::secondaryText(),
                          Qt::AlignRight | Qt::AlignVCenter);
    v->setObjectName(QLatin1String(name));
    return v;
}

void KVRRentOrderDetailsViewController::_initViews() {
    m_stateImage = new ImageView(this);
    m_stateImage->setObjectName(QStringLiteral("stateImage"));
    // The picture and text set here stay until an order with a known state code arrives.
    m_stateImage->setImageName(QStringLiteral("已还车"));
    m_stateImage->setGeometry(60, 77, 33, 33);
    m_stateLabel = makeLabel(this, QRect(108, 77, 200, 33), QStringLiteral("已还车"), 16, Colors::primaryText());
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    DataService::drawLine(this, 124);

    makeLabel(this, QRect(15, 132, 200, 25), QStringLiteral("订单信息"), 16, Colors::primaryText());
    // The car type is a fixed text; its label is not kept, since no answer changes it.
    addRow(QStringLiteral("车辆类型"), 160, QStringLiteral("启岚电动车"), "carTypeLabel");
    m_numberPlateLabel = addRow(QStringLiteral("车牌号"), 185, QString(), "numberPlateLabel");
    m_rentNumLabel = addRow(QStringLiteral("编号"), 210, QString(), "rentNumLabel");

    DataService::drawLine(this, 243);
    makeLabel(this, QRect(15, 259, 100, 28), QStringLiteral("租车费用"), 16, Colors::primaryText());
    m_costLabel =
        makeLabel(this, costFrame(), QStringLiteral("0 元"), 28, Colors::orange(), Qt::AlignRight | Qt::AlignVCenter);
    m_costLabel->setObjectName(QStringLiteral("costLabel"));
    DataService::drawLine(this, 303);

    makeLabel(this, QRect(15, 311, 200, 25), QStringLiteral("用车详情"), 16, Colors::primaryText());
    m_startTimeLabel = addRow(QStringLiteral("租车时间"), 339, kLoading, "startTimeLabel");
    m_startStationLabel = addRow(QStringLiteral("租车地点"), 364, kLoading, "startStationLabel");
    m_endTimeLabel = addRow(QStringLiteral("还车时间"), 389, kLoading, "endTimeLabel");
    m_endStationLabel = addRow(QStringLiteral("还车地点"), 414, kLoading, "endStationLabel");
    DataService::drawLine(this, 444);

    // Made without a frame because it hangs from the bottom edge; layoutSubviews gives it its
    // place.
    m_bottomBar = makeView(this, QRect(), Colors::background());
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_commentButton = new BarButton(m_bottomBar, QStringLiteral("评论"), QStringLiteral("my_tab_icon1_nor"),
                                    QStringLiteral("my_tab_icon1_down"));
    m_commentButton->setObjectName(QStringLiteral("commentButton"));
    m_appealButton = new BarButton(m_bottomBar, QStringLiteral("申诉"), QStringLiteral("my_tab_icon2_nor"),
                                   QStringLiteral("my_tab_icon2_down"));
    m_appealButton->setObjectName(QStringLiteral("appealButton"));
    connect(m_commentButton, &QAbstractButton::clicked, this, &KVRRentOrderDetailsViewController::commentAction);
    connect(m_appealButton, &QAbstractButton::clicked, this, &KVRRentOrderDetailsViewController::appealAction);
}

void KVRRentOrderDetailsViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // A layout that comes before _initViews has nothing to place yet.
    if (!m_bottomBar)
        return;
    m_bottomBar->setGeometry(0, height() - kBarH, width(), kBarH);
    // The limit is the frame's own left edge, 115, where the title's box ends, so a long amount is
    // not given the title's space.
    fitWholeText(m_costLabel, costFrame(), costFrame().left());
    // The buttons are centred at a quarter and three quarters of the width. At 375 their left
    // edges are 93 - 24 = 69 and 281 - 24 = 257.
    m_commentButton->setGeometry(width() / 4 - kBarH / 2, 0, kBarH, kBarH);
    m_appealButton->setGeometry(width() * 3 / 4 - kBarH / 2, 0, kBarH, kBarH);
}

void KVRRentOrderDetailsViewController::_loadData() {
    DataService::requestData(RentalCommands::rentalOrder(m_rentNum), this,
                             [](KVRRentOrderDetailsViewController* self, bool ok, const Answer& answer) {
                                 // If data is absent or not a map, toMap gives an empty one, and
                                 // showOrder then runs with an order that has no fields filled.
                                 if (ok)
                                     self->showOrder(
                                         KVRRentOrderDetailsModel(answer.value(QStringLiteral("data")).toMap()));
                             });
}

void KVRRentOrderDetailsViewController::showOrder(const KVRRentOrderDetailsModel& order) {
    setElidedText(m_numberPlateLabel, order.numberPlate());
    setElidedText(m_rentNumLabel, order.rentNum());
    setElidedText(m_startTimeLabel, order.startTime());
    setElidedText(m_startStationLabel, order.startStation());
    setElidedText(m_endTimeLabel, order.endTime());
    setElidedText(m_endStationLabel, order.endStation());
    // The amount comes from the order's cost, whereas a row in the record list shows totalCost.
    m_costLabel->setText(Money::yuanText(order.cost()));
    // Has to follow setText, because the fit depends on the new amount's length.
    fitWholeText(m_costLabel, costFrame(), costFrame().left());
    struct State {
        int code;
        const char* image;
        const char* text;
    };
    // Pairs each state code with its picture and text. Some of these are Chinese, so they are read
    // back with fromUtf8; reading them as Latin-1 would garble them.
    static const State states[] = {{1, "my_yes", "正常还车"}, {2, "my_no", "非法还车"}, {3, "未还车", "未还车"}};
    const int code = DataService::integerValue(order.rentStateValue());
    // The codes are distinct, so at most one entry applies: code 3 skips the first two and sets
    // the third. A code outside 1 to 3 matches none and leaves the picture and text as they were.
    for (const State& s : states) {
        if (s.code != code)
            continue;
        m_stateImage->setImageName(QString::fromUtf8(s.image));
        m_stateLabel->setText(QString::fromUtf8(s.text));
    }
}

void KVRRentOrderDetailsViewController::commentAction() {
    auto* rating = new KVRValuationViewController;
    // Handed over before the push, so that the screen knows its rental by the time it is shown.
    rating->setRentNum(m_rentNum);
    rating->setTitleLabStr(QStringLiteral("评价"));
    // Without a navigation controller nothing would own the new screen, so it is deleted.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(rating, true);
    else
        delete rating;
}

void KVRRentOrderDetailsViewController::appealAction() {
    auto* appeal = new KVRAppealViewController;
    appeal->setRentNum(m_rentNum);
    appeal->setTitleLabStr(QStringLiteral("申诉"));
    // As with the rating, the screen is either pushed or deleted, so it never stays behind without
    // an owner.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(appeal, true);
    else
        delete appeal;
}

} // namespace kvr
