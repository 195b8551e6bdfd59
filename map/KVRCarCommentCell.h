#pragma once
#include "map/KVRCarCommentModel.h"
#include "platform/TableView.h"

#include <QLabel>

namespace kvr {

class StarRatingView;

// One comment: name, time, stars and score on the first line, the text
// wrapped below. The screens that show comments measure the row with
// rowHeight, each with its own width and wrapping.
class KVRCarCommentCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRCarCommentCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // Fills every field; a null record empties the row.
    void setCommentModel(const KVRCarCommentModelPtr& model);
    const KVRCarCommentModelPtr& commentModel() const { return m_commentModel; }
    void prepareForReuse() override;

    static constexpr int BaseHeight = 42;
    enum class Wrap { Words, Characters };
    // BaseHeight for an empty text, else BaseHeight plus the text's height at
    // 12 pt in that width, rounded up, plus 1.
    static int rowHeight(const QString& text, int width, Wrap wrap);
    static QString shownName(const QString& nickName);
    static QColor scoreColor(const QString& reViewValue);
    static QColor lightGray() { return QColor(170, 170, 170); }

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* scoreLabel() const { return m_scoreLabel; }
    QLabel* textLabelOfComment() const { return m_txtLabel; }
    StarRatingView* starView() const { return m_starView; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layout();

    KVRCarCommentModelPtr m_commentModel;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    StarRatingView* m_starView = nullptr;
    QLabel* m_scoreLabel = nullptr;
    QLabel* m_txtLabel = nullptr;
};

} // namespace kvr
