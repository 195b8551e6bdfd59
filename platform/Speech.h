#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kvr {

// Spoken prompts in Mandarin. Synthesis runs on a worker thread of its own and
// every prompt plays on its own audio sink, so prompts never block the UI and
// never cut each other off. Where there is no audio output the audio is
// synthesised and dropped.
class Speech : public QObject {
  Q_OBJECT

 public:
  // Returns at once.
  static void speak(const QString& text);

  // Observer of what is spoken; lives on the main thread while the
  // application exists.
  static Speech* instance();

 Q_SIGNALS:
  // Emitted from speak() itself.
  void started(const QString& text);
  // One per prompt, in the order spoken, once its audio is ready: 16-bit mono
  // samples at `sampleRate`. Empty if the speech engine is unavailable.
  void synthesized(const QString& text, int sampleRate, const QByteArray& pcm16);

 private:
  class Synthesizer;

  explicit Speech(QObject* parent);
  ~Speech() override;
  void play(int sampleRate, const QByteArray& pcm16);

  Synthesizer* synthesizer_;
};

}  // namespace kvr
