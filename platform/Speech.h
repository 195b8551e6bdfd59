#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kvr {

// Spoken prompts in Mandarin. Every prompt is synthesised by an espeak-ng
// process of its own and played on its own audio sink as soon as it is
// ready, so prompts never block the UI, never wait for one another and never
// cut each other off. Where there is no audio output the audio is
// synthesised and dropped.
class Speech : public QObject {
    Q_OBJECT

public:
    // Returns at once.
    static void speak(const QString& text);

    // Observer of what is spoken; lives on the main thread while the
    // application exists.
    static Speech* instance();

    // Reads the 16-bit PCM samples and their rate out of espeak-ng's WAV
    // output; false for anything else.
    static bool readWave(const QByteArray& wav, int* sampleRate, QByteArray* pcm16);

Q_SIGNALS:
    // Emitted from speak() itself.
    void started(const QString& text);
    // One per prompt, as each prompt's audio is ready: 16-bit mono samples at
    // `sampleRate`. Empty if the speech engine is unavailable.
    void synthesized(const QString& text, int sampleRate, const QByteArray& pcm16);

private:
    explicit Speech(QObject* parent);
    void synthesize(const QString& text);
    void play(int sampleRate, const QByteArray& pcm16);
};

} // namespace kvr
