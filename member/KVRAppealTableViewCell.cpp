/*
 * Draws one appeal as a list row whose height follows its text. The constructor builds the labels
 * once, setAppealModel refills them for a record or puts placeholders back for a null one, and
 * resizeEvent places what depends on the row's size. The row's height has to come from rowHeight
 * with the same text, since resizing gives the text whatever room the row has.
 */
#include "member/KVRAppealTableViewCell.h"

#include "platform/Widgets.h"
#include "platform/WrappedLabel.h"

#include <QPainter>

namespace kvr {

namespace {
const QString kLoading = QStringLiteral("加载中...");
constexpr int kTextTop = 77;
constexpr int kBottomMargin = 4;
} // namespace

KVRAppealTableViewCell::KVRAppealTableViewCell(QWidget* parent) : TableViewCell(QStringLiteral("Cell"), parent) {
    makeLabel(this, QRect(10, 10, 70, 22), QStringLiteral("启岚"), 16, Colors::primaryText());
    makeLabel(this, QRect(80, 10, 70, 22), QStringLiteral("二人座"), 16, Colors::primaryText());
    m_stateLabel = makeLabel(this, QRect(), QString(), 16, Colors::primaryText(), Qt::AlignRight | Qt::AlignVCenter);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    const QStringList titles = {QStringLiteral("订单编号："), QStringLiteral("申诉时间："),
                                QStringLiteral("申诉内容：")};
    for (int i = 0; i < titles.size(); ++i)
        makeLabel(this, QRect(10, 37 + 20 * i, 70, 20), titles[i], 13, Colors::secondaryText());
    m_sourceNumLabel = makeLabel(this, QRect(80, 37, TextWidth, 20), kLoading, 13, Colors::secondaryText());
    m_sourceNumLabel->setObjectName(QStringLiteral("sourceNumLabel"));
    m_createDTLabel = makeLabel(this, QRect(80, 57, TextWidth, 20), kLoading, 13, Colors::secondaryText());
    m_createDTLabel->setObjectName(QStringLiteral("createDTLabel"));
    m_textLabel = new WrappedLabel(this, 13, Colors::secondaryText());
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    // The first line centred on its title, as the one-line rows are.
    m_textLabel->setGeometry(80, kTextTop + 2, TextWidth, 20);
    m_textLabel->setText(kLoading);
}

int KVRAppealTableViewCell::rowHeight(const QString& text, int viewWidth) {
    const int byView = heightForString(text, 13, viewWidth - 110) + 90;
    // The row's own need is 79 down to the text, the text at 230 wide, 5 spare and the bottom
    // margin of 4. In a list 414 wide byView wraps at 304, so a long text can take more lines in
    // the row than byView counted, and this sum then wins.
    const int own = kTextTop + 2 + heightForString(text, 13, TextWidth) + 5 + kBottomMargin;
    return std::max(byView, own);
}

void KVRAppealTableViewCell::setAppealModel(const KVRAppealModelPtr& model) {
    m_appealModel = model;
    const bool handled = model && model->isHandled();
    m_stateLabel->setText(!model ? QString() : handled ? QStringLiteral("已处理") : QStringLiteral("未处理"));
    // Set on each fill, because a reused row may still be red from an unhandled appeal. A null
    // model gets a blank state in the normal colour.
    setTextColor(m_stateLabel, handled || !model ? Colors::primaryText() : QColor(Qt::red));
    m_sourceNumLabel->setText(model ? model->sourceNum() : kLoading);
    m_createDTLabel->setText(model ? model->createDT() : kLoading);
    const QString text = model ? model->reViewTxt() : kLoading;
    m_textLabel->setText(text);
}

// Filling with null drops the row's hold on the old record and replaces its texts, so nothing of
// it shows under the next one.
void KVRAppealTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    setAppealModel(nullptr);
}

void KVRAppealTableViewCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    m_stateLabel->setGeometry(width() - 10 - 70, 10, 70, 22);
    // The row is measured for its text (rowHeight), so the text takes the
    // rest of it and nothing is measured again while rows scroll in.
    m_textLabel->resize(TextWidth, std::max(20, height() - kTextTop - 2 - kBottomMargin));
}

void KVRAppealTableViewCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    QPainter p(this);
    p.setPen(Colors::separator());
    p.drawLine(10, height() - 1, width(), height() - 1);
}

} // namespace kvr
