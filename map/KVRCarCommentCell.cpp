/*
 * Shows one comment on a car: name, time, stars and score on the top line, the text wrapped below.
 * setCommentModel fills the labels and then calls layout, which takes the text's height from
 * rowHeight, the same function that gives a whole row's height. Measuring and painting share the
 * font size and the wrap flags, so the text fits the space reserved for it.
 */
#include "map/KVRCarCommentCell.h"

#include "app/core/DataService.h"
#include "map/FleetRow.h"
#include "platform/StarRatingView.h"
#include "platform/Widgets.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace kvr {

namespace {

constexpr qreal kTextPt = 12;
constexpr int kNameH = 22;

// Used for both measuring and drawing: flags that differed between the two would break lines in
// other places and cut the text off.
int textFlags(KVRCarCommentCell::Wrap wrap) {
    return Qt::AlignLeft | Qt::AlignTop
           | (wrap == KVRCarCommentCell::Wrap::Words ? Qt::TextWordWrap : Qt::TextWrapAnywhere);
}

// The comment text breaks between any two characters, as its row measured it.
class CharacterWrappedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // QLabel's own word wrap breaks plain text at word boundaries, so the text is drawn here with
    // the label's font and colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), textFlags(KVRCarCommentCell::Wrap::Characters), text());
    }
};

} // namespace

KVRCarCommentCell::KVRCarCommentCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    m_nameLabel = makeLabel(this, QRect(15, 5, 80, kNameH), QString(), 13, Colors::primaryText());
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_timeLabel = makeLabel(this, QRect(15 + 80 + 5, 5, 160, kNameH), QString(), 13, Colors::secondaryText());
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_starView = new StarRatingView(this);
    m_scoreLabel = makeLabel(this, QRect(), QString(), 13, lightGray(), Qt::AlignRight | Qt::AlignVCenter);
    m_scoreLabel->setObjectName(QStringLiteral("scoreLabel"));
    m_txtLabel = new CharacterWrappedLabel(this);
    m_txtLabel->setObjectName(QStringLiteral("txtLabel"));
    m_txtLabel->setTextFormat(Qt::PlainText);
    m_txtLabel->setFont(systemFont(kTextPt));
    setTextColor(m_txtLabel, QColor(128, 128, 128));
    // Comes last because layout uses the stars, the score and the text label.
    layout();
}

QString KVRCarCommentCell::shownName(const QString& nickName) {
    return nickName.isEmpty() ? QStringLiteral("匿名用户") : nickName;
}

QColor KVRCarCommentCell::scoreColor(const QString& reViewValue) {
    return DataService::integerValue(reViewValue) > 0 ? Colors::orange() : lightGray();
}

int KVRCarCommentCell::rowHeight(const QString& text, int width, Wrap wrap) {
    if (text.isEmpty())
        return BaseHeight;
    // The height of 1e7 leaves the text unbounded downwards, and the width is kept at 1 or more.
    // The result is rounded up with a pixel to spare: a text 28.3 high adds 29 + 1 = 30 to
    // BaseHeight.
    const QRectF r =
        QFontMetricsF(systemFont(kTextPt)).boundingRect(QRectF(0, 0, std::max(1, width), 1e7), textFlags(wrap), text);
    return BaseHeight + int(std::ceil(r.height())) + 1;
}

void KVRCarCommentCell::setCommentModel(const KVRCarCommentModelPtr& model) {
    m_commentModel = model;
    const QString value = model ? model->reViewValue() : QString();
    m_nameLabel->setText(model ? shownName(model->nickName()) : QString());
    m_timeLabel->setText(model ? model->createDT() : QString());
    m_scoreLabel->setText(value);
    setTextColor(m_scoreLabel, scoreColor(value));
    // The stars take a share of five: "4.5" fills 0.9 of them, and a value that is no number fills
    // none. isNumber accepts blanks around the figure, so they are trimmed here too.
    m_starView->setFraction(FleetRow::isNumber(value) ? value.trimmed().toDouble() / 5 : 0);
    m_txtLabel->setText(model ? model->reViewTxt() : QString());
    layout();
}

void KVRCarCommentCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // A null model empties the texts and the stars, so a reused cell does not show the previous
    // comment.
    setCommentModel(nullptr);
}

void KVRCarCommentCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRCarCommentCell::layout() {
    const int c = width();
    m_starView->setGeometry(c - 88, 5, 60, kNameH);
    m_scoreLabel->setGeometry(c - 45, 5, 30, kNameH);
    const int textW = std::max(0, c - 30);
    // Taking BaseHeight off again leaves the text's own part, 0 for an empty text. The row's
    // height agrees with this only if it was measured with Wrap::Characters at the same width, the
    // cell's less 15 on each side.
    const int textH = rowHeight(m_txtLabel->text(), textW, Wrap::Characters) - BaseHeight;
    m_txtLabel->setGeometry(15, 5 + kNameH + 5, textW, std::max(0, textH));
}

} // namespace kvr
