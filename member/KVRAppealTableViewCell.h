#pragma once
#include "member/KVRAppealModel.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

class WrappedLabel;

// An appeal's row: the car, its handling state, the order number, the time
// and the whole appeal text.
class KVRAppealTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int TextWidth = 230;
    explicit KVRAppealTableViewCell(QWidget* parent = nullptr);

    // The height a row needs for this text in a list viewWidth wide: 90 pt
    // over the text wrapped at viewWidth - 110, but never less than what the
    // row itself shows (the text wraps narrower in the row).
    static int rowHeight(const QString& text, int viewWidth);

    void setAppealModel(const KVRAppealModelPtr& model);
    const KVRAppealModelPtr& appealModel() const { return m_appealModel; }
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    KVRAppealModelPtr m_appealModel;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_sourceNumLabel = nullptr;
    QLabel* m_createDTLabel = nullptr;
    WrappedLabel* m_textLabel = nullptr;
};

} // namespace kvr
