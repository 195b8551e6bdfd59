#pragma once
#include "member/KVRNewsModel.h"
#include "platform/TableView.h"

class QLabel;

namespace kvr {

// A news row: the title and, under it, the time as received.
class KVRNewsCell : public TableViewCell {
    Q_OBJECT
public:
    explicit KVRNewsCell(QWidget* parent = nullptr);

    void setNewsModel(const KVRNewsModelPtr& model);
    const KVRNewsModelPtr& newsModel() const { return m_newsModel; }
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    KVRNewsModelPtr m_newsModel;
    QLabel* m_titleLab = nullptr;
    QLabel* m_timeLab = nullptr;
};

} // namespace kvr
