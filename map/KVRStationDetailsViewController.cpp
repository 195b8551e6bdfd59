/*
 * Shows one station with its idle pile count, location and cars, and lets the member reserve a
 * pile there. Both pile buttons fetch the pile list through _stakeList, and stakesAnswered then
 * either opens a grid to choose from or reserves the first pile. Both ways meet in _yuyuePile,
 * whose success closes the grid, fetches the list again for the count and offers the reservations
 * or navigation. The open grid, the loading flag and the reserving flag together decide whether
 * the pile buttons are enabled, so code that changes one of them has to end in updatePileButtons.
 * The station and card type must be set before the view loads, as the rows are built from them
 * once.
 */
#include "map/KVRStationDetailsViewController.h"

#include "map/KVRCarDetailsViewController.h"
#include "map/KVRListTableViewCell.h"
#include "map/KVRMapNavigationViewController.h"
#include "map/KVRMapViewController.h"
#include "map/MapCommands.h"
#include "map/PileCommands.h"
#include "platform/AlertView.h"
#include "platform/Animations.h"
#include "platform/ScrollView.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"

#include <QFontMetrics>
#include <cmath>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace kvr {

namespace {
constexpr int kHeaderH = 150;
constexpr int kNumRowH = 45;
constexpr int kGap = 10;
constexpr int kRowH = 40;
constexpr int kSlideMs = 350;
constexpr int kColumns = 4;

QColor darkText() {
    return QColor(51, 51, 51);
}
QColor lightText() {
    return QColor(153, 153, 153);
}

Button* makePileButton(QWidget* parent, const QString& name, const QString& title) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setTitleFont(systemFont(14));
    b->setBackgroundColor(Colors::green());
    b->setCornerRadius(3);
    return b;
}

// Moves w to `to` over durationMs (at once with animations off); done runs there.
void slide(QWidget* w, QPoint to, std::function<void()> done) {
    // Here done runs before slide returns, so callers must have their state ready before the call.
    if (!Animations::enabled()) {
        w->move(to);
        if (done)
            done();
        return;
    }
    // The animation is a child of w: if w is destroyed on the way, it goes too and done never
    // runs. With no start value set, it begins at the widget's present position.
    auto* anim = new QPropertyAnimation(w, "pos", w);
    anim->setDuration(kSlideMs);
    anim->setEndValue(to);
    QObject::connect(anim, &QPropertyAnimation::finished, w, [done] {
        if (done)
            done();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The pile grid's panel: one content view scrolled up and down.
class StakePanel : public ScrollView {
public:
    explicit StakePanel(QWidget* parent) : ScrollView(parent) {
        setBounces(false);
        m_content = new QWidget(viewport());
        m_content->setObjectName(QStringLiteral("stakeContent"));
    }
    QWidget* content() const { return m_content; }
    // Both sizes must agree: the first is what is drawn, the second sets how far the panel
    // scrolls.
    void setContent(QSize size) {
        m_content->resize(size);
        setContentSize(size);
    }

protected:
    // The content moves against the offset: scrolled down by 120, it lies at y = -120.
    void layoutContent() override { m_content->move(-contentOffset()); }

private:
    QWidget* m_content;
};
} // namespace

KVRStationDetailsViewController::KVRStationDetailsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRStationDetailsViewController"));
}

// Only builds the text and changes no label. Index 8 lies between the two blanks before the last
// character, so "5" gives "   可用桩数 5 个", with a blank on each side of the figure.
QString KVRStationDetailsViewController::setStationNum(const QString& count) {
    QString text = QStringLiteral("   可用桩数  个");
    return text.insert(8, count);
}

// Joins the three labels back into the full text; empty until the view has loaded, as the labels
// are created together.
QString KVRStationDetailsViewController::stationNumText() const {
    return m_numPrefix ? m_numPrefix->text() + m_numCount->text() + m_numSuffix->text() : QString();
}

void KVRStationDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    // The rest of the page uses the model without testing it, so an empty record stands in for a
    // station that was not set.
    if (!m_stationModel)
        m_stationModel = std::make_shared<KVRStationModel>();
    // A station without an idle count counts as none idle, in its record too.
    if (m_stationModel->idleNum().isEmpty())
        m_stationModel->setIdleNum(QStringLiteral("0"));
    _initCarView();
}

// The row gets an empty rectangle here; layoutSubviews places it.
QWidget* KVRStationDetailsViewController::makeRow(const QString& name) {
    QWidget* row = makeView(this, QRect(), Qt::white);
    row->setObjectName(name);
    return row;
}

void KVRStationDetailsViewController::_initCarView() {
    // The header lies over the title bar; a tap on its arrow reaches the back button beneath.
    m_header = new ImageView(this);
    m_header->setObjectName(QStringLiteral("headerImage"));
    m_header->setImageName(QStringLiteral("list_tu4"));
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrow = new ImageView(m_header);
    arrow->setObjectName(QStringLiteral("backArrow"));
    arrow->setImageName(QStringLiteral("nav_back_1"));
    arrow->setGeometry(12, 26, 22, 22);

    // The count row: the count in large orange figures between the two texts.
    m_stationNumView = makeRow(QStringLiteral("stationNumView"));
    m_numPrefix = makeLabel(m_stationNumView, QRect(), QString(), 16, darkText());
    m_numCount = makeLabel(m_stationNumView, QRect(), QString(), 28, Colors::orange());
    m_numCount->setObjectName(QStringLiteral("stationNumLab"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(28);
    // Must precede showStationNum, which measures each label with the font it has at that moment.
    m_numCount->setFont(arial);
    m_numSuffix = makeLabel(m_stationNumView, QRect(), QString(), 16, darkText());
    m_priceBut = makePileButton(m_stationNumView, QStringLiteral("priceBut"), QStringLiteral("提前预约"));
    m_selecBut = makePileButton(m_stationNumView, QStringLiteral("selecBut"), QStringLiteral("站内选桩"));
    connect(m_priceBut, &Button::clicked, this, [this] { priceAction(); });
    connect(m_selecBut, &Button::clicked, this, [this] { selecButAction(); });
    showStationNum(m_stationModel->idleNum());
    updatePileButtons();

    // The location row, a button as a whole.
    m_locationBut = new Button(this);
    m_locationBut->setObjectName(QStringLiteral("locationBut"));
    m_locationBut->setBackgroundColor(Qt::white);
    auto* pin = new ImageView(m_locationBut);
    pin->setImageName(QStringLiteral("list_position_lv"));
    pin->setGeometry(15, 12, 16, 16);
    auto* locTitle = makeLabel(m_locationBut, QRect(40, 0, 100, kRowH), QStringLiteral("充电站位置"), 16, darkText());
    m_addressLab = makeLabel(m_locationBut, QRect(), {}, 13, lightText(), Qt::AlignRight | Qt::AlignVCenter);
    setElidedText(m_addressLab, m_stationModel->address());
    m_addressLab->setObjectName(QStringLiteral("addressLab"));
    m_locArrow = new ImageView(m_locationBut);
    m_locArrow->setImageName(QStringLiteral("list_arrow"));
    // The parts let the mouse through, so a tap on the icon, title, address or arrow still clicks
    // the whole button.
    for (QWidget* part : {static_cast<QWidget*>(pin), static_cast<QWidget*>(locTitle),
                          static_cast<QWidget*>(m_addressLab), static_cast<QWidget*>(m_locArrow)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_locationBut, &Button::clicked, this, [this] { carLocationAction(); });

    // The car header.
    m_carHeader = makeRow(QStringLiteral("carHeader"));
    auto* carIcon = new ImageView(m_carHeader);
    carIcon->setImageName(QStringLiteral("list_car_small"));
    carIcon->setGeometry(15, 10, 20, 20);
    // Chosen once while the view is built; a card type set later does not change this title. Any
    // value but "1", the empty one included, gives the second text.
    auto* section = makeLabel(
        m_carHeader, QRect(42, 0, 150, kRowH),
        m_cardType == QLatin1String("1") ? QStringLiteral("站内车辆") : QStringLiteral("可租车辆"), 16, darkText());
    section->setObjectName(QStringLiteral("carSectionLab"));
    m_carNumLab = makeLabel(m_carHeader, QRect(), QStringLiteral("%1 辆").arg(m_carList.size()), 16, Colors::orange(),
                            Qt::AlignRight | Qt::AlignVCenter);
    m_carNumLab->setObjectName(QStringLiteral("carNumLab"));

    // The car table.
    m_commentView = new TableView(this);
    m_commentView->setObjectName(QStringLiteral("commentView"));
    m_commentView->setStyle(TableView::Style::Plain);
    m_commentView->setRowHeight(KVRListTableViewCell::Height);
    m_commentView->setDataSource(this);
    connect(m_commentView, &TableView::didSelectRow, this, [this](IndexPath index) {
        m_commentView->deselectRow(index);
        if (index.row < m_carList.size())
            openCarPage(m_carList.at(index.row));
    });
    m_noCarLab = makeLabel(m_commentView, QRect(), QStringLiteral("站内暂无车辆！"), 16, lightText(), Qt::AlignCenter);
    m_noCarLab->setObjectName(QStringLiteral("noCarLab"));
    m_noCarLab->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays hidden until setCarList has received an empty list.
    m_noCarLab->setVisible(false);
    // The rows were created after the header and would otherwise lie above it.
    m_header->raise();
    layoutSubviews();
}

void KVRStationDetailsViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // Layout can run before _initCarView; the header is the first widget created there and stands
    // for the rest.
    if (!m_header)
        return;
    const int w = width();
    m_header->setGeometry(0, 0, w, kHeaderH);
    m_stationNumView->setGeometry(0, kHeaderH, w, kNumRowH);
    const int butY = (kNumRowH - 32) / 2;
    // At width 375 this button spans 200 to 275 and the next 285 to 360, leaving 10 between them
    // and 15 at the edge.
    m_priceBut->setGeometry(w - 175, butY, 75, 32);
    m_selecBut->setGeometry(w - 90, butY, 75, 32);
    // Works out as 150 + 45 + 10 = 205; the car header then starts at 205 + 40 + 10 = 255 and the
    // table at 295.
    const int locY = kHeaderH + kNumRowH + kGap;
    m_locationBut->setGeometry(0, locY, w, kRowH);
    // Runs from 140 to 35 short of the right edge, clear of the title and the arrow; at width 375
    // that is 200 wide.
    m_addressLab->setGeometry(140, 0, std::max(0, w - 140 - 35), kRowH);
    m_locArrow->setGeometry(w - 25, 12, 10, 15);
    const int carY = locY + kRowH + kGap;
    m_carHeader->setGeometry(0, carY, w, kRowH);
    m_carNumLab->setGeometry(w - 15 - 100, 0, 100, kRowH);
    const int tableY = carY + kRowH;
    m_commentView->setGeometry(0, tableY, w, std::max(0, height() - tableY));
    m_noCarLab->setGeometry(0, 0, w, 80);
    // A closing panel is left alone, as setting its geometry would put it back in the open
    // position during its slide.
    if (m_stakeView && !m_stakeViewClosing)
        m_stakeView->setGeometry(0, kHeaderH + kNumRowH, w, std::max(0, height() - kHeaderH - kNumRowH));
}

void KVRStationDetailsViewController::viewWillAppear(bool animated) {
    KVRMyBaseViewController::viewWillAppear(animated);
    // setCarList does not reload the table itself; the rows follow its list through this reload
    // when the page appears.
    if (m_commentView)
        m_commentView->reloadData();
}

void KVRStationDetailsViewController::setCarList(const QList<KVRCarModelPtr>& cars) {
    // Stored before the view loads, because _initCarView already reads its size for the count
    // label. Loading also creates the labels used below, so the station and card type have to be
    // set before this call.
    m_carList = cars;
    loadViewIfNeeded();
    m_carNumLab->setText(QStringLiteral("%1 辆").arg(cars.size()));
    m_noCarLab->setVisible(cars.isEmpty());
    if (cars.isEmpty())
        m_noCarLab->raise();
}

int KVRStationDetailsViewController::numberOfRows(TableView*, int) {
    return int(m_carList.size());
}

TableViewCell* KVRStationDetailsViewController::cellForRow(TableView* table, IndexPath index) {
    return KVRListTableViewCell::hostRow(table, m_carList.at(index.row), m_cardType);
}

// ---- count row and pile buttons ------------------------------------------------

void KVRStationDetailsViewController::showStationNum(const QString& count) {
    // For "12" the text is cut into the first 8 characters, the figure, and everything from index
    // 8 + 2 = 10. The 8 must match the insert position in setStationNum.
    const QString text = setStationNum(count);
    const int at = 8;
    m_numPrefix->setText(text.left(at));
    m_numCount->setText(count);
    m_numSuffix->setText(text.mid(at + count.size()));
    // The labels are set side by side by measured width, so they are placed here with each new
    // count and not in layoutSubviews. The extra pixel leaves room beyond the measured advance.
    int x = 0;
    for (QLabel* l : {m_numPrefix, m_numCount, m_numSuffix}) {
        const int w = QFontMetrics(l->font()).horizontalAdvance(l->text()) + 1;
        l->setGeometry(x, 0, w, kNumRowH);
        x += w;
    }
}

void KVRStationDetailsViewController::updatePileButtons() {
    // The count is the one in the station's record, not the figure on show: showStationNum changes
    // labels only. An open grid, a list request from a button or a running reservation each keep
    // both buttons disabled.
    const bool enabled =
        DataService::integerValue(m_stationModel->idleNum()) > 0 && !m_stakeView && !m_loadingStakes && !m_reserving;
    for (Button* b : {m_priceBut, m_selecBut})
        b->setEnabled(enabled);
}

void KVRStationDetailsViewController::priceAction() {
    // The alert is independent of the page, so its callback holds a guarded pointer and does
    // nothing once the page is gone.
    QPointer<KVRStationDetailsViewController> self = this;
    auto* alert = new AlertView(
        QStringLiteral("提示"), QStringLiteral("此次预约桩成功后将为您保留30分钟！"),
        {QStringLiteral("取消"), QStringLiteral("确定")},
        [self](int index) {
            if (self)
                self->alertViewClicked(AheadAlertTag, index);
        },
        AheadAlertTag);
    alert->show();
}

void KVRStationDetailsViewController::selecButAction() {
    _stakeList(StakeMode::Choose);
}

// ---- 40011 ---------------------------------------------------------------------

void KVRStationDetailsViewController::_stakeList(StakeMode mode) {
    // A recount runs in the background and leaves the buttons as they are; the other modes disable
    // them until the answer, so a second tap cannot send another list request.
    if (mode != StakeMode::Recount) {
        m_loadingStakes = true;
        updatePileButtons();
    }
    DataService::requestList<KVRStakeModel>(
        MapCommands::idlePiles(m_stationModel->I_D()), this,
        [mode](KVRStationDetailsViewController* self, bool ok, const Answer&, std::vector<KVRStakeModel> records) {
            self->stakesAnswered(mode, ok, std::move(records));
        },
        DataService::toastFailure);
}

// Receives the list answer for all three modes. Recount updates the count and stops; Choose opens
// the grid; Ahead reserves the first pile.
void KVRStationDetailsViewController::stakesAnswered(StakeMode mode, bool ok, std::vector<KVRStakeModel> records) {
    // A recount never set the flag, so it must not clear it: a button's request may be under way
    // at the same time.
    if (mode != StakeMode::Recount)
        m_loadingStakes = false;
    // The previous list and count stay as they were; the buttons are freed for another try.
    if (!ok) {
        updatePileButtons();
        return;
    }
    m_stakeList = sharedRecords(std::move(records));
    if (mode == StakeMode::Recount) {
        // The re-read after a reservation refreshes the count alone.
        showStationNum(QString::number(m_stakeList.size()));
        return;
    }
    // Returns before the modes are told apart, so first() below is never called on an empty list.
    if (m_stakeList.isEmpty()) {
        showStationNum(QStringLiteral("0"));
        DataService::alertMessage(QStringLiteral("暂时没有可用的桩！"));
        updatePileButtons();
        return;
    }
    if (mode == StakeMode::Choose) {
        _stakeView();
    } else {
        // Reserve ahead: the first pile of the idle-only answer.
        const QString first = m_stakeList.first()->I_D();
        // Without an id there is nothing to reserve; no request is sent and the buttons are
        // released below.
        if (!first.isEmpty())
            _yuyuePile(first);
    }
    showStationNum(QString::number(m_stakeList.size()));
    // After Choose the grid is open, and after Ahead the reserving flag is set, so the buttons
    // stay disabled although loading has ended.
    updatePileButtons();
}

// ---- the pile grid ----------------------------------------------------------------

void KVRStationDetailsViewController::_stakeView() {
    // Replaces a grid that is still present, also one sliding out; that slide's callback compares
    // panels and so leaves the new one alone.
    if (m_stakeView) {
        m_stakeView->hide();
        m_stakeView->deleteLater();
    }
    m_stakeViewClosing = false;
    const int w = width();
    const int top = kHeaderH + kNumRowH;
    const int h = std::max(0, height() - top);
    auto* panel = new StakePanel(this);
    panel->setObjectName(QStringLiteral("stakeView"));
    setBackgroundColor(panel->viewport(), Colors::background());
    // Starts just below the bottom edge; the slide at the end brings it up to top, which is 150 +
    // 45 = 195, under the count row.
    panel->setGeometry(0, height(), w, h);
    QWidget* content = panel->content();

    auto* nameBar = makeView(content, QRect(0, 0, w, 40), Qt::white);
    auto* name = makeLabel(nameBar, QRect(0, 0, w, 40), m_stationModel->nameStr(), 16, darkText(), Qt::AlignCenter);
    name->setObjectName(QStringLiteral("stakeNameLab"));
    makeView(content, QRect(0, 0, w, 1), Colors::separator());
    makeView(content, QRect(0, 39, w, 1), Colors::separator());

    // The 60 is two side margins of 15 and three gaps of 10. At width 360 a tile is 75 wide, the
    // columns start at 15, 100, 185 and 270, and the last ends at 345.
    const qreal x = (w - 60) / qreal(kColumns);
    const int n = int(m_stakeList.size());
    for (int i = 0; i < n; ++i) {
        const KVRStakeModelPtr& pile = m_stakeList.at(i);
        // Tile 5 at width 360 is in column 1 of row 1: x = 85 + 15 = 100, y = 105 + 54 = 159. The
        // row step of x + 30 leaves space for the caption.
        const QRectF frame((x + 10) * (i % kColumns) + 15, (x + 30) * (i / kColumns) + 54, x, x);
        auto* but = new Button(content);
        but->setObjectName(QStringLiteral("pileBut%1").arg(i));
        but->setProperty("tag", i);
        but->setBackgroundColor(Qt::white);
        but->setGeometry(frame.toRect());
        // Only idle piles get a picture and handlers; the others stay blank white tiles that do
        // nothing when tapped.
        if (pile->isIdle()) {
            but->setImageName(QStringLiteral("预约_1"));
            connect(but, &Button::pressed, but, [but] { but->setImageName(QStringLiteral("预约_down")); });
            connect(but, &Button::released, but, [but] { but->setImageName(QStringLiteral("预约_1")); });
            // The captured number is an index into m_stakeList, which appointmentAction looks up
            // again at the tap.
            connect(but, &Button::clicked, this, [this, i] { appointmentAction(i); });
        }
        auto* serial = makeLabel(content, QRectF(frame.x(), frame.bottom(), x, 30).toRect(),
                                 QStringLiteral("%1号桩").arg(pile->inSerialNum()), 13, lightText(), Qt::AlignCenter);
        serial->setObjectName(QStringLiteral("pileLab%1").arg(i));
    }
    // Rounds up, so 5 piles take (5 + 3) / 4 = 2 rows. At width 360 the height is 2 * 105 + 64 =
    // 274, which is 10 below the last caption's end at 264.
    const int rows = (n + kColumns - 1) / kColumns;
    panel->setContent(QSize(w, int(std::ceil(rows * (x + 30) + 64))));
    panel->show();
    panel->raise();
    // Set before the caller runs updatePileButtons, which counts a non-null panel as an open grid.
    m_stakeView = panel;
    slide(panel, QPoint(0, top), {});
}

void KVRStationDetailsViewController::closeStakeView() {
    // A second call during the slide must not start another animation.
    if (!m_stakeView || m_stakeViewClosing)
        return;
    // Set before slide, which may run its callback at once and clear the flag again.
    m_stakeViewClosing = true;
    QPointer<ScrollView> panel = m_stakeView;
    QPointer<KVRStationDetailsViewController> self = this;
    slide(panel, QPoint(0, height()), [self, panel] {
        // The panel may have been replaced by _stakeView during the slide; then the members
        // describe the new grid and must not be reset here.
        if (!self || !panel || self->m_stakeView != panel)
            return;
        self->m_stakeView = nullptr;
        self->m_stakeViewClosing = false;
        panel->hide();
        panel->deleteLater();
        // Only now is m_stakeView null, so the buttons come back after the slide and not at its
        // start.
        self->updatePileButtons();
    });
}

// A press that reaches the page itself closes the grid; with none open this changes nothing.
void KVRStationDetailsViewController::mousePressEvent(QMouseEvent* e) {
    closeStakeView();
    KVRMyBaseViewController::mousePressEvent(e);
}

void KVRStationDetailsViewController::appointmentAction(int tag) {
    // One reservation runs at a time, and the tag is checked against the present list, which may
    // have changed since the tiles were drawn.
    if (m_reserving || tag < 0 || tag >= m_stakeList.size())
        return;
    const KVRStakeModelPtr& pile = m_stakeList.at(tag);
    // The state is tested again on the present record, and a pile without an id cannot be named in
    // the request.
    if (!pile->isIdle() || pile->I_D().isEmpty())
        return;
    m_pileId = pile->I_D();
    _yuyuePile(m_pileId);
}

// ---- 50005 --------------------------------------------------------------------------

void KVRStationDetailsViewController::_yuyuePile(const QString& pileId) {
    // Set before the request so that neither the two buttons nor a grid tile can start a second
    // one.
    m_reserving = true;
    updatePileButtons();
    DataService::requestData(
        PileCommands::reservePile(m_stationModel->I_D(), pileId), this,
        [](KVRStationDetailsViewController* self, bool ok, const Answer&) {
            // Cleared for success and failure alike; after a failure the grid stays open and
            // another pile can be tapped.
            self->m_reserving = false;
            self->updatePileButtons();
            if (!ok)
                return;
            self->closeStakeView();
            // The grid is on its way out, so only the count on show needs the new list.
            self->_stakeList(StakeMode::Recount);
            // The alert may outlive the page.
            QPointer<KVRStationDetailsViewController> page = self;
            // The order of the titles matters: alertViewClicked opens the reservations for index 0
            // and navigation for index 1.
            auto* alert = new AlertView(
                QStringLiteral("提示"), QStringLiteral("预约充电桩成功！"),
                {QStringLiteral("进入预约"), QStringLiteral("导航找桩")},
                [page](int index) {
                    if (page)
                        page->alertViewClicked(ReservedAlertTag, index);
                },
                ReservedAlertTag);
            alert->show();
        },
        DataService::toastFailure);
}

// Serves both alerts, told apart by tag. Index 1 of the first alert confirms reserving ahead; its
// index 0 is cancel and matches no branch.
void KVRStationDetailsViewController::alertViewClicked(int tag, int buttonIndex) {
    if (tag == AheadAlertTag && buttonIndex == 1)
        _stakeList(StakeMode::Ahead);
    else if (tag == ReservedAlertTag && buttonIndex == 0)
        openReservationList();
    else if (tag == ReservedAlertTag && buttonIndex == 1)
        startNavigation();
}

// ---- screens opened ----------------------------------------------------------------

void KVRStationDetailsViewController::carLocationAction() {
    // The model may still be null if it was not set and the view has not loaded.
    if (m_stationModel)
        KVRMapViewController::open(
            this, {QStringLiteral("充电站位置"), m_stationModel->lat(), m_stationModel->lng(), false, true});
}

void KVRStationDetailsViewController::openCarPage(const KVRCarModelPtr& car) {
    KVRCarDetailsViewController::push(navigationController(), car, m_cardType);
}

void KVRStationDetailsViewController::openReservationList() {
    KVRAppointmentViewController::push(navigationController());
}

void KVRStationDetailsViewController::startNavigation() {
    // Leads to the station's own coordinates; the reserved pile plays no part in the destination.
    KVRMapNavigationViewController::push(navigationController(), m_stationModel->lat(), m_stationModel->lng());
}

} // namespace kvr
