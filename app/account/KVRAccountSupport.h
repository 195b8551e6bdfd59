#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/core/DataService.h"

class QLabel;

namespace kvr {

class Button;
class TextField;
class Timer;

// Whether the whole text is a mobile number of the carriers the service
// accepts. Nothing around the eleven digits is allowed, not even a line break.
bool isMobileNumber(const QString& text);

// Shows the message of a command's answer: always for a failure (a missing
// message reads "网络错误"), for a success only when the server sent one.
void toastAnswerMessage(bool ok, const Answer& answer);
// What a form's command shows whether or not its screen is still there: a
// failure's message (a missing one reads "网络错误"), else doneText if any.
Completion toastOutcome(const QString& doneText = {});

// The wait before another SMS code may be asked for: one step a second,
// 60 steps. The counter belongs to the screen class (one per class), so the
// screen hands in its own; the code button shows the steps.
class SmsCodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int Steps = 60;

    SmsCodeCountdown(int* counter, Button* codeBut, QLabel* codeLabel, QObject* parent);
    ~SmsCodeCountdown() override;

    void start();
    // One step; the timer's action.
    void timerFireMethod();
    // Leaving the screen ends the wait at once.
    void reset();
    bool isRunning() const;

private:
    void showReady();
    int* m_counter;
    QPointer<Button> m_codeBut;
    QPointer<QLabel> m_codeLabel;
    Timer* m_timer;
};

// A white panel of 45-point rows, each an icon and a text field, with grey
// lines between them; a row may end in the SMS-code button. Every account
// form builds its rows here, the login screen's too.
class KVRFieldPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 45;

    explicit KVRFieldPanel(QWidget* parent);
    TextField* addRow(const QString& iconName, const QString& fieldName, const QString& placeholder);
    // The 130-point code button at the right end of the last row, with its label.
    Button* addCodeButton(qreal labelFontSize, QLabel** codeLabel);
    int panelHeight() const { return int(m_rows.size()) * RowHeight; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    struct Row {
        QWidget* icon;
        TextField* field;
    };
    QList<Row> m_rows;
    QList<QWidget*> m_lines;
    Button* m_codeBut = nullptr;
    QWidget* m_codeLine = nullptr;
    int m_codeRow = -1;
};

// The full-width green action button under a panel.
Button* makeActionButton(QWidget* parent, const QString& objectName, const QString& title, const QColor& background);

} // namespace kvr
