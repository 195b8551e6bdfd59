/*
 * Loads the service points, works out how far each is from the member and lists them, with a tap
 * on a row calling that point. Appearing triggers the load, listAnswered stores the points and
 * their distances and builds the table on first use, and cellForRow combines the two lists by row.
 * The two lists must therefore stay equal in length and order.
 */
#include "member/KVROneKeyPhoneViewController.h"

#include "app/core/DataService.h"
#include "member/MemberCommands.h"
#include "member/KVROneKeyPhoneTableViewCell.h"
#include "platform/Geo.h"
#include "platform/TelephoneLink.h"
#include "platform/Widgets.h"

namespace kvr {

KVROneKeyPhoneViewController::KVROneKeyPhoneViewController(QWidget* parent) : KVRBaseViewController(parent) {
    setObjectName(QStringLiteral("KVROneKeyPhoneViewController"));
}

void KVROneKeyPhoneViewController::viewDidLoad() {
    KVRBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("服务电话"));
    // Taken once: if there is no fix at this moment, the rows show no distance, even if one is
    // found before the list arrives.
    m_bmkUserLocation = AppDelegate::shared()->bmkUserLocation;
}

// The list loads on the first appearance; a failed load is tried again on the
// next one, until a list arrives.
void KVROneKeyPhoneViewController::viewWillAppear(bool animated) {
    KVRBaseViewController::viewWillAppear(animated);
    // m_loading prevents a second request when the member leaves and returns while the first is
    // still running.
    if (!m_loaded && !m_loading)
        _loadList();
}

void KVROneKeyPhoneViewController::layoutSubviews() {
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

void KVROneKeyPhoneViewController::_loadList() {
    m_loading = true;
    DataService::requestList<KVROneKeyPhoneModel>(
        MemberCommands::servicePhones(), this,
        [](KVROneKeyPhoneViewController* self, bool ok, const Answer&, std::vector<KVROneKeyPhoneModel> records) {
            // Cleared on failure too. m_loaded then remains false, which is what lets the next
            // appearance try again.
            self->m_loading = false;
            if (ok)
                self->listAnswered(sharedRecords(std::move(records)));
        },
        [](bool ok, const Answer& answer) {
            if (!ok)
                DataService::alertMessage(answer.value(QStringLiteral("msg")));
        });
}

void KVROneKeyPhoneViewController::listAnswered(QList<KVROneKeyPhoneModelPtr> records) {
    m_loaded = true;
    m_onePhoneList = std::move(records);
    // One entry is appended per point, including an empty one where nothing can be measured.
    // Skipping a point here would shift the distances of all rows after it.
    m_distanceList.clear();
    for (const KVROneKeyPhoneModelPtr& point : std::as_const(m_onePhoneList)) {
        // Without a fix there is nothing to measure from (never from 0,0).
        const std::optional<GeoCoord> at = parseGeoCoord(point->lat(), point->lng());
        // The point's position is converted before measuring, because both ends must be in the
        // same coordinate system for the metres to be right.
        m_distanceList.append(m_bmkUserLocation && at
                                  ? std::optional<double>(metresBetween(m_bmkUserLocation->coord, commonToMap(*at)))
                                  : std::nullopt);
    }
    // Until the first list arrives there is no table, which is why layoutSubviews checks for null
    // and is called again here.
    if (!m_tableView) {
        m_tableView = new TableView(this);
        m_tableView->setObjectName(QStringLiteral("tableView"));
        m_tableView->setRowHeight(KVROneKeyPhoneTableViewCell::Height);
        m_tableView->setDataSource(this);
        connect(m_tableView, &TableView::didSelectRow, this, [this](IndexPath index) {
            m_tableView->deselectRow(index);
            // value() gives a null pointer for a row outside the list, and the tap is then
            // ignored.
            if (const KVROneKeyPhoneModelPtr point = m_onePhoneList.value(index.row))
                TelephoneLink::call(point->phone());
        });
        layoutSubviews();
        m_tableView->show();
    }
    m_tableView->reloadData();
}

TableViewCell* KVROneKeyPhoneViewController::cellForRow(TableView* table, IndexPath index) {
    auto* cell =
        static_cast<KVROneKeyPhoneTableViewCell*>(table->dequeueReusableCell(QStringLiteral("oneKeyPhoneCell")));
    if (!cell)
        cell = new KVROneKeyPhoneTableViewCell;
    cell->setPhoneModel(m_onePhoneList.value(index.row));
    // Rows count from 0 and the shown numbers from 1: row 0 passes "1", which the cell shows as
    // "1.".
    cell->setIndex(QString::number(index.row + 1));
    cell->setDistance(m_distanceList.value(index.row));
    return cell;
}

} // namespace kvr
