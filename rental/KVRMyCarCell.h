#pragma once
#include "platform/TableView.h"
#include "rental/KVRMyCarModel.h"

#include <QAbstractButton>

class QLabel;

namespace kvr {

class Button;
class ImageView;

// A door button: filled green with a white title and icon while it can be
// used, white with a grey border, title and icon while it cannot.
class KVRDoorButton : public QAbstractButton {
    Q_OBJECT
public:
    KVRDoorButton(const QString& title, const QString& iconName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_iconName;
};

// One current rental: battery, plate, range and start, "我要还车" and the two
// door buttons. The row only shows and reports taps; the screen sends.
class KVRMyCarCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 145;
    explicit KVRMyCarCell(QWidget* parent = nullptr);

    // Fills every field. The close button is offered unless the doors were
    // last closed; `busy` (a command of this rental in flight) and a rental
    // without a number offer no button.
    void setMyCarModel(const KVRMyCarModelPtr& record, bool busy);
    const KVRMyCarModelPtr& myCarModel() const { return m_record; }
    void prepareForReuse() override;

    KVRDoorButton* closeButton() const { return m_close; }
    KVRDoorButton* openButton() const { return m_open; }
    Button* repayButton() const { return m_repay; }

    // The plate without its note: cut before the first "(" and the first "（".
    static QString plateText(const QString& numberPlate);
    // The range cut (never rounded) before its first ".".
    static QString rangeText(const QString& currentMileage);

Q_SIGNALS:
    void doorTapped(const kvr::KVRMyCarModelPtr& record, bool close);
    void repayTapped(const kvr::KVRMyCarModelPtr& record);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layout();

    KVRMyCarModelPtr m_record;
    ImageView* m_picture = nullptr;
    QLabel* m_battery = nullptr;
    QLabel* m_plate = nullptr;
    QLabel* m_range = nullptr;
    QLabel* m_start = nullptr;
    Button* m_repay = nullptr;
    KVRDoorButton* m_close = nullptr;
    KVRDoorButton* m_open = nullptr;
};

} // namespace kvr
