#pragma once
#include "member/KVRMessageModel.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

class ImageView;

// A message row: picture, unread dot, title, time and two lines of the text.
class KVRMessageListTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRMessageListTableViewCell(QWidget* parent = nullptr);

    // Fills every field from the record; the dot follows its isRead.
    void setMsgModel(const KVRMessageModelPtr& model);
    const KVRMessageModelPtr& msgModel() const { return m_msgModel; }
    ImageView* unRead() const { return m_unRead; }
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void layout();

    KVRMessageModelPtr m_msgModel;
    ImageView* m_headImageView = nullptr;
    QLabel* m_titleLable = nullptr;
    QLabel* m_detailLable = nullptr;
    QLabel* m_timeLable = nullptr;
    ImageView* m_unRead = nullptr;
};

} // namespace kvr
