/*
 * Drives the shared Speech instance through speak() and judges it by the signals that QSignalSpy
 * collects. A synthesized signal carries the text, the sample rate and the 16-bit PCM bytes, in
 * that order, and the helpers read it by those positions. Audio arrives after speak() has
 * returned, so a test creates its spies first, then speaks, then lets waitFor() run the event
 * loop. The parser readWave() is tested apart from this, on byte strings that wave() builds. The
 * exit test runs this same program again as a child process.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>

#include "platform/Speech.h"

namespace kvr {
namespace {

const QString kPrompt = QStringLiteral("请在3分钟内输入租车密码");

// Takes the arguments of one synthesized signal. At two bytes a sample and one channel, 44100
// bytes at 22050 Hz give 1.0 s. A rate of 0 gives 0.0 instead of a division by zero, so the lower
// bounds on the length fail.
double seconds(const QList<QVariant>& synthesized) {
    const int sampleRate = synthesized.at(1).toInt();
    return sampleRate > 0 ? synthesized.at(2).toByteArray().size() / 2.0 / sampleRate : 0.0;
}

// Waits until `spy` holds `count` signals, or a generous bound has passed.
bool waitFor(QSignalSpy& spy, qsizetype count) {
    // The 20 s bound applies to each wait for a further signal, not to the whole call. More than
    // `count` signals may be there on return.
    while (spy.size() < count)
        if (!spy.wait(20000))
            return spy.size() >= count;
    return true;
}

TEST(Speech, MandarinPromptSynthesisesToAudibleSpeech) {
    QSignalSpy synthesized(Speech::instance(), &Speech::synthesized);
    Speech::speak(kPrompt);
    ASSERT_TRUE(waitFor(synthesized, 1));

    const QList<QVariant> prompt = synthesized.at(0);
    EXPECT_EQ(prompt.at(0).toString(), kPrompt);
    EXPECT_GE(prompt.at(1).toInt(), 8000);
    EXPECT_GT(seconds(prompt), 0.5);
    EXPECT_LT(seconds(prompt), 10.0);

    // Not silence: real speech has a wide amplitude range.
    const QByteArray pcm = prompt.at(2).toByteArray();
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    int peak = 0;
    // Half the byte count is the number of whole samples, so an odd last byte is never read.
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    EXPECT_GT(peak, 1000);
}

TEST(Speech, SpeakReturnsBeforeSynthesisAndReportsStartAtOnce) {
    QSignalSpy started(Speech::instance(), &Speech::started);
    QSignalSpy synthesized(Speech::instance(), &Speech::synthesized);
    const QString longPrompt = kPrompt.repeated(4);

    QElapsedTimer clock;
    clock.start();
    Speech::speak(longPrompt);
    const qint64 speakNs = clock.nsecsElapsed();

    // No event loop has run in the test since speak(), so started must have been emitted inside
    // the call itself.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), longPrompt);
    EXPECT_EQ(synthesized.size(), 0);

    ASSERT_TRUE(waitFor(synthesized, 1));
    const qint64 readyNs = clock.nsecsElapsed();
    // Both times count from the same start, so the bound is a ratio: speak() may take less than a
    // fifth of the time until the audio is there, however fast the machine is.
    EXPECT_LT(speakNs * 5, readyNs) << "speak took " << speakNs / 1000 << " µs, audio ready after " << readyNs / 1000
                                    << " µs";
}

// The audio each prompt got, by text.
QMap<QString, QList<QVariant>> byText(const QSignalSpy& spy) {
    // Keyed by text: a second signal with the same text would replace the first, so the prompts
    // compared must differ.
    QMap<QString, QList<QVariant>> out;
    for (const QList<QVariant>& s : spy)
        out.insert(s.at(0).toString(), s);
    return out;
}

TEST(Speech, PromptsInQuickSuccessionEachGetTheirOwnAudio) {
    QSignalSpy synthesized(Speech::instance(), &Speech::synthesized);
    const QString shortPrompt = QStringLiteral("还车成功");
    // The full stop makes a different key with the same words, which allows the two lengths to be
    // compared.
    const QString again = kPrompt + QStringLiteral("。");
    const QStringList prompts{kPrompt, shortPrompt, again};
    for (const QString& prompt : prompts)
        Speech::speak(prompt);
    ASSERT_TRUE(waitFor(synthesized, prompts.size()));

    // waitFor() is content with more signals than asked for; this catches a surplus one.
    ASSERT_EQ(synthesized.size(), prompts.size());
    const auto audio = byText(synthesized);
    for (const QString& prompt : prompts) {
        ASSERT_TRUE(audio.contains(prompt)) << prompt.toStdString();
        EXPECT_GT(seconds(audio[prompt]), 0.2) << prompt.toStdString();
    }
    // The same words give (nearly) the same length, so nothing of one prompt
    // leaked into another.
    EXPECT_NEAR(seconds(audio[again]), seconds(audio[kPrompt]), 0.15 * seconds(audio[kPrompt]));
    EXPECT_LT(seconds(audio[shortPrompt]), seconds(audio[kPrompt]));
}

TEST(Speech, AShortPromptDoesNotWaitForALongOneBeforeIt) {
    QSignalSpy synthesized(Speech::instance(), &Speech::synthesized);
    const QString longPrompt = kPrompt.repeated(40);
    const QString shortPrompt = QStringLiteral("还车成功");
    Speech::speak(longPrompt);
    Speech::speak(shortPrompt);
    ASSERT_TRUE(waitFor(synthesized, 2));
    EXPECT_EQ(synthesized.at(0).at(0).toString(), shortPrompt) << "the short prompt was ready first";
    EXPECT_EQ(synthesized.at(1).at(0).toString(), longPrompt);
    EXPECT_GT(seconds(synthesized.at(1)), 20 * seconds(synthesized.at(0)));
}

// Builds a 44-byte header (12 for RIFF, 24 for the format chunk, 8 for the data chunk's head)
// followed by the data. Unless given, the declared data size is far larger than the data.
QByteArray wave(quint16 format, quint16 channels, quint32 rate, quint16 bits, const QByteArray& data,
                quint32 dataSize = 0x7ffff000) {
    QByteArray w("RIFF\xff\xff\xff\x7fWAVE", 12);
    // WAVE numbers are stored low byte first; shifting gives that order on any host.
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            w.append(char(v >> (8 * i)));
    };
    auto le16 = [&](quint16 v) {
        for (int i = 0; i < 2; ++i)
            w.append(char(v >> (8 * i)));
    };
    w.append("fmt ");
    le32(16);
    le16(format);
    le16(channels);
    le32(rate);
    le32(rate * channels * bits / 8);
    le16(channels * bits / 8);
    le16(bits);
    w.append("data");
    le32(dataSize);
    return w + data;
}

TEST(Speech, ReadsTheSamplesOfEspeaksWaveOutputOnly) {
    const QByteArray samples("\x01\x02\x03\x04\x05", 5);
    // Five bytes of 16-bit mono hold two samples and a half, so the piped case keeps four. A
    // declared size of 2 ends the data earlier. The cut at 30 bytes falls inside the format chunk,
    // which spans bytes 20 to 36.
    const struct {
        const char* name;
        QByteArray wav;
        bool ok;
        QByteArray pcm;
    } cases[] = {
        {"piped (sizes are placeholders)", wave(1, 1, 22050, 16, samples), true, samples.left(4)},
        {"sized data chunk", wave(1, 1, 16000, 16, samples, 2), true, samples.left(2)},
        {"stereo", wave(1, 2, 22050, 16, samples), false, {}},
        {"8-bit", wave(1, 1, 22050, 8, samples), false, {}},
        {"not PCM", wave(3, 1, 22050, 16, samples), false, {}},
        {"not a wave", QByteArray("espeak-ng: error"), false, {}},
        {"cut in the header", wave(1, 1, 22050, 16, samples).left(30), false, {}},
        {"empty", QByteArray(), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int rate = 0;
        QByteArray pcm;
        EXPECT_EQ(Speech::readWave(c.wav, &rate, &pcm), c.ok);
        if (c.ok) {
            EXPECT_GT(rate, 0);
            EXPECT_EQ(pcm, c.pcm);
        }
    }
}

// Run in a child process by the test below: speaks and lets the application
// exit while synthesis is still under way.
TEST(Speech, DISABLED_ExitWhileSpeakingChild) {
    // Returns without waiting for any signal, so the program ends with long prompts still queued
    // or in work.
    for (int i = 0; i < 5; ++i)
        Speech::speak(kPrompt.repeated(8));
}

TEST(Speech, ApplicationExitsCleanlyWhileSpeaking) {
    QProcess child;
    // Only the error channel is passed through; standard output stays captured for the checks
    // below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Speech.DISABLED_ExitWhileSpeakingChild"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 would also come from a filter that matches no test, so the summary line
    // has to show that one ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
} // namespace kvr
