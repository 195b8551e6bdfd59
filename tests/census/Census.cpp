/*
 * Grabs the window as one image and compares what its widgets should show with the room they have
 * and the pixels that came out. check() takes the grab first and then runs three passes, each
 * adding to one list of findings. The text pass measures the live widgets, and the line pass also
 * reads the grab, so the window must not change between them. Picture names arrive another way:
 * the constructor hooks into picture lookups, and the picture pass judges and drops the names
 * collected since the last check.
 */
#include "Census.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>

#include "Ui.h"
#include "platform/AttributedLabel.h"
#include "platform/Images.h"
#include "platform/TableView.h"
#include "platform/Widgets.h"

namespace kvr::test {

namespace {

const QString kEllipsis = QStringLiteral("…");

// Gives the widget's object name, or its class if it has none, after the nearest named parent
// below the window: an unnamed QLabel in a widget called topBut becomes topBut/QLabel.
QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    // The row or block it sits in tells which of several alike it is.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p != w->window()) {
            name = p->objectName() + QLatin1Char('/') + name;
            break;
        }
    return name;
}

// The part of w the member sees, in window coordinates: nothing when it is
// hidden, scrolled away or off the window.
QRect shownRect(const QWidget* w) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return {};
    // visibleRegion() is in the widget's own coordinates, so its corner is mapped before the clip
    // to the window. The bounding rectangle takes in any holes in that region.
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return {};
    const QRect inWindow(w->mapTo(w->window(), visible.topLeft()), visible.size());
    return inWindow.intersected(w->window()->rect());
}

// A label that shows its whole text or whose text was cut with "…": the text
// drawn must fit the rectangle in width and, for one line, in height.
QString misfit(const QString& text, const QFont& font, const QRect& box, bool wraps) {
    const QFontMetricsF fm(font);
    if (wraps) {
        // Laid out at the box's width in a practically endless height, with breaks allowed inside
        // words, so only the height is compared.
        const QRectF need =
            fm.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        if (need.height() > box.height() + 1)
            return QStringLiteral("needs %1 pt of height, has %2").arg(qCeil(need.height())).arg(box.height());
        return {};
    }
    const qreal width = fm.horizontalAdvance(oneLineText(text));
    if (width > box.width() + 0.5)
        return QStringLiteral("needs %1 pt of width, has %2").arg(qCeil(width)).arg(box.width());
    // The ink, not the font's line: a large figure may fill its box exactly.
    const qreal ink = fm.tightBoundingRect(oneLineText(text)).height();
    if (ink > box.height() + 1)
        return QStringLiteral("needs %1 pt of height, has %2").arg(qCeil(ink)).arg(box.height());
    return {};
}

// Adds up the differences of the three channels and ignores alpha. With 40, a shift of 13 in each
// channel (39) is still the same colour and one of 14 (42) is not.
bool similar(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

QString CensusFinding::toString() const {
    return QStringLiteral("%1 › %2 «%3»: %4").arg(screen, widget, text, problem);
}

Census::Census() {
    Images::setLookupWatcher([this](const QString& name) {
        if (!m_asked.contains(name))
            m_asked << name;
    });
}

// The watcher holds this object's address and must not outlive it.
Census::~Census() {
    Images::setLookupWatcher({});
}

bool Census::isAmountOrCount(const QString& text) {
    // Up to 12 leading characters may be anything but digits and Latin letters, so 余额：120.50元
    // matches, while 2024-05-01 fails at its first hyphen.
    static const QRegularExpression re(QStringLiteral(
        R"(^[^0-9A-Za-z]{0,12}[-+]?\d[\d,.]*\s*(元|%|个|条|次|分钟|小时|天|公里|km|千米|米|m|分|辆|桩)?[)）]?$)"));
    return re.match(text.trimmed()).hasMatch();
}

QList<CensusFinding> Census::check(const QString& screen) {
    QList<CensusFinding> out;
    m_grab = window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    checkTexts(screen, out);
    checkPictures(screen, out);
    checkLines(screen, out);
    return out;
}

void Census::checkTexts(const QString& screen, QList<CensusFinding>& out) const {
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        if (shownRect(w).isEmpty())
            continue;
        QString text, problem;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            // Rich text is passed over because text() would give its markup, and the tags would be
            // measured too.
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            QRect box = label->contentsRect();
            // QLabel's default indent is -1, which counts as none here. Otherwise it comes off the
            // left only: a 100 wide box with margin 2 and indent 10 leaves 86.
            const int indent = label->indent() > 0 ? label->indent() : 0;
            box.adjust(label->margin() + indent, label->margin(), -label->margin(), -label->margin());
            problem = misfit(text, label->font(), box, label->wordWrap());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            if (text.isEmpty())
                continue;
            problem = misfit(text, button->font(), button->rect(), false);
        } else if (auto* attributed = qobject_cast<AttributedLabel*>(w)) {
            text = attributed->text();
            if (text.isEmpty())
                continue;
            const int need = attributed->sizeHint().width();
            if (need > attributed->width())
                problem = QStringLiteral("needs %1 pt of width, has %2").arg(need).arg(attributed->width());
        } else {
            continue;
        }
        if (problem.isEmpty())
            continue;
        // A cut text is allowed only where it says so, and never for money or counts.
        if (text.endsWith(kEllipsis) && !isAmountOrCount(text))
            continue;
        out << CensusFinding{screen, nameOf(w), text,
                             isAmountOrCount(text) ? QStringLiteral("amount or count cut: ") + problem
                                                   : QStringLiteral("text cut without “…”: ") + problem};
    }
}

void Census::checkPictures(const QString& screen, QList<CensusFinding>& out) {
    for (const QString& name : std::as_const(m_asked))
        if (!Images::exists(name))
            out << CensusFinding{screen, QStringLiteral("Images::named"), name,
                                 QStringLiteral("no picture of that name")};
    m_asked.clear();
}

void Census::checkLines(const QString& screen, QList<CensusFinding>& out) const {
    auto coveredAt = [&](const QPoint& p) {
        QWidget* on = window()->childAt(p);
        return on ? nameOf(on) : QStringLiteral("?");
    };
    // An overlay of the window (an alert, a sheet, a toast) covers the screen
    // as a whole, lines and all: only what lies inside the line's own layer counts.
    auto layerOf = [](const QWidget* w) {
        while (w->parentWidget() && w->parentWidget() != w->window())
            w = w->parentWidget();
        return w;
    };
    auto overlaid = [&](const QWidget* line, const QPoint& p) {
        QWidget* on = window()->childAt(p);
        return on && layerOf(on) != layerOf(line);
    };
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        const QRect shown = shownRect(w);
        if (shown.isEmpty())
            continue;
        // A line widget: one point thin, filled, nothing inside.
        const bool thin = (w->height() <= 1 && w->width() >= 8) || (w->width() <= 1 && w->height() >= 8);
        if (thin && w->autoFillBackground() && w->children().isEmpty()) {
            const QRgb colour = w->palette().color(w->backgroundRole()).rgb();
            int covered = 0, total = 0;
            QPoint first;
            for (int y = shown.top(); y <= shown.bottom(); ++y)
                for (int x = shown.left(); x <= shown.right(); ++x) {
                    if (overlaid(w, QPoint(x, y)))
                        continue;
                    ++total;
                    // The colour test comes first in the condition, so covered grows only on a
                    // mismatch and first keeps the first such point.
                    if (!similar(m_grab.pixel(x, y), colour) && covered++ == 0)
                        first = QPoint(x, y);
                }
            // More than a twentieth must differ: of 343 points 17 are let pass and 18 are
            // reported. Below 20 points the division gives 0, so one is enough.
            if (total > 0 && covered > total / 20)
                out << CensusFinding{screen, coveredAt(first), nameOf(w),
                                     QStringLiteral("covers %1 of %2 points of the line").arg(covered).arg(total)};
            continue;
        }
        // A row's own painted lines at its top and bottom edge.
        auto* row = qobject_cast<TableViewCell*>(w);
        if (!row || row->height() < 12)
            continue;
        QImage own(row->size(), QImage::Format_RGB32);
        own.fill(Qt::white);
        // Without DrawChildren only the row's own painting lands in the image, which gives the
        // line as it looks with nothing over it.
        row->render(&own, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QPoint origin = row->mapTo(window(), QPoint());
        for (int y : {0, 1, row->height() - 2, row->height() - 1}) {
            // Looks 5 points further in for the row's background: a row 44 high compares 0 with 5,
            // 1 with 6, 42 with 37 and 43 with 38. The minimum height of 12 keeps these samples
            // inside the row.
            const int inward = y < 2 ? y + 5 : y - 5;
            int covered = 0, total = 0;
            QPoint first;
            for (int x = 0; x < row->width(); ++x) {
                // The limit is 12 here, not 40, so a pale line still differs from its background:
                // 245 against 255 in each channel makes 30.
                const QRgb line = own.pixel(x, y);
                if (similar(line, own.pixel(x, inward), 12))
                    continue; // background there, no line
                const QPoint at = origin + QPoint(x, y);
                // Points scrolled out of sight or under an overlay count neither as line nor as
                // covered.
                if (!shown.contains(at) || overlaid(row, at))
                    continue;
                ++total;
                if (!similar(m_grab.pixel(at), line) && covered++ == 0)
                    first = at;
            }
            if (total >= 8 && covered > total / 20)
                out << CensusFinding{
                    screen, coveredAt(first), nameOf(row) + QStringLiteral(" line"),
                    QStringLiteral("covers %1 of %2 points of the row's line").arg(covered).arg(total)};
        }
    }
}

} // namespace kvr::test
