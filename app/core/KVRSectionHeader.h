#pragma once
#include <QLabel>
#include <QWidget>

namespace kvr {

// The header of a list section that names its rows or says it has none: a
// grey band with a white title strip between thin lines. An empty section's
// text is small, grey and centred. Laid out at whatever width the table gives.
class KVRSectionHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 44;

    KVRSectionHeader(const QString& text, bool empty, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* m_band = nullptr;
    QWidget* m_topLine = nullptr;
    QLabel* m_label = nullptr;
    QWidget* m_bottomLine = nullptr;
};

} // namespace kvr
