/*
 * Declares the screen that shows cars and stations on a map and in two tables. It keeps no copy of
 * the loaded lists: the public getters read straight through to the feed, and the private handlers
 * react to its signals. What it does hold is the view tree, the ids of the marks now on the map,
 * the cars of one station and two flags for what is in front. The views are built once in
 * viewDidLoad(), and the slots that use them rely on that.
 */
#pragma once
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "map/FleetFeed.h"
#include "map/KVRCarModel.h"
#include "map/KVRStationModel.h"
#include "platform/MapView.h"
#include "platform/TableView.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;

namespace kvr {

class Button;
class ImageView;
class MenuBar;
class PagingScrollView;
class RefreshFooter;
class RefreshHeader;

// The map home, root of the first tab: the cars and stations around the
// member on a map and, flipped over, as two paged lists, as its FleetFeed
// loads them.
class KVRStationDetailsViewController;

// As data source it serves both lists and the "+" menu, so a further table needs its own branch in
// numberOfRows() and cellForRow().
class KVRMainViewController : public KVRBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVRMainViewController(QWidget* parent = nullptr);

    // The screen draws its own bar with title and buttons, so a second one above it would be too
    // much.
    bool prefersNavigationBarHidden() const override { return true; }

    // A reference to the feed's own list, which changes as answers arrive. Keep a record's shared
    // pointer, not the reference, to hold on to a car.
    const QList<KVRCarModelPtr>& carList() const { return m_feed->cars(); }
    const QList<KVRStationModelPtr>& stationList() const { return m_feed->stations(); }
    // The cars of the station whose row was tapped last.
    const QList<KVRCarModelPtr>& carInStationList() const { return m_carInStationList; }
    QString cardType() const { return m_feed->cardType(); }
    // True while the lists are in front, false for the map.
    bool leftButBool() const { return m_leftButBool; }
    // Lags behind the fade: it turns true when the bubble has fully appeared and false when it has
    // fully gone.
    bool dropViewIsShow() const { return m_dropViewIsShow; }

    // The look of a mark bound to a car or a station record.
    MarkLook markLook(const QVariant& record) const;
    static bool isLargeScreen(const QString& deviceName);

    // TableViewDataSource
    int numberOfRows(TableView* table, int section) override;
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

Q_SIGNALS:
    // A page opened for the record tapped.
    void carPageOpened(const kvr::KVRCarModelPtr& car);
    // fromList is true for a tapped row and false for a tapped mark.
    void stationPageOpened(const kvr::KVRStationModelPtr& station, bool fromList);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // One list's controls.
    struct ListControls {
        // "car" or "station"; selects the marks to replace when this list has been answered.
        QString type;
        TableView* table = nullptr;
        RefreshHeader* header = nullptr;
        RefreshFooter* footer = nullptr;
    };

    void initLocation();
    void _initMenuBar();
    void _initListView();
    void _initDropdownView();

    void located(const LocationFix& fix, bool first);
    void endAllRefreshing();
    void listAnswered(FleetFeed::List list, bool changed, bool noMoreData);

    void _loadCarInStationListData(const QString& stationId);

    void carHeaderRefresh();
    void carFooterRefresh();
    void stationHeaderRefresh();
    void stationFooterRefresh();
    void myOrCarAction();
    void moreCarAction();
    void refreshAction();

    // coord is not used; type alone decides what happens.
    void setMapRegionWithCoordinate(const GeoCoord& coord, const QString& type);
    void leftButAction();
    void butSearch();
    void closeDropdown();

    void openCarPage(const KVRCarModelPtr& car);
    void openStationPage(const KVRStationModelPtr& station, bool fromList);
    void openScanner();
    void openSearch();
    void openRecord(const QVariant& record);

    // Created in the constructor as a Qt child of this screen, so it is there before the views and
    // freed along with the screen.
    FleetFeed* m_feed = nullptr;
    // Replaced as a whole by each successful answer, and kept after the station's page has closed.
    QList<KVRCarModelPtr> m_carInStationList;
    // The station page last opened from the station list.
    QPointer<KVRStationDetailsViewController> m_stationDetailsCtrl;
    // Needed to take exactly the car marks off the map again without touching those of the
    // stations.
    QList<MapView::MarkId> m_carAnnotationList;
    QList<MapView::MarkId> m_stationAnnotationList;
    // The pointers inside are null until _initListView() has run.
    ListControls m_carControls, m_stationControls;
    QString m_deviceNO;
    bool m_largeScreen = false;

    bool m_leftButBool = false;
    bool m_dropViewIsShow = false;

    // Null until viewDidLoad(); layoutSubviews() tests this one pointer to learn whether there is
    // anything to lay out.
    QWidget* m_navView = nullptr;
    QLabel* m_titleLabel = nullptr;
    Button* m_leftBut = nullptr;
    Button* m_addBut = nullptr;
    QWidget* m_bgView = nullptr;
    QWidget* m_listView = nullptr;
    QWidget* m_mapContainer = nullptr;
    MapView* m_mapView = nullptr;
    // Ordered from the bottom button upwards: own position, more cars, refresh.
    QList<Button*> m_mapButtons;
    MenuBar* m_menu = nullptr;
    PagingScrollView* m_scrollView = nullptr;
    TableView* m_carListView = nullptr;
    TableView* m_stationListView = nullptr;
    // The bubble of the "+" menu and parent of m_dropdownView, so fading it fades the rows too.
    ImageView* m_bgImg = nullptr;
    TableView* m_dropdownView = nullptr;
};

} // namespace kvr
