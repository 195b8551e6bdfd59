#include "platform/Speech.h"

#include "platform/Media.h"
#include "platform/media/MediaModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QtEndian>

namespace kvr {

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "kvr.speech", QtInfoMsg)

// espeak-ng's default rate (words a minute) times 1.1.
constexpr int kRate = 175 * 11 / 10;

QPointer<Speech>& current() {
    static QPointer<Speech> speech;
    return speech;
}

} // namespace

// A child of the application: prompts still being synthesised at exit are
// ended with it.
Speech::Speech(QObject* parent) : QObject(parent) {}

Speech* Speech::instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!current())
        current() = new Speech(app);
    return current();
}

void Speech::speak(const QString& text) {
    Speech* speech = instance();
    if (!speech) {
        qCWarning(lcSpeech) << "speak() needs the application and its main thread; prompt dropped";
        return;
    }
    Q_EMIT speech->started(text);
    speech->synthesize(text);
}

void Speech::synthesize(const QString& text) {
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral("espeak-ng"));
    // The text goes in on standard input: never read as options, any length.
    process->setArguments({QStringLiteral("--stdout"), QStringLiteral("-v"), QStringLiteral("cmn"),
                           QStringLiteral("-s"), QString::number(kRate)});
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process, text](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the others end in finished()
        qCWarning(lcSpeech) << "espeak-ng could not be started; prompt stays silent:" << process->errorString();
        process->deleteLater();
        Q_EMIT synthesized(text, 0, {});
    });
    connect(process, &QProcess::finished, this, [this, process, text](int code, QProcess::ExitStatus status) {
        int sampleRate = 0;
        QByteArray pcm;
        if (status != QProcess::NormalExit || code != 0
            || !readWave(process->readAllStandardOutput(), &sampleRate, &pcm)) {
            qCWarning(lcSpeech) << "espeak-ng gave no speech; prompt stays silent";
            sampleRate = 0;
            pcm.clear();
        }
        process->deleteLater();
        play(sampleRate, pcm);
        Q_EMIT synthesized(text, sampleRate, pcm);
    });
    process->start();
    process->write(text.toUtf8());
    process->closeWriteChannel();
}

bool Speech::readWave(const QByteArray& wav, int* sampleRate, QByteArray* pcm16) {
    // RIFF chunks: "fmt " (mono, 16-bit PCM expected), then "data" to the end;
    // written to a pipe, the sizes of RIFF and data are placeholders.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return false;
    int rate = 0;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > wav.size())
                return false;
            const auto format = qFromLittleEndian<quint16>(wav.constData() + body);
            const auto channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
            const auto bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
            if (format != 1 || channels != 1 || bits != 16)
                return false;
            rate = int(qFromLittleEndian<quint32>(wav.constData() + body + 4));
        } else if (id == "data") {
            if (rate <= 0)
                return false;
            *sampleRate = rate;
            *pcm16 = wav.mid(body, std::min<qsizetype>(size, wav.size() - body) & ~qsizetype(1));
            return true;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return false;
}

void Speech::play(int sampleRate, const QByteArray& pcm16) {
    if (sampleRate <= 0 || pcm16.isEmpty())
        return;
    // The audio output is in the media module, loaded by the first prompt that has sound.
    MediaModule* module = Media::module();
    if (!module) {
        qCInfo(lcSpeech) << "no media module; prompt stays silent";
        return;
    }
    module->play(sampleRate, pcm16, this);
}

} // namespace kvr
