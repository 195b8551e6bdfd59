#pragma once
#include "app/core/KVRBaseViewController.h"

namespace kvr {

class Button;
class StarRatingView;
class TextView;

// Rates a rental: whole stars (all five until touched) and a comment of at
// least five characters, sent with 70004.
class KVRValuationViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRValuationViewController(QWidget* parent = nullptr);

    void setRentNum(const QString& rentNum) { m_rentNum = rentNum; }
    QString rentNum() const { return m_rentNum; }
    QString newScoreStr() const { return m_newScoreStr; }
    StarRatingView* starView() const { return m_starView; }
    TextView* textView() const { return m_textView; }
    Button* submitButton() const { return m_submitButton; }

    void starRateView(qreal percent);
    void submitActin();

protected:
    void viewDidLoad() override;

private:
    void _initViews();
    void _loadValuationData();

    QString m_rentNum;
    QString m_newScoreStr = QStringLiteral("5");
    StarRatingView* m_starView = nullptr;
    TextView* m_textView = nullptr;
    Button* m_submitButton = nullptr;
};

// The submit button of the rating and appeal forms.
Button* makeSubmitButton(QWidget* parent, const QRect& frame);

} // namespace kvr
