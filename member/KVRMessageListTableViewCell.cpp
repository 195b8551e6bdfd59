/*
 * Draws one message as a table row. The constructor makes the views once, setMsgModel fills them
 * from a record or blanks them for null, and layout places the time and the text, whose frames
 * depend on the row's width. The row keeps its record, so setting the same one again brings the
 * row up to date after a field has changed.
 */
#include "member/KVRMessageListTableViewCell.h"

#include "platform/Widgets.h"

#include <QPainter>

namespace kvr {

KVRMessageListTableViewCell::KVRMessageListTableViewCell(QWidget* parent)
    : TableViewCell(QStringLiteral("Cell"), parent) {
    m_headImageView = new ImageView(this);
    m_headImageView->setObjectName(QStringLiteral("headImageView"));
    m_headImageView->setImageName(QStringLiteral("my_list_icon"));
    m_headImageView->setGeometry(12, 17, 30, 30); // 12.5 pt on the phone
    m_unRead = new ImageView(this);
    m_unRead->setObjectName(QStringLiteral("unRead"));
    m_unRead->setImageName(QStringLiteral("my_list_icon1"));
    m_unRead->setGeometry(42, 11, 6, 6);
    m_unRead->hide();
    m_titleLable = makeLabel(this, QRect(60, 5, 140, 25), QString(), 16, Colors::primaryText());
    m_titleLable->setObjectName(QStringLiteral("titleLable"));
    m_timeLable = makeLabel(this, QRect(), QString(), 11, Colors::secondaryText());
    m_timeLable->setObjectName(QStringLiteral("timeLable"));
    m_detailLable = makeLabel(this, QRect(), QString(), 11, Colors::secondaryText(), Qt::AlignLeft | Qt::AlignTop);
    m_detailLable->setObjectName(QStringLiteral("detailLable"));
    m_detailLable->setWordWrap(true);
    // The time and the text were made with empty frames; this places them without waiting for a
    // resize.
    layout();
}

void KVRMessageListTableViewCell::setMsgModel(const KVRMessageModelPtr& model) {
    m_msgModel = model;
    setElidedText(m_titleLable, model ? model->title() : QString());
    m_timeLable->setText(model ? model->shownTime() : QString());
    // Two lines at most; a longer message ends the second in "…".
    setElidedLines(m_detailLable, model ? model->content() : QString(), 2);
    // Set both ways on each fill, since a reused row may still show the dot of another message.
    m_unRead->setVisible(model && model->isUnread());
}

void KVRMessageListTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // The ordinary fill with null empties the texts, hides the dot and lets go of the record.
    setMsgModel(nullptr);
}

void KVRMessageListTableViewCell::resizeEvent(QResizeEvent* e) {
    TableViewCell::resizeEvent(e);
    layout();
}

void KVRMessageListTableViewCell::paintEvent(QPaintEvent* e) {
    TableViewCell::paintEvent(e);
    // The plain table's separator under each row.
    QPainter p(this);
    p.setPen(Colors::separator());
    p.drawLine(15, height() - 1, width(), height() - 1);
}

void KVRMessageListTableViewCell::layout() {
    // The time and the text follow the row's width (narrower in the edit mode).
    const int w = width();
    // At a width of 320 the time starts at 210, clear of the title, which ends at 200.
    m_timeLable->setGeometry(w - 10 - 100, 10, 100, 20);
    // Starts at 32, just under the title's end at 30. A row 320 wide gives the text 320 - 10 - 60
    // = 250, and the floor of 0 covers a row narrower than 70.
    m_detailLable->setGeometry(60, 5 + 25 + 2, std::max(0, w - 10 - 60), 30);
}

} // namespace kvr
