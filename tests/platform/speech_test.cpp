#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include "platform/Speech.h"

namespace kvr {
namespace {

const QString kPrompt = QStringLiteral("请在3分钟内输入租车密码");

double seconds(const QList<QVariant>& synthesized) {
  const int sampleRate = synthesized.at(1).toInt();
  return sampleRate > 0 ? synthesized.at(2).toByteArray().size() / 2.0 / sampleRate : 0.0;
}

// Waits until `spy` holds `count` signals, or a generous bound has passed.
bool waitFor(QSignalSpy& spy, qsizetype count) {
  while (spy.size() < count)
    if (!spy.wait(20000)) return spy.size() >= count;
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
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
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

  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started.at(0).at(0).toString(), longPrompt);
  EXPECT_EQ(synthesized.size(), 0);

  ASSERT_TRUE(waitFor(synthesized, 1));
  const qint64 readyNs = clock.nsecsElapsed();
  EXPECT_LT(speakNs * 5, readyNs) << "speak took " << speakNs / 1000 << " µs, audio ready after "
                                   << readyNs / 1000 << " µs";
}

TEST(Speech, PromptsInQuickSuccessionEachGetTheirOwnAudio) {
  QSignalSpy synthesized(Speech::instance(), &Speech::synthesized);
  const QString shortPrompt = QStringLiteral("还车成功");
  const QStringList prompts{kPrompt, shortPrompt, kPrompt};
  for (const QString& prompt : prompts) Speech::speak(prompt);
  ASSERT_TRUE(waitFor(synthesized, prompts.size()));

  ASSERT_EQ(synthesized.size(), prompts.size());
  for (qsizetype i = 0; i < prompts.size(); ++i) {
    EXPECT_EQ(synthesized.at(i).at(0).toString(), prompts.at(i)) << i;
    EXPECT_GT(seconds(synthesized.at(i)), 0.2) << i;
  }
  // The same text gives (nearly, espeak keeps a little state between prompts)
  // the same length, so nothing of one prompt leaked into the next.
  EXPECT_NEAR(seconds(synthesized.at(2)), seconds(synthesized.at(0)), 0.1 * seconds(synthesized.at(0)));
  EXPECT_LT(seconds(synthesized.at(1)), seconds(synthesized.at(0)));
}

// Run in a child process by the test below: speaks and lets the application
// exit while synthesis is still under way.
TEST(Speech, DISABLED_ExitWhileSpeakingChild) {
  for (int i = 0; i < 5; ++i) Speech::speak(kPrompt.repeated(8));
}

TEST(Speech, ApplicationExitsCleanlyWhileSpeaking) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=Speech.DISABLED_ExitWhileSpeakingChild"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
}  // namespace kvr
