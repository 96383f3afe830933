// What the program loads before its first paint: the libraries of
// downloads (libcurl) and of sound (Qt Multimedia, the sound server's
// client, the codecs) are opened on their first use instead; the sound
// output opens its module on the first sound and still plays. The control
// edition, which runs alone, carries its sound output.
#include <gtest/gtest.h>
#include <link.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "app/wiring/audio_output.h"
#include "engine/services/modules.h"
#include "interaction/audio_sink.h"

namespace vel {
namespace {

// Libraries that the first paint does not need, by the start of their
// file names.
constexpr const char* kOpenedOnFirstUse[] = {"libcurl.", "libQt6Multimedia.", "libpulse.",
                                             "libsndfile."};

bool LibraryLoaded(const char* prefix) {
  struct Search {
    const char* prefix;
    bool found;
  } search{prefix, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const char* name =
            info->dlpi_name != nullptr ? std::strrchr(info->dlpi_name, '/') : nullptr;
        name = name != nullptr ? name + 1 : info->dlpi_name;
        if (name != nullptr && std::strncmp(name, s->prefix, std::strlen(s->prefix)) == 0)
          s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

// What the dynamic loader loads when the program starts, listed without
// running it.
QByteArray LoadedAtStart(const QString& program) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  process.setProcessEnvironment(environment);
  process.start(program, {});
  if (!process.waitForFinished(30000)) return {};
  return process.readAllStandardOutput();
}

TEST(StartupLibraries, TheProgramStartsWithoutTheDownloadAndSoundLibraries) {
  const QByteArray loaded = LoadedAtStart(QStringLiteral(VEL5_PATH));
  ASSERT_TRUE(loaded.contains("libQt6Widgets.")) << loaded.toStdString();
  for (const char* library : kOpenedOnFirstUse) {
    EXPECT_FALSE(loaded.contains(library)) << library;
  }
}

TEST(StartupLibraries, TheControlEditionCarriesItsSoundOutput) {
  // It runs unpacked from packaged documents, where no module lies beside
  // it.
  const QByteArray loaded = LoadedAtStart(QStringLiteral(VEL5CR5_PATH));
  ASSERT_TRUE(loaded.contains("libQt6Widgets.")) << loaded.toStdString();
  EXPECT_TRUE(loaded.contains("libQt6Multimedia."));
  EXPECT_FALSE(loaded.contains("libcurl."));
}

class SoundModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hadChoice_ = qEnvironmentVariableIsSet("VELORA_AUDIO");
    oldChoice_ = qgetenv("VELORA_AUDIO");
    qunsetenv("VELORA_AUDIO");
  }
  void TearDown() override {
    if (hadChoice_) qputenv("VELORA_AUDIO", oldChoice_);
    // The output is the program's one: the program's modules get a live
    // one again, as the run chose it.
    InstallAudioOutput(ProgramModules());
  }

 private:
  bool hadChoice_ = false;
  QByteArray oldChoice_;
};

TEST_F(SoundModuleTest, TheFirstSoundOpensQtMultimediaAndPlays) {
  // Nothing before this test in the run plays a sound on the real output.
  if (LibraryLoaded("libQt6Multimedia.")) GTEST_SKIP() << "opened by an earlier test";
  Modules modules;
  InstallAudioOutput(modules);
  EXPECT_FALSE(LibraryLoaded("libQt6Multimedia."));
  std::unique_ptr<AudioDevice> device;
  ASSERT_EQ(modules.Service<AudioSink>().Get().OpenDevice(&device), kStatusOk);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(LibraryLoaded("libQt6Multimedia."));
  // On the machine's device, or the null output where it has none: either
  // way the buffer plays to its end.
  std::vector<int32_t> finished;
  device->SetCompletion([&finished](int32_t tag) { finished.push_back(tag); });
  const std::vector<int16_t> silence(static_cast<size_t>(kAudioSampleRate / 50) * kAudioChannels);
  ASSERT_TRUE(device->Write(silence.data(), kAudioSampleRate / 50, 7));
  QElapsedTimer clock;
  clock.start();
  while (finished.empty() && clock.elapsed() < 5000) QTest::qWait(5);
  EXPECT_EQ(finished, std::vector<int32_t>{7});
  device.reset();
}

}  // namespace
}  // namespace vel
