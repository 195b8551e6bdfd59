/*
 * Turns a car record into one list row: it takes a row from the table's pool or makes one, writes
 * texts, stars and colours from the record, then shows or hides the state text by card type. The
 * static helpers derive the charge colour, plate text and star share from raw strings, so they
 * also work without a row. Emptying a row runs through the same setters as filling it, with a null
 * record and an empty card type.
 */
#include "map/KVRListTableViewCell.h"

#include "app/core/DataService.h"
#include "app/core/Numbers.h"

#include <algorithm>

namespace kvr {

KVRListTableViewCell::KVRListTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : FleetRow(reuseIdentifier, QStringLiteral("list_car"), 150, parent) {
    m_stateLabel = makeLabel(this, QRect(0, 30, 50, 24), {}, 13, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_stateLabel->hide();
    m_starView = new StarRatingView(this);
    m_starView->setObjectName(QStringLiteral("starView"));
    m_starView->resize(80, 20);
    // Places the two views made above. A virtual call from the base constructor would not reach
    // this override, so it has to be made here.
    layoutRightEdge();
}

KVRListTableViewCell* KVRListTableViewCell::hostRow(TableView* table, const KVRCarModelPtr& car,
                                                    const QString& cardType) {
    const QString identifier = QStringLiteral("carCell");
    auto* cell = static_cast<KVRListTableViewCell*>(table->dequeueReusableCell(identifier));
    if (!cell) {
        cell = new KVRListTableViewCell(identifier);
        cell->setSelectionStyle(SelectionStyle::None);
    }
    cell->setModel(car);
    cell->setCardType(cardType);
    setTextColor(cell->socLable(), batteryColor(car ? car->electricity() : QString()));
    return cell;
}

void KVRListTableViewCell::setModel(const KVRCarModelPtr& model) {
    m_model = model;
    // One shared blank record is read when the model is null, so the field reads below need no
    // checks of their own.
    static const KVRCarModel empty;
    const KVRCarModel& car = model ? *model : empty;
    const QString electricity = car.electricity();
    // An empty charge reads "0%" as on the car's map mark, never a lone "%".
    m_socLable->setText(!model ? QString()
                               : (electricity.isEmpty() ? QStringLiteral("0") : electricity) + QLatin1Char('%'));
    setTextColor(m_socLable, batteryColor(electricity));
    fillShared(plateText(car.numberPlate()),
               model ? QStringLiteral("可续航 %1km").arg(figureOrDashes(car.mileage())) : QString(), car.address(),
               car.distance());
    m_starView->setFraction(starFraction(car.reViewValue()));
    const KVRCarState* state = model ? KVRCarState::find(car.state()) : nullptr;
    m_stateLabel->setText(state ? state->text : QString());
    setTextColor(m_stateLabel, state ? state->color : QColor(Qt::black));
}

void KVRListTableViewCell::setCardType(const QString& cardType) {
    m_cardType = cardType;
    m_stateLabel->setVisible(cardType == QLatin1String("1"));
}

QColor KVRListTableViewCell::batteryColor(const QString& electricity) {
    // The number check comes first, so text such as "--" is grey whatever integerValue() makes of
    // it. "20" is green, "19" grey.
    const bool charged = isNumber(electricity) && DataService::integerValue(electricity) >= 20;
    return charged ? Colors::green() : Colors::separator();
}

QString KVRListTableViewCell::plateText(const QString& numberPlate) {
    const QString plate = numberPlate.section(QLatin1Char('('), 0, 0);
    return plate.section(QChar(0xFF08), 0, 0);
}

qreal KVRListTableViewCell::starFraction(const QString& reViewValue) {
    if (!isNumber(reViewValue))
        return 0;
    // "4" gives 4 / 5 = 0.8; "7" gives 1.4 and is cut to 1, and a negative value is cut to 0.
    return std::clamp(reViewValue.trimmed().toDouble() / StarRatingView::StarCount, 0.0, 1.0);
}

void KVRListTableViewCell::prepareForReuse() {
    FleetRow::prepareForReuse();
    // Also lets go of the shared record, so a row waiting in the pool does not keep it alive.
    setModel(nullptr);
    setCardType(QString());
}

void KVRListTableViewCell::layoutRightEdge() {
    FleetRow::layoutRightEdge();
    // Both views end 10 short of the right edge: the label is 50 wide and starts at 60, the stars
    // are 80 wide and start at 90.
    m_stateLabel->move(width() - 60, 30);
    m_starView->move(width() - 90, 10);
}

} // namespace kvr
