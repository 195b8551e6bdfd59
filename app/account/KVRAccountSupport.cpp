/*
 * Supplies shared parts for account forms: the mobile number check, the toasts for command
 * answers, the wait between two SMS codes and the white panel of input rows. Rows go into a
 * KVRFieldPanel first, then the code button, which together with its label can be handed to an
 * SmsCodeCountdown. Adding rows only creates the widgets; resizeEvent places them.
 */
#include "app/account/KVRAccountSupport.h"

#include "platform/Clock.h"
#include "platform/Widgets.h"

#include <QLabel>
#include <QRegularExpression>

namespace kvr {

// Tries four patterns in turn, each covering eleven digits, compiled once on the first call. A
// number starting 139 fits the first, one starting 183 only the second, and one starting 154 none,
// so it is refused. \d takes ASCII digits only, so full-width digits are refused too.
bool isMobileNumber(const QString& text) {
    // anchoredPattern() wraps in \A(?:...)\z: "$" alone would accept a final line break.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const char* p :
             {R"(1(3[0-9]|5[0-35-9]|7[06-8]|8[025-9])\d{8})", R"(1(34[0-8]|(3[5-9]|5[017-9]|78|8[23478])\d)\d{7})",
              R"(1(3[0-2]|5[256]|76|8[56])\d{8})", R"(1((33|53|7[07]|8[019])[0-9]|349)\d{7})"})
            out << QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(p)));
        return out;
    }();
    for (const QRegularExpression& re : patterns)
        if (re.match(text).hasMatch())
            return true;
    return false;
}

void toastAnswerMessage(bool ok, const Answer& answer) {
    const QVariant msg = answer.value(QStringLiteral("msg"));
    if (ok) {
        if (!msg.toString().isEmpty())
            DataService::alertMessage(msg);
        return;
    }
    DataService::alertMessage(msg);
}

Completion toastOutcome(const QString& doneText) {
    // Captures the text by value and no widget, so it can run after the form is gone; a success
    // message from the server is not shown here.
    return [doneText](bool ok, const Answer& answer) {
        if (!ok)
            DataService::alertMessage(answer.value(QStringLiteral("msg")));
        else if (!doneText.isEmpty())
            DataService::alertMessage(doneText);
    };
}

SmsCodeCountdown::SmsCodeCountdown(int* counter, Button* codeBut, QLabel* codeLabel, QObject* parent)
    : QObject(parent), m_counter(counter), m_codeBut(codeBut), m_codeLabel(codeLabel), m_timer(new Timer(this)) {
    connect(m_timer, &Timer::timeout, this, &SmsCodeCountdown::timerFireMethod);
}

// The body runs before QObject deletes the children, so m_timer is still valid here.
SmsCodeCountdown::~SmsCodeCountdown() {
    // A screen that goes without disappearing must not hand its count to the next one.
    if (m_timer->isActive())
        *m_counter = Steps;
}

// Does not set the counter, which must already stand at Steps; the label changes with the first
// tick, a second later.
void SmsCodeCountdown::start() {
    m_timer->start(1000, true);
    if (m_codeBut)
        m_codeBut->setEnabled(false);
}

bool SmsCodeCountdown::isRunning() const {
    return m_timer->isActive();
}

void SmsCodeCountdown::timerFireMethod() {
    // From 60, the first tick shows 59 and the sixtieth shows 0; the tick after that comes in
    // here, refills the counter and frees the button.
    if (*m_counter <= 0) {
        m_timer->stop();
        *m_counter = Steps;
        showReady();
        return;
    }
    --*m_counter;
    if (m_codeLabel)
        m_codeLabel->setText(QStringLiteral("%1秒后重新获取").arg(*m_counter));
    if (m_codeBut) {
        m_codeBut->setBackgroundColor(Colors::separator());
        m_codeBut->setEnabled(false);
    }
}

void SmsCodeCountdown::reset() {
    m_timer->stop();
    *m_counter = Steps;
    showReady();
}

void SmsCodeCountdown::showReady() {
    if (m_codeLabel)
        m_codeLabel->setText(QStringLiteral("点击获取验证码"));
    if (m_codeBut) {
        m_codeBut->setBackgroundColor(Qt::white);
        m_codeBut->setEnabled(true);
    }
}

KVRFieldPanel::KVRFieldPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundColor(this, Qt::white);
}

TextField* KVRFieldPanel::addRow(const QString& iconName, const QString& fieldName, const QString& placeholder) {
    auto* icon = new ImageView(this);
    icon->setObjectName(iconName);
    icon->setImageName(iconName);
    auto* field = new TextField(this);
    field->setObjectName(fieldName);
    field->setPlaceholder(placeholder);
    field->setFont(systemFont(16));
    setTextColor(field, Colors::secondaryText());
    field->setClearButtonMode(ClearButtonMode::WhileEditing);
    // Kept so that resizeEvent can place the row; a row added after the panel got its size waits
    // for the next resize.
    m_rows.append({icon, field});
    // One line above every row, one below the last.
    while (m_lines.size() < m_rows.size() + 1)
        m_lines.append(makeView(this, QRect(), Colors::separator()));
    return field;
}

Button* KVRFieldPanel::addCodeButton(qreal labelFontSize, QLabel** codeLabel) {
    // The button belongs to the row added last, so addRow must come first; rows added later do not
    // move it.
    m_codeRow = int(m_rows.size()) - 1;
    m_codeBut = new Button(this);
    m_codeBut->setObjectName(QStringLiteral("codeBut"));
    m_codeBut->setBackgroundColor(Qt::white);
    auto* label = makeLabel(m_codeBut, QRect(0, 0, 130, RowHeight), QStringLiteral("点击获取验证码"), labelFontSize,
                            Colors::green(), Qt::AlignCenter);
    label->setObjectName(QStringLiteral("codeLabel"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_codeLine = makeView(m_codeBut, QRect(0, 0, 1, RowHeight), Colors::separator());
    if (codeLabel)
        *codeLabel = label;
    return m_codeBut;
}

void KVRFieldPanel::resizeEvent(QResizeEvent*) {
    const int w = width();
    constexpr int iconX = 18, iconSize = 22, iconRight = iconX + iconSize, fieldX = iconRight + 9;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int top = i * RowHeight;
        m_rows[i].icon->setGeometry(iconX, top + 11, iconSize, iconSize); // 11.5 on the phone
        // For a width of 375 the code row's field is 191 wide and ends at 240, five before the
        // button at 245; the other fields are 317 wide and end at 366.
        const int fieldW = (i == m_codeRow) ? w - 130 - 5 - fieldX : w - iconRight - 18;
        m_rows[i].field->setGeometry(fieldX, top, fieldW, RowHeight);
    }
    // Half-point lines drawn one pixel high, the inner ones starting under the
    // icons; they lie on the rows' edges, so they go over the fields and the
    // code button or those would hide them.
    const int last = int(m_lines.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const bool edge = i == 0 || i == last;
        // Two rows put the lines at 0, 44 and 89, the last one just inside a panel 90 high.
        const int y = i == 0 ? 0 : i * RowHeight - 1;
        m_lines[i]->setGeometry(edge ? 0 : iconX, y, edge ? w : w - iconX, 1);
        m_lines[i]->raise();
    }
    if (m_codeBut) {
        // One pixel short of the row at top and bottom, which keeps it clear of the lines.
        m_codeBut->setGeometry(w - 130, m_codeRow * RowHeight + 1, 130, RowHeight - 2);
        m_codeLine->setGeometry(0, 0, 1, m_codeBut->height());
        if (auto* l = m_codeBut->findChild<QLabel*>(QStringLiteral("codeLabel")))
            l->setGeometry(0, 0, 130, m_codeBut->height());
    }
}

Button* makeActionButton(QWidget* parent, const QString& objectName, const QString& title, const QColor& background) {
    auto* b = new Button(parent);
    b->setObjectName(objectName);
    b->setBackgroundColor(background);
    b->setTitle(title);
    b->setTitleFont(systemFont(16));
    b->setCornerRadius(3);
    return b;
}

} // namespace kvr
