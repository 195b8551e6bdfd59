#include "platform/Speech.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>

namespace kvr {

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "kvr.speech", QtInfoMsg)

struct Collected {
  QByteArray pcm;
  const std::atomic_bool* stopping = nullptr;
};

int collectSamples(short* samples, int count, espeak_EVENT* events) {
  auto* collected = static_cast<Collected*>(events ? events->user_data : nullptr);
  if (!collected) return 0;
  if (samples && count > 0) collected->pcm.append(reinterpret_cast<const char*>(samples), count * qsizetype(sizeof(short)));
  return collected->stopping->load() ? 1 : 0;  // 1 aborts the prompt under way
}

}  // namespace

// espeak-ng is not re-entrant: one thread owns it from initialisation to
// termination and synthesises the prompts one after the other.
class Speech::Synthesizer {
 public:
  explicit Synthesizer(Speech* owner) : owner_(owner), thread_([this] { run(); }) {}

  ~Synthesizer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void enqueue(const QString& text) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(text);
    }
    wake_.notify_one();
  }

 private:
  // Returns espeak's sample rate, or 0 when speech is unavailable.
  static int initialise() {
    const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (sampleRate <= 0) {
      qCWarning(lcSpeech) << "espeak-ng could not be initialised; prompts stay silent";
      return 0;
    }
    espeak_SetSynthCallback(collectSamples);
    if (espeak_SetVoiceByName("cmn") != EE_OK && espeak_SetVoiceByName("zh") != EE_OK)
      qCWarning(lcSpeech) << "no Mandarin voice found; using espeak-ng's default voice";
    espeak_SetParameter(espeakRATE, qRound(espeak_GetParameter(espeakRATE, 0) * 1.1), 0);
    return sampleRate;
  }

  void run() {
    const int sampleRate = initialise();
    while (true) {
      QString text;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) break;
        text = pending_.front();
        pending_.pop_front();
      }
      Collected collected;
      collected.stopping = &stopping_;
      if (sampleRate > 0) {
        const QByteArray utf8 = text.toUtf8();
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &collected);
      }
      if (stopping_) break;
      // The owner outlives this thread (its destructor joins it), so it is
      // still there when the queued call is delivered or discarded.
      QMetaObject::invokeMethod(
          owner_,
          [owner = owner_, text, sampleRate, pcm = std::move(collected.pcm)] {
            owner->play(sampleRate, pcm);
            Q_EMIT owner->synthesized(text, sampleRate, pcm);
          },
          Qt::QueuedConnection);
    }
    if (sampleRate > 0) espeak_Terminate();
  }

  Speech* const owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QString> pending_;
  std::atomic_bool stopping_ = false;
  std::thread thread_;  // last: started once everything it uses exists
};

namespace {
QPointer<Speech>& current() {
  static QPointer<Speech> speech;
  return speech;
}
}  // namespace

// A child of the application, so the worker is stopped and joined when the
// application goes away, before any static destruction.
Speech::Speech(QObject* parent) : QObject(parent), synthesizer_(new Synthesizer(this)) {}

Speech::~Speech() { delete synthesizer_; }

Speech* Speech::instance() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return nullptr;
  if (!current()) current() = new Speech(app);
  return current();
}

void Speech::speak(const QString& text) {
  Speech* speech = instance();
  if (!speech) {
    qCWarning(lcSpeech) << "speak() needs the application and its main thread; prompt dropped";
    return;
  }
  Q_EMIT speech->started(text);
  speech->synthesizer_->enqueue(text);
}

void Speech::play(int sampleRate, const QByteArray& pcm16) {
  if (sampleRate <= 0 || pcm16.isEmpty()) return;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  auto* sink = new QAudioSink(device, format, this);
  auto* source = new QBuffer(sink);
  source->setData(pcm16);
  source->open(QIODevice::ReadOnly);
  connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
    // Idle: everything was played. Stopped: the device failed or went away.
    if (state == QAudio::IdleState || state == QAudio::StoppedState) {
      if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError)
        qCInfo(lcSpeech) << "audio output failed:" << sink->error();
      sink->disconnect();
      sink->stop();
      sink->deleteLater();
    }
  });
  sink->start(source);
  if (sink->error() != QAudio::NoError && sink->state() == QAudio::StoppedState) {
    qCInfo(lcSpeech) << "audio output could not start:" << sink->error();
    sink->deleteLater();
  }
}

}  // namespace kvr
