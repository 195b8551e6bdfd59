#pragma once
#include "platform/TableView.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

// What the car row and the station row share: the picture with the charge
// or idle label on it, a title and a detail line beside it, the address line
// with its distance, and the separator at the bottom.
class FleetRow : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int Height = 80;

    // "%@m" up to 1000 m (the text as received), else "%.1fkm"; nothing for
    // an empty or non-numeric distance.
    static QString distanceText(const QString& distance);
    // A decimal number, optionally signed, with blanks around it: what the
    // rows treat as a value; "", "x", "1e3" or "inf" are none.
    static bool isNumber(const QString& text);
    // Empties the distance a fill showed, for a host whose request had no
    // position to measure from (the server's figure is then from 0,0).
    void hideDistance();

protected:
    FleetRow(const QString& reuseIdentifier, const QString& pictureName, int titleWidth, QWidget* parent);

    // Every text the shared part shows; a null record shows nothing.
    void fillShared(const QString& title, const QString& detail, const QString& address, const QString& distance);

    // Places what hangs off the row's right edge; subclasses add theirs.
    virtual void layoutRightEdge();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    QLabel* m_socLable = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_distanceLabel = nullptr;

private:
    void placeFigures();
};

} // namespace kvr
