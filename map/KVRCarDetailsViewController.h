#pragma once
#include "app/core/KVRBaseViewController.h"
#include "map/KVRCarCommentModel.h"
#include "map/KVRCarModel.h"
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class QLabel;

namespace kvr {

class AttributedLabel;
class Button;
class NavigationController;
class ImageView;
class StarRatingView;

// One car picked on the map or in a list: where to pick it up, its plate,
// charge and range, the start period of its area, its rating and first
// comment; reserve it or rent it at once. The staff card also sees who rents
// it and can call them. Everything loads once, when the page is built.
class KVRCarDetailsViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRCarDetailsViewController(QWidget* parent = nullptr);

    // Set by the pushing screen before the push.
    void setCarModel(const KVRCarModelPtr& car) { m_carModel = car; }
    const KVRCarModelPtr& carModel() const { return m_carModel; }
    // Pushes the page of that car for a member of that card type.
    static KVRCarDetailsViewController* push(NavigationController* nav, const KVRCarModelPtr& car,
                                             const QString& cardType);
    void setCardType(const QString& cardType) { m_cardType = cardType; }
    QString cardType() const { return m_cardType; }

    const QList<KVRCarCommentModelPtr>& commentList() const { return m_commentList; }
    // The reservation "导航找车" handed on: none before it answered, a null
    // record when the member's list held no matching car reservation.
    const std::optional<KVRAppointmentModelPtr>& guidanceRecord() const { return m_guidanceRecord; }

    // Where the fee calculator and the reservation list open; their screens
    // are wired in later.
    void openPriceCalculator();
    void openAppointmentList();

    // TableViewDataSource
    int numberOfRows(TableView*, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForRow(TableView* table, IndexPath index, int width) override;

    // Alert tags.
    enum Tag { ReserveQuestion = 100, RentQuestion = 101, Reserved = 102 };

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void _initCarView();
    void _loadRentPriceData();
    void _loadCommentData();
    void _rentInfo();
    void yuyueAction();
    void zucheAction();
    void _yuyueCar();
    void _zuche();
    void _yuyueDataAndNavCtrl();
    // An alert titled "提示" whose buttons come back with its tag.
    void showTaggedAlert(int tag, const QString& message, const QStringList& buttons);
    void alertViewClickedButtonAtIndex(int tag, int index);
    void carLocationAction();
    void priceButAction();
    void commentAction();
    void telAction();

    void showStartPeriod(const QString& minutes);
    void showComments(const QVariantMap& data);
    void showRenter(bool ok, const QVariant& data);
    // Enables the two buttons by the car's state, what succeeded and what is in flight.
    void updateButtons();
    // A refused reservation or rental: the buttons open again.
    void commandFailed();
    void layoutPreview();

    KVRCarModelPtr m_carModel;
    QString m_cardType;
    QList<KVRCarCommentModelPtr> m_commentList;
    // The id 50001 answered; "导航找车" looks for it first.
    QString m_reservationId;
    std::optional<KVRAppointmentModelPtr> m_guidanceRecord;
    bool m_reserved = false;
    bool m_rented = false;
    bool m_inFlight = false;

    ImageView* m_headerImg = nullptr;
    ImageView* m_headerBack = nullptr;
    QWidget* m_periodView = nullptr;
    AttributedLabel* m_periodLabel = nullptr;
    Button* m_priceBut = nullptr;
    Button* m_locationBut = nullptr;
    QLabel* m_addressLabel = nullptr;
    ImageView* m_locationArrow = nullptr;
    QWidget* m_carView = nullptr;
    QLabel* m_carTitle = nullptr;
    QLabel* m_nameLabel = nullptr;
    Button* m_telBut = nullptr;
    QLabel* m_plateLabel = nullptr;
    QLabel* m_powerLabel = nullptr;
    QWidget* m_commentHeader = nullptr;
    StarRatingView* m_starView = nullptr;
    QLabel* m_scoreLabel = nullptr;
    TableView* m_tableView = nullptr;
    Button* m_commentBut = nullptr;
    QWidget* m_bottomBar = nullptr;
    Button* m_yuyueBut = nullptr;
    Button* m_zucheBut = nullptr;
};

} // namespace kvr
