// The floor for the start-up figure: a bare Qt Widgets program that shows one
// phone-sized window and exits as soon as it has been shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(375, 667);
    w.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
