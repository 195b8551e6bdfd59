#pragma once
#include "app/core/AppDelegate.h"
#include "app/core/DataService.h"
#include "app/core/KVRBaseViewController.h"
#include "member/KVROneKeyPhoneModel.h"
#include "platform/TableView.h"

#include <QList>
#include <optional>

namespace kvr {

// The service phones, root of the second tab: the service points with their
// distance from the member; a tap asks before calling the point.
class KVROneKeyPhoneViewController : public KVRBaseViewController, public TableViewDataSource {
    Q_OBJECT
public:
    explicit KVROneKeyPhoneViewController(QWidget* parent = nullptr);

    const QList<KVROneKeyPhoneModelPtr>& onePhoneList() const { return m_onePhoneList; }
    // Metres per point, in the list's order; none without a fix or a position.
    const QList<std::optional<double>>& distanceList() const { return m_distanceList; }
    // Made with the first list that arrives.
    TableView* tableView() const { return m_tableView; }

    // TableViewDataSource
    int numberOfRows(TableView*, int) override { return int(m_onePhoneList.size()); }
    TableViewCell* cellForRow(TableView* table, IndexPath index) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutSubviews() override;

private:
    void _loadList();
    void listAnswered(QList<KVROneKeyPhoneModelPtr> records);

    // The member's fix when the screen was built: distances are measured once.
    std::optional<UserLocation> m_bmkUserLocation;
    QList<KVROneKeyPhoneModelPtr> m_onePhoneList;
    QList<std::optional<double>> m_distanceList;
    bool m_loaded = false;
    bool m_loading = false;
    TableView* m_tableView = nullptr;
};

} // namespace kvr
