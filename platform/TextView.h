#pragma once
#include <QPlainTextEdit>

namespace kvr {

// A multi-line text field beside TextField: white, a thin grey border, rounded
// corners. Pasted text arrives plain, and a press anywhere else in its window
// ends the editing (the keyboard would close).
class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    void setTextColor(const QColor& c);
    void resignFirstResponder() { clearFocus(); }

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kvr
