/*
 * Draws one voucher as a bordered card in a table row. setModel writes the texts, the expired mark
 * and the card's fill, then calls layoutCard; a resize calls it too, because the places depend on
 * both the texts and the row's width. layoutCard reads the stored voucher and the labels
 * themselves, so it has to run after they are set. A null voucher leaves the figures and the date
 * blank.
 */
#include "rental/KVRCouponTableViewCell.h"

#include "platform/Widgets.h"

#include <QLabel>
#include <QPainter>

namespace kvr {

namespace {
// Serves twice: as the card's margin within the row and as the labels' margin within the card.
constexpr int kInset = 10;
constexpr int kTop = 15;
constexpr int kCardH = 85;
const QColor kExpiredCard = Colors::separator();

// A rounded card with a thin grey border.
class CardView : public QWidget {
public:
    explicit CardView(QWidget* parent) : QWidget(parent) {}
    void setFill(const QColor& c) {
        m_fill = c;
        update();
    }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Colors::separator(), 0.5));
        p.setBrush(m_fill);
        // Half of the 0.5 pen is taken off each side, so the border is not cut at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
    }

private:
    QColor m_fill = Qt::white;
};

QLabel* cardLabel(QWidget* card, const char* name, qreal size, const QColor& color, Qt::Alignment align,
                  bool bold = false) {
    QLabel* l = makeLabel(card, QRect(), QString(), size, color, align);
    l->setObjectName(QLatin1String(name));
    if (bold)
        l->setFont(systemFont(size, true));
    return l;
}
} // namespace

KVRCouponTableViewCell::KVRCouponTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(this, Colors::background());
    m_card = new CardView(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_titleLabel = cardLabel(m_card, "titleLabel", 16, Colors::primaryText(), Qt::AlignLeft | Qt::AlignVCenter);
    m_leftLabel = cardLabel(m_card, "leftLabel", 13, Colors::green(), Qt::AlignLeft | Qt::AlignVCenter);
    m_limitLabel = cardLabel(m_card, "limitLabel", 12, Colors::secondaryText(), Qt::AlignLeft | Qt::AlignVCenter);
    m_dateLabel = cardLabel(m_card, "dateLabel", 12, Colors::secondaryText(), Qt::AlignLeft | Qt::AlignVCenter);
    m_unitLabel = cardLabel(m_card, "unitLabel", 13, Colors::orange(), Qt::AlignRight | Qt::AlignVCenter);
    m_amountLabel = cardLabel(m_card, "amountLabel", 48, Colors::orange(), Qt::AlignRight | Qt::AlignVCenter, true);
    m_expiredLabel = cardLabel(m_card, "expiredLabel", 12, Qt::red, Qt::AlignRight | Qt::AlignVCenter);
    m_expiredLabel->setText(QStringLiteral("已过期"));
    m_expiredLabel->hide();
}

void KVRCouponTableViewCell::setModel(const KVRCouponModelPtr& model) {
    m_model = model;
    const bool time = model && model->isTimeVoucher();
    const QString unit = time ? QStringLiteral("分钟") : QStringLiteral("元");
    m_titleLabel->setText(time ? QStringLiteral("代时券") : QStringLiteral("代金券"));
    m_leftLabel->setText(QStringLiteral("剩余：%1 %2").arg(model ? model->leftAmount() : QString(), unit));
    m_limitLabel->setText(QStringLiteral("每日限 %1 %2").arg(model ? model->dailyLimit() : QString(), unit));
    setElidedText(m_dateLabel, QStringLiteral("有效期至：%1").arg(model ? model->expirationDate() : QString()));
    m_unitLabel->setText(unit);
    m_amountLabel->setText(model ? model->amount() : QString());
    const bool expired = model && model->expired();
    m_expiredLabel->setVisible(expired);
    // The cast holds because the constructor makes m_card a CardView; the class is local here, so
    // the member is a plain QWidget.
    static_cast<CardView*>(m_card)->setFill(expired ? kExpiredCard : QColor(Qt::white));
    // The unit's width, the mark and the text lengths may differ from the last voucher's, and a
    // reused row need not get a resize.
    layoutCard();
}

QColor KVRCouponTableViewCell::cardColor() const {
    return static_cast<CardView*>(m_card)->fill();
}

void KVRCouponTableViewCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layoutCard();
}

void KVRCouponTableViewCell::layoutCard() {
    // A row narrower than both margins gives a card of width 0, not a negative one.
    const int w = std::max(0, width() - 2 * kInset);
    m_card->setGeometry(kInset, kTop, w, kCardH);
    const bool time = m_model && m_model->isTimeVoucher();
    m_titleLabel->setGeometry(kInset, 0, 140, 35);
    const int unitW = time ? 30 : 18;
    const QRect unit(w - kInset - unitW, 31, unitW, 20);
    m_unitLabel->setGeometry(unit);
    m_expiredLabel->setGeometry(w - kInset - 40, 58, 40, 25);
    // Figures keep every digit: the face value may grow left up to the
    // texts beside it, what is left up to the face value, the daily limit
    // pushes the expiry along; only the expiry date is elided.
    fitWholeText(m_amountLabel, QRect(unit.left() - 100, 0, 100, time ? 60 : 50), kInset + 150 + 4);
    // Reads where the face value ended up, so it has to follow the call that places it.
    fitWholeText(m_leftLabel, QRect(kInset, 33, 150, 25), m_amountLabel->x() - 4);
    // isVisibleTo also answers rightly while the row itself is not on screen yet. With w = 355 the
    // date may reach 355 - 10 - 40 - 4 = 301 beside the mark, or 345 without it.
    const int dateEnd = m_expiredLabel->isVisibleTo(this) ? m_expiredLabel->x() - 4 : w - kInset;
    fitWholeText(m_limitLabel, QRect(kInset, 58, 98, 25), dateEnd - 10 - 60);
    // QRect::right() is one less than the true edge: a limit label at 10, 98 wide, has right()
    // 107, so the date starts at 118. Up to 301 that leaves 183; up to 345 it would be 227, cut to
    // 200.
    const int dateX = m_limitLabel->geometry().right() + 1 + 10;
    m_dateLabel->setGeometry(dateX, 58, std::clamp(dateEnd - dateX, 0, 200), 25);
}

} // namespace kvr
