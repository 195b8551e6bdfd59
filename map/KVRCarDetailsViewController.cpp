#include "map/KVRCarDetailsViewController.h"

#include "app/core/DataService.h"
#include "app/core/Numbers.h"
#include "map/KVRCarCommentCell.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRMapViewController.h"
#include "map/MapCommands.h"
#include "map/KVRMoreCommentViewController.h"
#include "map/KVRPriceViewController.h"
#include "platform/AlertView.h"
#include "platform/AttributedLabel.h"
#include "platform/NavigationController.h"
#include "platform/SharedList.h"
#include "platform/StarRatingView.h"
#include "platform/TelephoneLink.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"
#include "rental/RentalCommands.h"

#include <QLabel>
#include <QPointer>
#include <cmath>

namespace kvr {

namespace {

constexpr int kHeaderH = 150;
constexpr int kGap = 10;
constexpr int kPeriodH = 45;
constexpr int kLocationH = 40;
constexpr int kCarH = 80;
constexpr int kCommentHeaderH = 40;
constexpr int kFooterH = 40;
constexpr int kBottomH = 50;
constexpr int kPreviewTextWidth = 290;
constexpr int kHoldMinutes = 30;

const QString kCellID = QStringLiteral("CommentCellID");
const QString kLoadingText = QStringLiteral("   起时间  加载中...");
const QString kReserveQuestion = QStringLiteral("此次预约车成功后将为您保留30分钟！");
const QString kRentQuestion = QStringLiteral("车门锁将开启，请确定车牌号！");
const QString kRentDone = QStringLiteral("门锁已开启，请3分钟内在车机上输入租车密码，3分钟后将取消此次预约！");
const QString kGuidanceWelcome = QStringLiteral("预约成功，欢迎使用澜途达电动车！");

Button* makeGreenButton(QWidget* parent, const QString& name, const QString& title, qreal titlePt) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setTitleFont(systemFont(titlePt));
    b->setTitleColor(Qt::white);
    b->setBackgroundColor(Colors::green());
    b->setCornerRadius(3);
    return b;
}

// A small picture and a dark title at the left of a white row.
void rowTitle(QWidget* row, const QString& image, const QString& title, int rowH, int titleW) {
    auto* icon = new ImageView(row);
    icon->setImageName(image);
    icon->setGeometry(15, (rowH - 16) / 2, 16, 16);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    makeLabel(row, QRect(38, 0, titleW, rowH), title, 16, Colors::primaryText())
        ->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

KVRCarDetailsViewController::KVRCarDetailsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRCarDetailsViewController"));
}

KVRCarDetailsViewController* KVRCarDetailsViewController::push(NavigationController* nav, const KVRCarModelPtr& car,
                                                               const QString& cardType) {
    if (!nav)
        return nullptr;
    auto* page = new KVRCarDetailsViewController;
    page->setCarModel(car);
    page->setCardType(cardType);
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, true);
    return page;
}

void KVRCarDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    if (!m_carModel)
        m_carModel = std::make_shared<KVRCarModel>();
    _initCarView();
    layoutSubviews();
    // The three loads run together; each answer fills its own part.
    _loadRentPriceData();
    _loadCommentData();
    if (m_cardType == QLatin1String("1"))
        _rentInfo();
}

void KVRCarDetailsViewController::_initCarView() {
    const QColor dark = Colors::primaryText();
    const QColor light = Colors::secondaryText();

    m_periodView = makeView(this, QRect(), Qt::white);
    m_periodView->setObjectName(QStringLiteral("periodView"));
    m_periodLabel = new AttributedLabel(m_periodView);
    m_periodLabel->setObjectName(QStringLiteral("periodLabel"));
    m_periodLabel->setFont(systemFont(16));
    m_periodLabel->setTextColor(dark);
    m_periodLabel->setText(kLoadingText);
    m_priceBut = makeGreenButton(m_periodView, QStringLiteral("priceBut"), QStringLiteral("费用计算"), 16);
    connect(m_priceBut, &Button::clicked, this, [this] { priceButAction(); });

    m_locationBut = new Button(this);
    m_locationBut->setObjectName(QStringLiteral("locationBut"));
    m_locationBut->setBackgroundColor(Qt::white);
    rowTitle(m_locationBut, QStringLiteral("list_position_lv"), QStringLiteral("取车位置"), kLocationH, 70);
    m_addressLabel = makeLabel(m_locationBut, QRect(), {}, 13, light, Qt::AlignRight | Qt::AlignVCenter);
    setElidedText(m_addressLabel, m_carModel->address());
    m_addressLabel->setObjectName(QStringLiteral("addressLabel"));
    m_addressLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_locationArrow = new ImageView(m_locationBut);
    m_locationArrow->setImageName(QStringLiteral("list_arrow"));
    m_locationArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_locationBut, &Button::clicked, this, [this] { carLocationAction(); });

    m_carView = makeView(this, QRect(), Qt::white);
    m_carView->setObjectName(QStringLiteral("carView"));
    rowTitle(m_carView, QStringLiteral("list_car_small"), QStringLiteral("车辆信息"), kCarH / 2, 68);
    const bool renter = m_cardType == QLatin1String("1");
    m_nameLabel = makeLabel(m_carView, QRect(106, 0, 45, kCarH / 2), QString(), 10, light, Qt::AlignCenter);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setVisible(renter);
    m_telBut = new Button(m_carView);
    m_telBut->setObjectName(QStringLiteral("telBut"));
    m_telBut->setTitleFont(systemFont(10));
    m_telBut->setTitleColor(light);
    m_telBut->setCornerRadius(3);
    m_telBut->setGeometry(151, 9, 75, 22);
    m_telBut->setVisible(renter);
    connect(m_telBut, &Button::clicked, this, [this] { telAction(); });
    m_plateLabel = makeLabel(m_carView, QRect(), KVRListTableViewCell::plateText(m_carModel->numberPlate()), 13, light,
                             Qt::AlignRight | Qt::AlignVCenter);
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_powerLabel = makeLabel(m_carView, QRect(),
                             QStringLiteral("   剩余电量：%1%        可续航里程：%2km")
                                 .arg(figureOrDashes(m_carModel->electricity()), figureOrDashes(m_carModel->mileage())),
                             13, light);
    m_powerLabel->setObjectName(QStringLiteral("powerLabel"));

    m_commentHeader = makeView(this, QRect(), Qt::white);
    m_commentHeader->setObjectName(QStringLiteral("commentHeader"));
    rowTitle(m_commentHeader, QStringLiteral("list_news"), QStringLiteral("评论"), kCommentHeaderH, 40);
    m_starView = new StarRatingView(m_commentHeader);
    m_starView->setObjectName(QStringLiteral("starView"));
    m_scoreLabel =
        makeLabel(m_commentHeader, QRect(), QStringLiteral("0"), 16, light, Qt::AlignRight | Qt::AlignVCenter);
    m_scoreLabel->setObjectName(QStringLiteral("scoreLabel"));

    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setStyle(TableView::Style::Plain);
    m_tableView->setDataSource(this);
    m_commentBut = new Button(this);
    m_commentBut->setObjectName(QStringLiteral("commentBut"));
    m_commentBut->setBackgroundColor(Qt::white);
    m_commentBut->setTitle(QStringLiteral("暂无评价"));
    m_commentBut->setTitleFont(systemFont(16));
    m_commentBut->setTitleColor(Colors::green());
    connect(m_commentBut, &Button::clicked, this, [this] { commentAction(); });

    m_bottomBar = makeView(this, QRect(), Qt::white);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    DataService::drawLine(m_bottomBar, 0);
    m_yuyueBut = makeGreenButton(m_bottomBar, QStringLiteral("yuyueBut"), QStringLiteral("预约此车"), 16);
    connect(m_yuyueBut, &Button::clicked, this, [this] { yuyueAction(); });
    m_zucheBut = makeGreenButton(m_bottomBar, QStringLiteral("zucheBut"), QStringLiteral("直接租车"), 16);
    connect(m_zucheBut, &Button::clicked, this, [this] { zucheAction(); });
    updateButtons();

    // Over the title bar, passing taps through, so the back arrow drawn on it
    // reaches the bar's back button beneath.
    m_headerImg = new ImageView(this);
    m_headerImg->setObjectName(QStringLiteral("headerImg"));
    m_headerImg->setImageName(QStringLiteral("list_tu3"));
    m_headerImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerBack = new ImageView(m_headerImg);
    m_headerBack->setImageName(QStringLiteral("nav_back_1"));
    m_headerBack->setGeometry(12, 26, 22, 22);
    m_headerBack->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KVRCarDetailsViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    if (!m_headerImg)
        return;
    const int w = width();
    m_headerImg->setGeometry(0, 0, w, kHeaderH);
    m_headerImg->raise();

    int y = kHeaderH;
    m_periodView->setGeometry(0, y, w, kPeriodH);
    m_periodLabel->setGeometry(0, 0, std::max(0, w - 100), kPeriodH);
    m_priceBut->setGeometry(w - 15 - 85, (kPeriodH - 32) / 2, 85, 32);
    y += kPeriodH + kGap;

    m_locationBut->setGeometry(0, y, w, kLocationH);
    m_addressLabel->setGeometry(110, 0, std::max(0, w - 110 - 30), kLocationH);
    m_locationArrow->setGeometry(w - 20, (kLocationH - 15) / 2, 10, 15);
    y += kLocationH + kGap;

    m_carView->setGeometry(0, y, w, kCarH);
    m_plateLabel->setGeometry(w - 15 - 80, 0, 80, kCarH / 2);
    m_powerLabel->setGeometry(0, kCarH / 2, w, kCarH / 2);
    y += kCarH + kGap;

    m_commentHeader->setGeometry(0, y, w, kCommentHeaderH);
    m_starView->setGeometry(w - 45 - 90, (kCommentHeaderH - 22) / 2, 90, 22);
    m_scoreLabel->setGeometry(w - 15 - 30, 0, 30, kCommentHeaderH);

    const int barTop = std::max(0, height() - kBottomH);
    m_bottomBar->setGeometry(0, barTop, w, kBottomH);
    const int butW = (w - 90) / 2;
    m_yuyueBut->setGeometry(30, (kBottomH - 36) / 2, butW, 36);
    m_zucheBut->setGeometry(butW + 60, (kBottomH - 36) / 2, butW, 36);
    layoutPreview();
}

// The preview's rows, then its footer button right below them, down to the bar.
void KVRCarDetailsViewController::layoutPreview() {
    const int top = m_commentHeader->geometry().bottom() + 1;
    const int room = std::max(0, m_bottomBar->y() - top);
    const int rows = numberOfRows(m_tableView, 0) ? heightForRow(m_tableView, {0, 0}, width()) : 0;
    const int tableH = std::min(rows, std::max(0, room - kFooterH));
    m_tableView->setGeometry(0, top, width(), tableH);
    m_commentBut->setGeometry(0, top + tableH, width(), kFooterH);
}

void KVRCarDetailsViewController::updateButtons() {
    const bool idle = m_carModel->state() == QLatin1String("0");
    m_yuyueBut->setEnabled(idle && !m_reserved && !m_rented && !m_inFlight);
    m_zucheBut->setEnabled(idle && !m_rented && !m_inFlight);
}

void KVRCarDetailsViewController::_loadRentPriceData() {
    DataService::requestData(MapCommands::rentStartPeriod(m_carModel->areaId()), this,
                             [](KVRCarDetailsViewController* self, bool ok, const Answer& answer) {
                                 if (!ok)
                                     return;
                                 const QString minutes = shownNumber(
                                     answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("pickUpTime")));
                                 self->showStartPeriod(minutes.isEmpty() ? QStringLiteral("0") : minutes);
                             });
}

void KVRCarDetailsViewController::showStartPeriod(const QString& minutes) {
    // The figure goes between the two blanks before "分钟".
    constexpr int kAt = 8;
    m_periodLabel->setText(QStringLiteral("   起步时间  分钟").insert(kAt, minutes));
    QFont figure(QStringLiteral("Arial"));
    figure.setPixelSize(28);
    m_periodLabel->addRange(kAt, int(minutes.size()), figure, Colors::orange());
}

void KVRCarDetailsViewController::_loadCommentData() {
    DataService::requestList<KVRCarCommentModel>(
        MapCommands::carComments(m_carModel->vin(), 1, 2), this,
        [](KVRCarDetailsViewController* self, bool ok, const Answer& head, std::vector<KVRCarCommentModel> records) {
            // The head holds data without its list: an answer with comments has data.
            const QVariant data = head.value(QStringLiteral("data"));
            if (!ok || data.typeId() != QMetaType::QVariantMap || (data.toMap().isEmpty() && records.empty()))
                return;
            self->m_commentList = sharedRecords(std::move(records));
            self->showComments(data.toMap());
        });
}

void KVRCarDetailsViewController::showComments(const QVariantMap& data) {
    const QString avg = data.value(QStringLiteral("avgReViewValue")).toString().trimmed();
    double a = avg.toDouble();
    if (!std::isfinite(a))
        a = 0;
    m_scoreLabel->setText(QString::asprintf("%.1f", a));
    setTextColor(m_scoreLabel, std::trunc(a) >= 1 ? Colors::orange() : Colors::secondaryText());
    m_starView->setFraction(a / 5);
    m_commentBut->setTitle(m_commentList.isEmpty() ? QStringLiteral("暂无评价") : QStringLiteral("更多评价"));
    m_tableView->reloadData();
    layoutPreview();
}

void KVRCarDetailsViewController::_rentInfo() {
    DataService::requestData(MapCommands::carRenter(m_carModel->vin()), this,
                             [](KVRCarDetailsViewController* self, bool ok, const Answer& answer) {
                                 self->showRenter(ok, answer.value(QStringLiteral("data")));
                             });
}

void KVRCarDetailsViewController::showRenter(bool ok, const QVariant& data) {
    if (ok && data.typeId() == QMetaType::QVariantMap) {
        const QVariantMap renter = data.toMap().value(QStringLiteral("member")).toMap();
        m_nameLabel->setText(renter.value(QStringLiteral("vName")).toString());
        m_telBut->setTitle(renter.value(QStringLiteral("mobile")).toString());
        m_telBut->setBackgroundColor(Colors::separator());
    } else {
        m_nameLabel->clear();
        m_telBut->setTitle(QString());
    }
    m_nameLabel->setVisible(!m_nameLabel->text().isEmpty());
    m_telBut->setVisible(!m_telBut->title().isEmpty());
}

void KVRCarDetailsViewController::showTaggedAlert(int tag, const QString& message, const QStringList& buttons) {
    QPointer<KVRCarDetailsViewController> self = this;
    auto* alert = new AlertView(
        QStringLiteral("提示"), message, buttons,
        [self, tag](int index) {
            if (self)
                self->alertViewClickedButtonAtIndex(tag, index);
        },
        tag);
    alert->show();
}

void KVRCarDetailsViewController::yuyueAction() {
    showTaggedAlert(ReserveQuestion, kReserveQuestion, {QStringLiteral("取消"), QStringLiteral("确定")});
    DataService::voiceFromString(kReserveQuestion);
}

void KVRCarDetailsViewController::zucheAction() {
    showTaggedAlert(RentQuestion, kRentQuestion, {QStringLiteral("取消"), QStringLiteral("确定")});
    DataService::voiceFromString(kRentQuestion);
}

void KVRCarDetailsViewController::alertViewClickedButtonAtIndex(int tag, int index) {
    if (tag == ReserveQuestion && index == 1)
        _yuyueCar();
    else if (tag == RentQuestion && index == 1)
        _zuche();
    else if (tag == Reserved && index == 1)
        _yuyueDataAndNavCtrl();
    else if (tag == Reserved && index == 0)
        openAppointmentList();
}

void KVRCarDetailsViewController::_yuyueCar() {
    // A second confirmation while one is on its way sends nothing.
    if (m_inFlight)
        return;
    m_inFlight = true;
    updateButtons();
    auto reservationId = [](const Answer& answer) {
        return answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("id")).toString();
    };
    DataService::requestData(
        MapCommands::reserveCar(m_carModel->vin(), kHoldMinutes), this,
        [reservationId](KVRCarDetailsViewController* self, bool ok, const Answer& answer) {
            const QString id = reservationId(answer);
            if (!ok || id.isEmpty()) {
                self->commandFailed();
                return;
            }
            self->m_inFlight = false;
            self->m_reserved = true;
            self->m_reservationId = id;
            self->updateButtons();
            self->showTaggedAlert(Reserved, QStringLiteral("预约车辆成功！"),
                                  {QStringLiteral("进入预约"), QStringLiteral("导航找车")});
        },
        [reservationId](bool ok, const Answer& answer) {
            if (!ok || reservationId(answer).isEmpty())
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

void KVRCarDetailsViewController::commandFailed() {
    m_inFlight = false;
    updateButtons();
}

void KVRCarDetailsViewController::_zuche() {
    if (m_inFlight)
        return;
    m_inFlight = true;
    updateButtons();
    DataService::requestData(
        RentalCommands::rentCar(m_carModel->vin()), this,
        [](KVRCarDetailsViewController* self, bool ok, const Answer&) {
            if (!ok) {
                self->commandFailed();
                return;
            }
            self->m_inFlight = false;
            self->m_rented = true;
            self->updateButtons();
            AlertView::showMessage(kRentDone);
            DataService::voiceFromString(kRentDone);
        },
        DataService::toastFailure);
}

void KVRCarDetailsViewController::_yuyueDataAndNavCtrl() {
    DataService::requestList<KVRAppointmentModel>(
        RentalCommands::reservations(), this,
        [](KVRCarDetailsViewController* self, bool ok, const Answer&, std::vector<KVRAppointmentModel> records) {
            if (!ok)
                return;
            // The reservation just made: its id, else the latest hold of this
            // car; pile holds and other types never stand in for it.
            KVRAppointmentModelPtr byId, byVin;
            for (const KVRAppointmentModelPtr& r : sharedRecords(std::move(records))) {
                if (r->type() != QLatin1String("0"))
                    continue;
                if (!byId && !self->m_reservationId.isEmpty() && r->I_D() == self->m_reservationId)
                    byId = r;
                if (r->vin() == self->m_carModel->vin())
                    byVin = r;
            }
            self->m_guidanceRecord = byId ? byId : byVin;
            const KVRCarModel& car = *self->m_carModel;
            if (KVRMapViewController::open(self, {QStringLiteral("步行导航"), car.baiduLat(), car.baiduLng(), true,
                                                  false, *self->m_guidanceRecord}))
                DataService::voiceFromString(kGuidanceWelcome);
        },
        DataService::toastFailure);
}

void KVRCarDetailsViewController::carLocationAction() {
    if (m_carModel)
        KVRMapViewController::open(this, {QStringLiteral("车辆位置"), m_carModel->baiduLat(), m_carModel->baiduLng()});
}

void KVRCarDetailsViewController::priceButAction() {
    openPriceCalculator();
}

void KVRCarDetailsViewController::openPriceCalculator() {
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* price = new KVRPriceViewController;
    price->setTitleLabStr(QStringLiteral("费用计算"));
    price->setAreaId(m_carModel ? m_carModel->areaId() : QString());
    nav->pushViewController(price, true);
}

void KVRCarDetailsViewController::openAppointmentList() {
    // The list loads its own reservations; nothing is handed over from here.
    KVRAppointmentViewController::push(navigationController());
}

void KVRCarDetailsViewController::commentAction() {
    if (m_commentList.isEmpty())
        return;
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* list = new KVRMoreCommentViewController;
    list->setCarVin(m_carModel->vin());
    list->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(list, true);
}

void KVRCarDetailsViewController::telAction() {
    TelephoneLink::call(m_telBut->title());
}

int KVRCarDetailsViewController::numberOfRows(TableView*, int) {
    return std::min<int>(int(m_commentList.size()), 1);
}

TableViewCell* KVRCarDetailsViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<KVRCarCommentCell*>(table->dequeueReusableCell(kCellID));
    if (!cell)
        cell = new KVRCarCommentCell(kCellID);
    cell->setCommentModel(m_commentList.value(index.row));
    return cell;
}

int KVRCarDetailsViewController::heightForRow(TableView*, IndexPath index, int) {
    const KVRCarCommentModelPtr record = m_commentList.value(index.row);
    return KVRCarCommentCell::rowHeight(record ? record->reViewTxt() : QString(), kPreviewTextWidth,
                                        KVRCarCommentCell::Wrap::Words);
}

} // namespace kvr
