#pragma once
#include "platform/TableView.h"
#include "rental/KVRAppointmentModel.h"

#include <QPointer>

class QLabel;

namespace kvr {

class Button;
class KVRAppointmentViewController;

// The look of a reservation's buttons, in the list's rows and on the route
// map's card: rounded, coloured, titled in the system font.
Button* makeReservationButton(QWidget* parent, const QString& name, const QString& title, const QColor& background,
                              const QColor& titleColor, qreal fontSize);

// What the reserved-car and reserved-pile rows share: the picture with its
// figure, three lines of text (the last the time left), the cancel button at
// the top right and the two wide buttons below. A row only shows its record:
// the list's timer counts and the list sends the commands, so a row that is
// reused or rebuilt loses nothing.
class KVRAppointmentRow : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 135;

    // Fills every field from the record; null empties the row.
    void setModel(const KVRAppointmentModelPtr& model);
    const KVRAppointmentModelPtr& model() const { return m_model; }
    void setIndexPath(IndexPath index) { m_indexPath = index; }
    IndexPath indexPath() const { return m_indexPath; }
    void setAppointmentCtrl(KVRAppointmentViewController* ctrl);
    // Shows the record's count and the buttons' state again.
    void showRemaining();

    virtual void zucheAction() = 0;
    // The list cancels a car's or a pile's reservation by its type.
    void cancelAction();
    virtual void navAction() = 0;

    Button* zucheBut() const { return m_zucheBut; }
    Button* cancelBut() const { return m_cancelBut; }
    Button* navBut() const { return m_navBut; }
    void prepareForReuse() override;

protected:
    // The label names are the object names tests and styles find them by.
    struct Look {
        QString reuseIdentifier, picture, figureName, titleName, detailName, zucheTitle;
    };
    KVRAppointmentRow(const Look& look, QWidget* parent);
    // The record's own texts: figure on the picture, title and detail lines.
    virtual void fill(const KVRAppointmentModel& model) = 0;
    void resizeEvent(QResizeEvent* e) override;

    KVRAppointmentModelPtr m_model;
    IndexPath m_indexPath;
    QPointer<KVRAppointmentViewController> m_appointmentCtrl;
    QLabel* m_figureLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;

private:
    void layout();
    QRect detailFrame() const;

    QLabel* m_remainingLabel = nullptr;
    Button* m_cancelBut = nullptr;
    Button* m_zucheBut = nullptr;
    Button* m_navBut = nullptr;
    QWidget* m_bottomLine = nullptr;
};

} // namespace kvr
