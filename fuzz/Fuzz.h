#pragma once
// What every fuzz target shares: a check that ends the run with its reason
// (libFuzzer then keeps the input), splitting an input into texts, and the Qt
// application object some readers need.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace kvr::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input's parts between NUL bytes (at most `count`, the last taking the
// rest), so one input can carry several texts.
inline QList<QByteArray> parts(const uint8_t* data, size_t size, int count) {
    QList<QByteArray> out;
    QByteArray all = bytes(data, size);
    while (out.size() < count - 1) {
        const qsizetype nul = all.indexOf('\0');
        if (nul < 0)
            break;
        out.append(all.left(nul));
        all.remove(0, nul + 1);
    }
    out.append(all);
    while (out.size() < count)
        out.append(QByteArray());
    return out;
}

// A headless application for readers that log, read settings or queue calls;
// no settings file of the machine's is read.
template <class App = QCoreApplication>
inline void startApplication() {
    static int argc = 1;
    static char name[] = "kvr-fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KVR_CONFIG", "/dev/null");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    static App* app = new App(argc, argv);
    (void)app;
}

} // namespace kvr::fuzz
