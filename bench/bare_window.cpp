// The floor for the start-up, memory and idle figures: a bare Qt Widgets
// program that shows one phone-sized window and exits as soon as it has been
// shown, or with --stay keeps it open until it is ended.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(375, 667);
    w.show();
    if (!app.arguments().contains(QStringLiteral("--stay")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
