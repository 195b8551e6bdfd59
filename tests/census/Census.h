// What a screen draws, checked: every visible label and button title fits its
// rectangle or ends in "…" (money and counts always fit), every picture name
// asked for exists, and no widget covers a separator line.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kvr::test {

struct CensusFinding {
    QString screen;  // class name of the screen
    QString widget;  // object name (or class) of the widget at fault
    QString text;    // the text, picture name or line concerned
    QString problem; // what is wrong

    QString toString() const;
};

class Census {
public:
    // Starts recording the picture names every lookup asks for.
    Census();
    ~Census();

    // Checks what the window shows now, for the screen of that class, and
    // forgets the picture names recorded so far.
    QList<CensusFinding> check(const QString& screen);
    // The window as checked last.
    QImage lastGrab() const { return m_grab; }

    // Money and counts: digits with their unit, never to be cut or elided.
    static bool isAmountOrCount(const QString& text);

private:
    void checkTexts(const QString& screen, QList<CensusFinding>& out) const;
    void checkPictures(const QString& screen, QList<CensusFinding>& out);
    void checkLines(const QString& screen, QList<CensusFinding>& out) const;

    QStringList m_asked;
    QImage m_grab;
};

} // namespace kvr::test
