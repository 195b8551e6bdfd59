#pragma once
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "map/KVRCarModel.h"
#include "map/KVRStationModel.h"
#include "platform/TableView.h"

#include <QList>
#include <optional>

namespace kvr {

class TextField;

// Cars by plate and charging stations by name, from one field: the results
// in one table, cars first. A row opens the car page or the station page.
class KVRSearchViewController : public KVRMyBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRSearchViewController(QWidget* parent = nullptr);

    // Set by the pushing screen before the push; without a fix the station
    // search cannot run and car rows show no distance.
    void setUserLoc(const std::optional<UserLocation>& loc) { m_userLoc = loc; }
    const std::optional<UserLocation>& userLoc() const { return m_userLoc; }
    void setCardType(const QString& cardType) { m_cardType = cardType; }
    QString cardType() const { return m_cardType; }

    const QList<KVRCarModelPtr>& carList() const { return m_carList; }
    const QList<KVRStationModelPtr>& stationList() const { return m_stationList; }
    TableView* carListView() const { return m_carListView; }

    // Sends both searches with the field's text, as the keyboard's search key does.
    void search();
    // A car answer's records become the car section (what a car search's
    // success does after reading its answer).
    void showCars(const QList<KVRCarModelPtr>& cars);

    // The texts of the two section headers, by what the sections hold.
    QString headerText(int section) const;

    // TableViewDataSource
    int numberOfSections(TableView*) override { return 2; }
    int numberOfRows(TableView* table, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;
    int heightForHeader(TableView*, int) override;
    QWidget* viewForHeader(TableView* table, int section) override;

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void _loadCarListData();
    void _loadStationListData();
    void didSelectRow(IndexPath index);

    std::optional<UserLocation> m_userLoc;
    QString m_cardType;
    QList<KVRCarModelPtr> m_carList;
    QList<KVRStationModelPtr> m_stationList;
    // Each list's latest search: only its answer counts.

    TextField* m_searchBar = nullptr;
    TableView* m_carListView = nullptr;
};

} // namespace kvr
