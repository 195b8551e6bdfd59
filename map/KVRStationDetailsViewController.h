#pragma once
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRCarModel.h"
#include "map/KVRStakeModel.h"
#include "map/KVRStationModel.h"
#include "platform/TableView.h"

#include <QList>
#include <QPointer>
#include <optional>

class QLabel;

namespace kvr {

class Button;
class ImageView;
class ScrollView;

// One charging station: its idle piles, where it is and the cars parked at
// it. The member reserves a pile ahead (the first idle one, after a question)
// or picks one in a grid of the idle piles.
class KVRStationDetailsViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRStationDetailsViewController(QWidget* parent = nullptr);

    // Set by the pushing screen before the push.
    void setStationModel(const KVRStationModelPtr& station) { m_stationModel = station; }
    KVRStationModelPtr stationModel() const { return m_stationModel; }
    void setCardType(const QString& cardType) { m_cardType = cardType; }
    QString cardType() const { return m_cardType; }
    // Kept only: positions come from the application delegate.
    void setUserLoc(const std::optional<UserLocation>& loc) { m_userLoc = loc; }

    // The cars at the station, handed over by the screen that loaded them;
    // that screen then reloads commentView().
    void setCarList(const QList<KVRCarModelPtr>& cars);
    const QList<KVRCarModelPtr>& carList() const { return m_carList; }
    TableView* commentView() const { return m_commentView; }

    // The piles of the last 40011 answer.
    const QList<KVRStakeModelPtr>& stakeList() const { return m_stakeList; }
    QString pileId() const { return m_pileId; }
    // The count row's text for a count.
    static QString setStationNum(const QString& count);
    QString stationNumText() const;
    bool isGridShown() const { return m_stakeView != nullptr; }

    // TableViewDataSource
    int numberOfRows(TableView* table, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

    static constexpr int AheadAlertTag = 100;
    static constexpr int ReservedAlertTag = 101;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent* e) override;
    void layoutSubviews() override;

private:
    // What a 40011 answer is for.
    enum class StakeMode { Ahead, Choose, Recount };

    void _initCarView();
    QWidget* makeRow(const QString& name);
    void priceAction();
    void selecButAction();
    void _stakeList(StakeMode mode);
    void stakesAnswered(StakeMode mode, bool ok, std::vector<KVRStakeModel> records);
    void _stakeView();
    void closeStakeView();
    void appointmentAction(int tag);
    void _yuyuePile(const QString& pileId);
    void alertViewClicked(int tag, int buttonIndex);
    void showStationNum(const QString& count);
    void updatePileButtons();
    void carLocationAction();
    void openCarPage(const KVRCarModelPtr& car);
    void openReservationList();
    // The navigation hand-over to the station.
    void startNavigation();

    KVRStationModelPtr m_stationModel;
    QString m_cardType;
    std::optional<UserLocation> m_userLoc;
    QList<KVRCarModelPtr> m_carList;
    QList<KVRStakeModelPtr> m_stakeList;
    QString m_pileId;
    // Member-started 40011 and 50005 requests in flight: pile taps and the
    // pile buttons wait for their answers.
    bool m_loadingStakes = false;
    bool m_reserving = false;

    ImageView* m_header = nullptr;
    QWidget* m_stationNumView = nullptr;
    QLabel* m_numPrefix = nullptr;
    QLabel* m_numCount = nullptr;
    QLabel* m_numSuffix = nullptr;
    Button* m_priceBut = nullptr;
    Button* m_selecBut = nullptr;
    Button* m_locationBut = nullptr;
    QLabel* m_addressLab = nullptr;
    ImageView* m_locArrow = nullptr;
    QWidget* m_carHeader = nullptr;
    QLabel* m_carNumLab = nullptr;
    QLabel* m_noCarLab = nullptr;
    TableView* m_commentView = nullptr;
    QPointer<ScrollView> m_stakeView;
    bool m_stakeViewClosing = false;
};

} // namespace kvr
