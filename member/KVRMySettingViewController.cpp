/*
 * Builds the page from fixed pieces (header picture, avatar, strip of three counts, grouped menu)
 * and fills it from separate requests whose answers may come in any order. viewDidLoad has to run
 * before viewWillAppear, because the callbacks started by _loadMyInfo write straight to the labels
 * it makes. The member answer sets m_myInfo and the two name labels; each list load sets its own
 * count. Taps go through the action methods or didSelectRow to push, which takes ownership of the
 * new screen. A failed load leaves the earlier data in place, so the screens open with what was
 * loaded last.
 */
#include "member/KVRMySettingViewController.h"

#include "app/account/KVRMyInfoViewController.h"
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "member/KVRAboutViewController.h"
#include "member/KVRComplaintViewController.h"
#include "member/KVRMessageListViewController.h"
#include "member/KVRNewsViewController.h"
#include "member/KVRSettingViewController.h"
#include "member/MemberCommands.h"
#include "platform/Application.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/Widgets.h"
#include "rental/KVRAppointmentViewController.h"
#include "rental/KVRMyCarViewController.h"
#include "rental/KVRRentCarRecordViewController.h"
#include "rental/KVRAccountViewController.h"
#include "rental/KVRCouponViewController.h"

#include <QPainter>
#include <QPainterPath>

namespace kvr {

namespace {

constexpr int kHeaderH = 160;
constexpr int kStripH = 60;
constexpr int kAvatar = 86;
constexpr int kRowH = 40;
// Left edge of the titles and of the inset separators: the icon ends at 15 + 20 = 35, which leaves
// 10 before the text.
constexpr int kLineInset = 45;

// A menu row: icon, title and arrow, or (the last section) a centred orange
// title; the separators at its top and, for the last row, at its bottom.
class MenuCell : public TableViewCell {
public:
    explicit MenuCell(QWidget* parent = nullptr) : TableViewCell(QStringLiteral("MenuCell"), parent) {
        m_icon = new ImageView(this);
        m_icon->setObjectName(QStringLiteral("menuIcon"));
        m_icon->setContentMode(ContentMode::AspectFit);
        m_title = makeLabel(this, QRect(), QString(), 16, Colors::primaryText());
        m_title->setObjectName(QStringLiteral("menuTitle"));
        m_arrow = new ImageView(this);
        m_arrow->setObjectName(QStringLiteral("menuArrow"));
        m_arrow->setImageName(QStringLiteral("list_arrow"));
        m_arrow->setContentMode(ContentMode::AspectFit);
    }

    // Sets afresh what differs between rows, since a reused cell still carries its last row's
    // text, colour and visibility. `rows` is the section's row count: with 5 rows, row 4 draws the
    // closing line.
    void fill(IndexPath index, int rows, const QString& title, bool plain) {
        m_plain = plain;
        m_firstRow = index.row == 0;
        m_lastRow = index.row == rows - 1;
        m_title->setText(title);
        setTextColor(m_title, plain ? Colors::orange() : Colors::primaryText());
        m_title->setAlignment(plain ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        m_icon->setVisible(!plain);
        m_arrow->setVisible(!plain);
        // The picture name counts sections from 0 and rows from 1: section 0, row 0 gives
        // my_icon01 and section 1, row 2 gives my_icon13.
        if (!plain)
            m_icon->setImageName(QStringLiteral("my_icon%1%2").arg(index.section).arg(index.row + 1));
        setObjectName(QStringLiteral("menuRow%1_%2").arg(index.section).arg(index.row));
        // A reused cell of unchanged size gets no resize event, so the change between plain and
        // normal geometry has to be made here.
        layout();
        update();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        TableViewCell::resizeEvent(e);
        layout();
    }
    void paintEvent(QPaintEvent* e) override {
        TableViewCell::paintEvent(e);
        QPainter p(this);
        p.setPen(QPen(Colors::separator(), 1));
        // Row borders: full width at the section's top and bottom, inset between.
        p.drawLine(QPointF(m_firstRow ? 0 : kLineInset, 0.5), QPointF(width(), 0.5));
        // Other rows leave their lower edge to the next row's top line, which avoids a double
        // line.
        if (m_lastRow)
            p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    // At height 40 the icon sits at y = 10 and the arrow at y = 12. A normal title ends at w - 35,
    // 10 before the arrow; a plain one spans the row so that it is centred in it.
    void layout() {
        const int w = width();
        m_icon->setGeometry(15, (height() - 20) / 2, 20, 20);
        m_arrow->setGeometry(w - 25, (height() - 16) / 2, 10, 16);
        m_title->setGeometry(m_plain ? QRect(0, 0, w, height()) : QRect(kLineInset, 0, w - kLineInset - 35, height()));
    }

    ImageView* m_icon = nullptr;
    QLabel* m_title = nullptr;
    ImageView* m_arrow = nullptr;
    bool m_plain = false;
    bool m_firstRow = false;
    bool m_lastRow = false;
};

} // namespace

void KVRAvatarButton::setImage(const QPixmap& photo) {
    m_photo = photo;
    update();
}

void KVRAvatarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    // Drawn under the photo too, so it shows through any transparent parts.
    p.drawPixmap(rect(), Images::named(QStringLiteral("my")));
    if (m_photo.isNull())
        return;
    // The size is in device independent units, but drawPixmap wants the source rectangle in the
    // pixmap's own pixels, hence the factor dpr. A photo of 400 x 300 pixels at ratio 2 measures
    // 200 x 150 here; side is 150, and source starts at (50, 0) and is 300 x 300.
    const QSizeF s = m_photo.deviceIndependentSize();
    const qreal side = std::min(s.width(), s.height());
    const qreal dpr = m_photo.devicePixelRatio();
    const QRectF source(QPointF((s.width() - side) / 2, (s.height() - side) / 2) * dpr, QSizeF(side, side) * dpr);
    p.drawPixmap(QRectF(rect()), m_photo, source);
}

KVRMySettingViewController::KVRMySettingViewController(QWidget* parent)
    : KVRMyBaseViewController(parent), m_lists(MemberLists::shared()) {
    setObjectName(QStringLiteral("KVRMySettingViewController"));
    setTitleLabStr(QStringLiteral("我的"));
    setTitle(QStringLiteral("我的"));
    // didSelectRow picks the screen and MenuCell the icon by section and row in this table, so
    // adding or moving a title means changing those as well. cellForRow draws section 2 as the
    // plain orange row.
    m_listTitles = {
        {QStringLiteral("租车记录"), QStringLiteral("我的申诉"), QStringLiteral("我的账户"),
         QStringLiteral("代金代时券"), QStringLiteral("澜途达资讯")},
        {QStringLiteral("设置"), QStringLiteral(" 分享APP"), QStringLiteral("关于")},
        {QStringLiteral("退出登录")},
    };
}

void KVRMySettingViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    int w = width();
    // The key window's width, when there is one, replaces the view's own for the fixed positions
    // below; layoutSubviews here places only the table again.
    if (Window* win = Application::shared()->keyWindow())
        w = win->width();
    // The header picture takes the place of the title bar.
    naviView()->hide();
    auto* header = new ImageView(this);
    header->setObjectName(QStringLiteral("headerImage"));
    header->setImageName(QStringLiteral("my_tu"));
    header->setGeometry(0, 0, w, kHeaderH);
    auto* title = makeLabel(header, QRect(0, 20, w, 44), QStringLiteral("我的"), 20, Qt::white, Qt::AlignCenter);
    title->setObjectName(QStringLiteral("meTitle"));
    title->setFont(systemFont(20, true));

    m_topBut = new KVRAvatarButton(this);
    m_topBut->setObjectName(QStringLiteral("topBut"));
    m_topBut->setGeometry(30, 20 + 44 - 5, kAvatar, kAvatar);
    connect(m_topBut, &KVRAvatarButton::clicked, this, &KVRMySettingViewController::userInfoAction);
    // Requested after m_topBut is set, because the callback uses that pointer. A null image is
    // ignored, and the avatar keeps what it shows.
    DataService::getUserHeadImage(
        this,
        [](KVRMySettingViewController* self, const QImage& img) {
            if (!img.isNull())
                self->m_topBut->setImage(QPixmap::fromImage(img));
        },
        false);

    // QRect::right() is left + width - 1, so the + 1 gives the true edge: 30 + 86 = 116, and the
    // labels start at 136. Their tops are 59 + 14 = 73 and 73 + 28 = 101.
    const QRect avatar = m_topBut->geometry();
    const int labelH = kAvatar / 3;
    m_userLabel = makeLabel(this, QRect(avatar.right() + 1 + 20, avatar.top() + kAvatar / 6, 160, labelH),
                            QStringLiteral("加载中..."), 17, Qt::white);
    m_userLabel->setObjectName(QStringLiteral("userLabel"));
    m_phoneLabel = makeLabel(this, QRect(m_userLabel->x(), m_userLabel->y() + labelH, 160, labelH),
                             QStringLiteral("加载中..."), 17, Qt::white);
    m_phoneLabel->setObjectName(QStringLiteral("phoneLabel"));

    auto* strip = makeView(this, QRect(0, kHeaderH, w, kStripH), Qt::white);
    strip->setObjectName(QStringLiteral("countStrip"));
    // Each cell runs from its own rounded edge to the next one, so rounding leaves no gaps. For w
    // = 375 cellW is about 124.67: the cells start at 0, 124 and 249 and are 124, 125 and 125
    // wide.
    const qreal cellW = (w - 1) / 3.0;
    // The three lists run in parallel: index 0 is reservations, 1 cars, 2 messages. The count
    // label assignments and the connections below rely on that order.
    const QStringList captions = {QStringLiteral("我的预约"), QStringLiteral("我的车辆"), QStringLiteral("我的消息")};
    const QStringList counts = {QStringLiteral("myOrderCountLable"), QStringLiteral("myCarCountLable"),
                                QStringLiteral("myMessageCountLable")};
    const QStringList buttons = {QStringLiteral("orderButton"), QStringLiteral("myCarButton"),
                                 QStringLiteral("myMessageButton")};
    QLabel* countLabels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int x = int(i * cellW);
        const int cw = int((i + 1) * cellW) - x;
        countLabels[i] = makeLabel(strip, QRect(x, 10, cw, 20), QStringLiteral("加载中..."), 16,
                                   Colors::secondaryText(), Qt::AlignCenter);
        countLabels[i]->setObjectName(counts[i]);
        auto* caption = makeLabel(strip, QRect(x, 30, cw, 20), captions[i], 16, Colors::primaryText(), Qt::AlignCenter);
        caption->setObjectName(QStringLiteral("caption%1").arg(i));
        if (i > 0) {
            auto* line = makeView(strip, QRect(x, 10, 1, 40), Colors::separator());
            line->setObjectName(QStringLiteral("stripLine"));
        }
        if (i == 2) {
            m_unRead = new ImageView(caption);
            m_unRead->setObjectName(QStringLiteral("unRead"));
            m_unRead->setImageName(QStringLiteral("my_list_icon1"));
            m_unRead->setGeometry(cw - 15 - 6, 0, 6, 6);
            m_unRead->hide();
        }
        // The button covers the whole cell and lies above the labels, so a click anywhere in the
        // cell reaches it.
        auto* b = new Button(strip);
        b->setObjectName(buttons[i]);
        b->setGeometry(x, 0, cw, kStripH);
        b->raise();
    }
    makeView(strip, QRect(0, kStripH - 1, w, 1), Colors::separator())->setObjectName(QStringLiteral("stripLine"));
    m_myOrderCountLable = countLabels[0];
    m_myCarCountLable = countLabels[1];
    m_myMessageCountLable = countLabels[2];
    connect(strip->findChild<Button*>(buttons[0]), &Button::clicked, this, &KVRMySettingViewController::orderAction);
    connect(strip->findChild<Button*>(buttons[1]), &Button::clicked, this, &KVRMySettingViewController::myCarAction);
    connect(strip->findChild<Button*>(buttons[2]), &Button::clicked, this,
            &KVRMySettingViewController::myMessageAction);

    m_listTableView = new TableView(this);
    m_listTableView->setObjectName(QStringLiteral("listTableView"));
    m_listTableView->setStyle(TableView::Style::Grouped);
    m_listTableView->setRowHeight(kRowH);
    m_listTableView->setDataSource(this);
    connect(m_listTableView, &TableView::didSelectRow, this, &KVRMySettingViewController::didSelectRow);
    layoutSubviews();
    m_listTableView->reloadData();
}

void KVRMySettingViewController::layoutSubviews() {
    KVRMyBaseViewController::layoutSubviews();
    // The view ends at the tab bar already.
    if (m_listTableView) {
        // The table starts at 160 + 60 + 12 = 232; a view shorter than that gives it height 0
        // instead of a negative one.
        const int top = kHeaderH + kStripH + 12;
        m_listTableView->setGeometry(0, top, width(), std::max(0, height() - top));
    }
}

void KVRMySettingViewController::viewWillAppear(bool animated) {
    KVRMyBaseViewController::viewWillAppear(animated);
    _loadMyInfo();
}

int KVRMySettingViewController::numberOfRows(TableView*, int section) {
    return section >= 0 && section < m_listTitles.size() ? int(m_listTitles[section].size()) : 0;
}

// The cast holds because this table's cells are created here as MenuCell. The section has to be
// valid, while a row out of range would give an empty title.
TableViewCell* KVRMySettingViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell = static_cast<MenuCell*>(table->dequeueReusableCell(QStringLiteral("MenuCell")));
    if (!cell)
        cell = new MenuCell;
    const int rows = numberOfRows(table, index.section);
    cell->fill(index, rows, m_listTitles[index.section].value(index.row), index.section == 2);
    return cell;
}

// The gaps of 12 lie between sections and, through the footer, below the last; layoutSubviews
// already leaves the one above section 0.
int KVRMySettingViewController::heightForHeader(TableView*, int section) {
    return section == 0 ? 0 : 12;
}

int KVRMySettingViewController::heightForFooter(TableView*, int section) {
    return section == m_listTitles.size() - 1 ? 12 : 0;
}

void KVRMySettingViewController::setCount(QLabel* label, const QString& text, const QColor& color) {
    label->setText(text);
    setTextColor(label, color);
}

// Starts four loads without waiting for one before the next. Each good member answer puts a new
// object into m_myInfo, so whoever holds the earlier pointer keeps the earlier record.
void KVRMySettingViewController::_loadMyInfo() {
    DataService::requestData(
        MemberCommands::memberInfo(), keyed(this, QStringLiteral("profile")),
        [](KVRMySettingViewController* self, bool ok, const Answer& answer) {
            if (!ok)
                return;
            const QVariant m = answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("member"));
            // A missing `data` or `member` yields an invalid QVariant here; the answer is dropped,
            // and m_myInfo and both labels stay as they were.
            if (m.typeId() != QMetaType::QVariantMap)
                return;
            self->m_myInfo = std::make_shared<KVRUserModel>(m.toMap());
            setElidedText(self->m_userLabel, self->m_myInfo->nickName());
            self->m_phoneLabel->setText(self->m_myInfo->userName());
        },
        [](bool ok, const Answer& answer) {
            if (!ok)
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });

    loadList(MemberLists::List::Messages, &KVRMySettingViewController::m_myMessageCountLable,
             [](KVRMySettingViewController* me) { me->messagesFilled(); });
    loadList(MemberLists::List::Reservations, &KVRMySettingViewController::m_myOrderCountLable,
             [](KVRMySettingViewController* me) {
                 // Reservations come as two lists and are counted together: 2 cars and 1 pile show
                 // as "3个".
                 const int n = me->m_lists->cars()->size() + me->m_lists->piles()->size();
                 me->setCount(me->m_myOrderCountLable, QStringLiteral("%1个").arg(n), Colors::orange());
             });
    loadList(
        MemberLists::List::Rentals, &KVRMySettingViewController::m_myCarCountLable, [](KVRMySettingViewController* me) {
            me->setCount(me->m_myCarCountLable, QStringLiteral("%1个").arg(me->m_lists->rentals()->size()), Qt::red);
        });
}

// One unread record is enough for the dot: with two read messages and one unread, m_isReadMsg
// becomes true, the dot shows and the signal carries true. An empty list hides the dot and sends
// false. The count takes in read messages too, so this example shows "3条".
void KVRMySettingViewController::messagesFilled() {
    bool unread = false;
    for (const auto& r : m_lists->messages()->records())
        unread = unread || r->isUnread();
    m_isReadMsg = unread;
    m_unRead->setVisible(unread);
    Q_EMIT AppDelegate::shared()->unreadDotRequested(unread);
    setCount(m_myMessageCountLable, QStringLiteral("%1条").arg(m_lists->messages()->size()), Colors::green());
}

// `count` is a pointer to member, so the label is looked up on self when the answer arrives.
// `filled` does not get the answer and has to read its data from m_lists.
void KVRMySettingViewController::loadList(MemberLists::List list, QLabel* KVRMySettingViewController::*count,
                                          void (*filled)(KVRMySettingViewController*)) {
    m_lists->load(list, keyed(this, QVariant::fromValue(list).toString()),
                  [count, filled](KVRMySettingViewController* self, bool ok, const Answer&) {
                      if (ok)
                          filled(self);
                      else
                          (self->*count)->setText(QStringLiteral("加载失败")); // the list, the dots and the colour stay
                  });
}

// Takes ownership of vc: it goes to the navigation controller or, without one, is deleted, so
// callers must not use it afterwards. What the screen needs has to be set before this call, since
// pushing may load its view.
void KVRMySettingViewController::push(KVRMyBaseViewController* vc, const QString& title) {
    vc->setTitleLabStr(title);
    vc->setHidesBottomBarWhenPushed(true);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(vc, true);
    else
        delete vc;
}

void KVRMySettingViewController::userInfoAction() {
    if (!m_myInfo) {
        DataService::alertMessage(QStringLiteral("加载中..."));
        return;
    }
    auto* info = new KVRMyInfoViewController;
    info->setMyInfo(m_myInfo);
    push(info, QStringLiteral("个人信息"));
}

// Unlike userInfoAction, this does not wait for a first answer: the lists are handed over as they
// stand.
void KVRMySettingViewController::orderAction() {
    auto* list = new KVRAppointmentViewController;
    list->setAppointmentCarList(m_lists->cars());
    list->setAppointmentStationList(m_lists->piles());
    push(list, QStringLiteral("我的预约"));
}

void KVRMySettingViewController::myCarAction() {
    auto* cars = new KVRMyCarViewController;
    cars->setMyCarList(m_lists->rentals());
    push(cars, QStringLiteral("我的车辆"));
}

void KVRMySettingViewController::myMessageAction() {
    auto* list = new KVRMessageListViewController;
    list->setMessageListArr(m_lists->messages());
    push(list, QStringLiteral("我的消息"));
}

void KVRMySettingViewController::didSelectRow(IndexPath index) {
    m_listTableView->deselectRow(index);
    // The account row needs a member record, so it is stopped here until one has loaded; its
    // branch below can then rely on m_myInfo.
    if (index.section == 0 && index.row == 2 && !m_myInfo) {
        DataService::alertMessage(QStringLiteral("加载中..."));
        return;
    }
    if (index.section == 0 && index.row == 0) {
        push(new KVRRentCarRecordViewController, QStringLiteral("租车记录"));
    } else if (index.section == 0 && index.row == 1) {
        push(new KVRComplaintViewController, QStringLiteral("申诉记录"));
    } else if (index.section == 0 && index.row == 4) {
        push(new KVRNewsViewController, QStringLiteral("澜途达资讯"));
    } else if (index.section == 0 && index.row == 2) {
        auto* account = new KVRAccountViewController;
        account->setUserInfo(m_myInfo);
        push(account, QStringLiteral("我的账户"));
    } else if (index.section == 0 && index.row == 3) {
        push(new KVRCouponViewController, QStringLiteral("代金代时券"));
    } else if (index.section == 1) {
        if (index.row == 0) {
            auto* settings = new KVRSettingViewController;
            // Settings opens without a member record too, and then gets an empty card type.
            settings->setCardType(m_myInfo ? m_myInfo->cardType() : QString());
            push(settings, QStringLiteral("设置"));
        } else if (index.row == 1) {
            shareApp();
        } else if (index.row == 2) {
            push(new KVRAboutViewController, QStringLiteral("关于澜途达"));
        }
    } else if (index.section == 2) {
        DataService::logout();
    }
}

// ShareService keeps the links by target, and the news page sets the same three, so they are set
// again on each tap before the sheet opens. "sina" is offered but gets no link here.
void KVRMySettingViewController::shareApp() {
    const QString page = Settings::value(QString::fromLatin1(Settings::DownloadPage));
    for (const char* target : {"wxsession", "wxtimeline", "qq"})
        ShareService::setShareUrl(QLatin1String(target), page);
    ShareService::presentSnsIconSheetView(
        this, Settings::value(QString::fromLatin1(Settings::ShareAppKey)), QStringLiteral("点击或扫一扫 下载Zuvello"),
        QStringLiteral("erweima"),
        {QStringLiteral("sina"), QStringLiteral("qq"), QStringLiteral("wxtimeline"), QStringLiteral("wxsession")});
}

} // namespace kvr
