#pragma once
#include "member/KVROneKeyPhoneModel.h"
#include "platform/TableView.h"

#include <optional>

class QLabel;

namespace kvr {

class ImageView;

// A service point's row (80 pt): its number in the list, the area's name,
// the address, the distance from the member and the phone picture.
class KVROneKeyPhoneTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 80;

    explicit KVROneKeyPhoneTableViewCell(QWidget* parent = nullptr);

    void setPhoneModel(const KVROneKeyPhoneModelPtr& model);
    const KVROneKeyPhoneModelPtr& phoneModel() const { return m_phoneModel; }
    void setIndex(const QString& index);
    // Metres; none hides the distance with its icon.
    void setDistance(std::optional<double> metres);
    std::optional<double> distance() const { return m_distance; }

    // "%.1f km" above 1000 m, else "%.0f m", with a point whatever the locale.
    static QString distanceText(double metres);

    void prepareForReuse() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    KVROneKeyPhoneModelPtr m_phoneModel;
    std::optional<double> m_distance;
    QLabel* m_titleID_Label = nullptr;
    QLabel* m_title_Label = nullptr;
    QLabel* m_location_Label = nullptr;
    ImageView* m_positionView = nullptr;
    QLabel* m_distance_Label = nullptr;
};

} // namespace kvr
