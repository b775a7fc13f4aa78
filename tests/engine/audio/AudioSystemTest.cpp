/*
 * Plays sounds without a speaker and checks what the audio system asked of its device. A headless
 * app uses a silent recorder that notes starts, stops, volume changes and pauses with their times,
 * and tests move its clock on by whole frames, so a clip's length can be compared with a frame
 * count. Two small devices written here cover a card that is really used and one that fails to
 * open, and one test runs SDL_mixer itself. The AudioSource tests build components from JSON and
 * read the same recorder, since sources play through the same system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Reflect.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "support/EngineTestSupport.h"

namespace engine {
namespace {

using Kind = AudioRecord::Kind;

// Throws instead of asserting because gtest's fatal assertions only work in functions returning
// void, and there is no reference to return when the device is not the recorder.
const SilentAudioDevice& Recorder(AudioSystem& audio) {
  const SilentAudioDevice* r = audio.Recorder();
  if (r == nullptr) throw std::runtime_error("expected the silent recorder");
  return *r;
}

// Copies the matching records in the order they were made, so tests can index them by the sequence
// of calls.
std::vector<AudioRecord> OfKind(const SilentAudioDevice& r, Kind kind) {
  std::vector<AudioRecord> out;
  for (const AudioRecord& rec : r.Records()) {
    if (rec.kind == kind) out.push_back(rec);
  }
  return out;
}

// A clip of a known length, so "still playing" can be checked against the frame clock.
std::shared_ptr<const AudioClip> Beep(float seconds, std::string name = "beep") {
  return std::make_shared<const AudioClip>(Synth::Finish(std::move(name), Synth::Tone({.seconds = seconds})));
}

TEST(AudioSystem, HeadlessRecordsWhatPlays) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  // Asking again for the same app gives the same system, so voices and records are shared by
  // whoever asks.
  EXPECT_EQ(&AudioSystem::Of(*h.app), &audio);
  ASSERT_TRUE(audio.IsSilent());
  // Moves the clock off zero, so that the recorded start time can be told from an unset one.
  h.Frames(3);

  VoiceId v = audio.Play(SoundBank::kClick, 0.5f);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(audio.IsPlaying(v));
  std::vector<AudioRecord> plays = Recorder(audio).Plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "click");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_FALSE(plays[0].loop);
  EXPECT_NE(plays[0].channel, AudioSystem::kMusicChannel);
  // Starts are stamped with unscaled time, so slowing the game's clock doesn't shift them.
  EXPECT_NEAR(plays[0].time, h.app->time().unscaledTime, 1e-9);
  EXPECT_GT(plays[0].time, 0.0);
}

TEST(AudioSystem, OneShotsEndWithTheirLengthLoopsKeepGoing) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  VoiceId once = audio.Play(Beep(0.1f));  // six frames at 60 per second
  VoiceId looped = audio.Play(Beep(0.1f), 1.0f, true);
  h.Frames(4);
  EXPECT_TRUE(audio.IsPlaying(once));
  // Four frames are about 0.067 s, short of the clip's 0.1 s; eight are about 0.133 s, past it.
  h.Frames(4);
  EXPECT_FALSE(audio.IsPlaying(once));
  // An ended voice reports volume 0 rather than the one it was started with.
  EXPECT_EQ(audio.Volume(once), 0.0f);
  EXPECT_TRUE(audio.IsPlaying(looped));
  EXPECT_TRUE(Recorder(audio).Plays()[1].loop);

  audio.Stop(looped);
  EXPECT_FALSE(audio.IsPlaying(looped));
  audio.Stop(looped);  // twice is harmless
  // Only the first Stop of the loop is recorded: running out naturally leaves no Stop record, and
  // neither does stopping a voice that has already ended.
  EXPECT_EQ(OfKind(Recorder(audio), Kind::Stop).size(), 1u);
}

// An id stands for one started sound, not for its channel. Callers may keep ids after a sound has
// ended, so a stale one must do nothing.
TEST(AudioSystem, AnOldVoiceIdNeverStopsANewSound) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  VoiceId first = audio.Play(Beep(0.05f));
  h.Frames(10);  // ended; its channel is free again
  VoiceId second = audio.Play(Beep(1.0f));
  // Both sounds must share a channel for this test to mean anything; on separate channels the old
  // id couldn't reach the new sound anyway.
  EXPECT_EQ(Recorder(audio).Plays()[0].channel, Recorder(audio).Plays()[1].channel) << "the free channel is reused";
  audio.Stop(first);
  audio.SetVolume(first, 0.1f);
  EXPECT_TRUE(audio.IsPlaying(second));
  EXPECT_FLOAT_EQ(audio.Volume(second), 1.0f);
}

// The loop is started first, so it is the oldest voice. Picking purely by age would end it, which
// is how the test tells the two rules apart.
TEST(AudioSystem, BusyChannelsGiveWayOldestOneShotFirst) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  VoiceId loop = audio.Play(Beep(2.0f), 1.0f, true);
  std::vector<VoiceId> shots;
  // Counts from 1 because the loop already holds one effect channel; after this all of them are
  // busy.
  for (int i = 1; i < AudioSystem::kEffectChannels; ++i) shots.push_back(audio.Play(Beep(2.0f)));
  for (VoiceId v : shots) ASSERT_TRUE(audio.IsPlaying(v));

  VoiceId extra = audio.Play(Beep(2.0f));
  EXPECT_TRUE(audio.IsPlaying(extra));
  EXPECT_TRUE(audio.IsPlaying(loop)) << "a loop is the last to give way";
  EXPECT_FALSE(audio.IsPlaying(shots.front())) << "the oldest one-shot made room";
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_TRUE(audio.IsPlaying(shots[i]));
  // Running out of effect channels must not push a sound onto the music channel.
  for (const AudioRecord& r : Recorder(audio).Plays()) EXPECT_NE(r.channel, AudioSystem::kMusicChannel);
}

TEST(AudioSystem, MusicHasItsOwnChannelAndReplacesItself) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  audio.Sounds().Add("tune", [] { return Synth::Finish("tune", Synth::Tone({.seconds = 0.2f})); });
  VoiceId music = audio.PlayMusic("tune", 0.4f);
  // Three more sounds than there are effect channels, so some must displace others while the music
  // keeps its place.
  for (int i = 0; i < AudioSystem::kEffectChannels + 3; ++i) audio.Play(Beep(1.0f));
  // 30 frames are 0.5 s against a tune of 0.2 s.
  h.Frames(30);  // past its length: music loops
  EXPECT_TRUE(audio.IsPlaying(music)) << "effects never take the music channel";

  VoiceId next = audio.PlayMusic(SoundBank::kWinJingle);
  EXPECT_FALSE(audio.IsPlaying(music));
  EXPECT_TRUE(audio.IsPlaying(next));
  // The tune was started first and the jingle last, so the front and back of the list are the two
  // pieces of music, with the effects between them.
  std::vector<AudioRecord> plays = Recorder(audio).Plays();
  EXPECT_EQ(plays.front().channel, AudioSystem::kMusicChannel);
  EXPECT_TRUE(plays.front().loop);
  EXPECT_FLOAT_EQ(plays.front().volume, 0.4f);
  EXPECT_EQ(plays.back().clip, "win_jingle");
  EXPECT_EQ(plays.back().channel, AudioSystem::kMusicChannel);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsPlaying(next));
}

TEST(AudioSystem, ASilentRunNeverMakesTheLoopsItOnlyRecords) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  int made = 0;
  // The recipe counts its own runs, which shows when the clip is really made.
  audio.Sounds().Add("tune", [&made] {
    ++made;
    return Synth::Finish("tune", Synth::Tone({.seconds = 0.2f}));
  });
  VoiceId music = audio.PlayMusic("tune");
  VoiceId looped = audio.Play("tune", 1.0f, true);
  h.Frames(30);
  EXPECT_TRUE(audio.IsPlaying(music));
  EXPECT_TRUE(audio.IsPlaying(looped));
  EXPECT_EQ(made, 0) << "a loop nobody hears is never synthesised";

  VoiceId once = audio.Play("tune");
  EXPECT_EQ(made, 1) << "a one-shot's length decides when it ends, so it is made";
  // Half a second, well past the 0.2 s the recipe produced.
  h.Frames(30);
  EXPECT_FALSE(audio.IsPlaying(once));
  std::vector<AudioRecord> plays = Recorder(audio).Plays();
  ASSERT_EQ(plays.size(), 3u);
  // The two loops are recorded under this name although no clip existed when they started, so the
  // name comes from the request.
  for (const AudioRecord& r : plays) EXPECT_EQ(r.clip, "tune");
  EXPECT_EQ(plays[0].channel, AudioSystem::kMusicChannel);
  EXPECT_TRUE(plays[1].loop);
}

// A sound card that keeps what it was told, for the paths a silent run never takes.
class ListeningDevice final : public AudioDevice {
 public:
  struct Started {
    int channel;
    std::string clip;
    float volume;
    bool loop;
  };
  // Has to run before the other methods: it sizes the list they index by channel without a check.
  bool Open(int channels, std::string&) override {
    playing.assign(static_cast<std::size_t>(channels), false);
    return true;
  }
  // Answering false makes the system treat this as a real card, so even looped clips must be made
  // before they can start.
  bool IsSilent() const override { return false; }
  void Start(int channel, const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override {
    // Reads the clip's name at once, so Start needs a finished clip and not null.
    started.push_back({channel, clip->Name(), volume, loop});
    playing[static_cast<std::size_t>(channel)] = true;
  }
  // The only way a channel falls quiet here. This device has no clock, so a sound doesn't end by
  // itself.
  void Stop(int channel) override { playing[static_cast<std::size_t>(channel)] = false; }
  void SetVolume(int, float) override {}
  bool IsPlaying(int channel) const override { return playing[static_cast<std::size_t>(channel)]; }
  void SetPaused(bool) override {}

  std::vector<Started> started;
  std::vector<bool> playing;
};

// Holds two recipes at a gate, checks how their voices behave while waiting, stops one, then opens
// the gate and checks that only the other reaches the device.
TEST(AudioSystem, ASlowClipIsMadeOnAWorkerAndStartsOnTheFirstFrameAfter) {
  enginetest::HeadlessApp h;
  auto owned = std::make_unique<ListeningDevice>();
  // Taken before ownership moves into the system. The object stays at the same heap address, so
  // the reference is good for as long as the system lives.
  ListeningDevice& device = *owned;
  AudioSystem& audio = h.app->AddSystem(std::make_unique<AudioSystem>(*h.app, std::move(owned)));
  std::promise<void> release;
  // A shared future can be copied into both recipes, and one set_value releases them both.
  std::shared_future<void> released = release.get_future().share();
  // Atomic because the recipes run on worker threads while the test reads the count.
  std::atomic<int> made{0};
  // Returns a recipe for the given name. The name is kept as a bare pointer, so it has to be a
  // string literal or something that lives as long.
  auto slow = [released, &made](const char* name) {
    return [released, &made, name] {
      released.wait_for(std::chrono::seconds(5));  // never for ever, should it run on the caller
      ++made;
      return Synth::Finish(name, Synth::Tone({.seconds = 0.2f}));
    };
  };
  audio.Sounds().Add("theme", slow("theme"), SoundBank::Making::InBackground);
  audio.Sounds().Add("dropped", slow("dropped"), SoundBank::Making::InBackground);

  VoiceId music = audio.PlayMusic("theme", 0.4f);
  VoiceId dropped = audio.Play("dropped", 1.0f, true);
  ASSERT_NE(music, 0u);
  ASSERT_NE(dropped, 0u);
  // Both recipes are still held at the gate, so these frames run with nothing ready. A clip made
  // on the calling thread would have stalled PlayMusic instead.
  h.Frames(3);
  EXPECT_TRUE(audio.IsPlaying(music)) << "a voice being made counts as playing";
  EXPECT_FLOAT_EQ(audio.Volume(music), 0.4f);
  EXPECT_TRUE(device.started.empty()) << "nothing reaches the card before it is made";
  // Stopped while its clip is still being made, so the finished clip has to be dropped when it
  // arrives.
  audio.Stop(dropped);
  EXPECT_FALSE(audio.IsPlaying(dropped));

  release.set_value();
  // Sleeping gives the workers real time and the frame lets the system pick up finished clips. The
  // limit of 600 rounds turns a hang into a failed check.
  for (int frame = 0; frame < 600 && made.load() < 2; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    h.Frames(1);
  }
  // The count goes up before the clip is finished and handed over, so reaching 2 doesn't yet mean
  // the music has started; this waits for the start itself.
  for (int frame = 0; frame < 600 && device.started.empty(); ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    h.Frames(1);
  }
  // Gives the stopped voice two further chances to start by mistake before the starts are counted.
  h.Frames(2);
  ASSERT_EQ(device.started.size(), 1u) << "the stopped voice never starts";
  EXPECT_EQ(device.started[0].channel, AudioSystem::kMusicChannel);
  EXPECT_EQ(device.started[0].clip, "theme");
  EXPECT_FLOAT_EQ(device.started[0].volume, 0.4f);
  EXPECT_TRUE(device.started[0].loop);
  EXPECT_TRUE(audio.IsPlaying(music));
  EXPECT_EQ(made.load(), 2);
  // Asking the bank directly returns the clip the worker made, so the count stays at 2.
  EXPECT_EQ(audio.Sounds().Get("theme")->Name(), "theme");
  EXPECT_EQ(made.load(), 2) << "made once, whoever asks";
}

TEST(AudioSystem, MasterVolumeAndMuteReachEveryChannel) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  VoiceId v = audio.Play(Beep(1.0f), 0.8f, true);
  audio.SetMasterVolume(0.5f);
  audio.SetMuted(true);
  EXPECT_TRUE(audio.IsPlaying(v)) << "muting is not stopping";
  EXPECT_FLOAT_EQ(audio.Volume(v), 0.8f) << "the asked-for volume is kept";
  VoiceId whileMuted = audio.Play(Beep(1.0f), 1.0f);
  audio.SetMuted(false);

  std::vector<AudioRecord> volumes = OfKind(Recorder(audio), Kind::Volume);
  // In order: master volume 0.8 * 0.5 = 0.4, muting 0, then unmuting both voices, 0.4 for the
  // first and 1.0 * 0.5 = 0.5 for the one started while muted.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_FLOAT_EQ(volumes[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(volumes[1].volume, 0.0f);
  EXPECT_FLOAT_EQ(volumes[2].volume, 0.4f);
  EXPECT_FLOAT_EQ(volumes[3].volume, 0.5f);
  EXPECT_FLOAT_EQ(Recorder(audio).Plays().back().volume, 0.0f) << "started muted";
  EXPECT_TRUE(audio.IsPlaying(whileMuted));
  // No Stop record means the sounds kept running throughout, at volume zero.
  EXPECT_TRUE(OfKind(Recorder(audio), Kind::Stop).empty());
}

TEST(AudioSystem, PausesWhileTheGameIsInTheBackground) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  VoiceId v = audio.Play(Beep(0.1f));
  h.backend->Push({AppEventType::FocusLost});
  // The event is handled during these frames. They last about 0.33 s, more than three times the
  // clip's length, so a clock that kept running would have ended it.
  h.Frames(20);
  EXPECT_TRUE(audio.IsPlaying(v)) << "paused sound does not run out";
  h.backend->Push({AppEventType::FocusGained});
  // About 0.17 s after regaining focus, enough for the clip to run out now that its time counts
  // again.
  h.Frames(10);
  EXPECT_FALSE(audio.IsPlaying(v));
  // One record for the change of focus, not one for each frame spent paused.
  EXPECT_EQ(OfKind(Recorder(audio), Kind::Pause).size(), 1u);
  EXPECT_EQ(OfKind(Recorder(audio), Kind::Resume).size(), 1u);
}

// Id 0 means nothing was started. An unknown name warns on its first use only, whether asked for
// as an effect or as music.
TEST(AudioSystem, UnknownOrEmptyClipsPlayNothing) {
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  LogCapture log;
  EXPECT_EQ(audio.Play("no_such_sound"), 0u);
  EXPECT_EQ(audio.Play("no_such_sound"), 0u);
  EXPECT_EQ(audio.PlayMusic("no_such_sound"), 0u);
  EXPECT_EQ(audio.Play(std::make_shared<const AudioClip>()), 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no_such_sound"), 1);
  EXPECT_TRUE(Recorder(audio).Records().empty());
}

// Stands in for a machine without a sound card.
class NoCardDevice final : public AudioDevice {
 public:
  // The text set here should turn up in the system's warning, which is how the fallback test finds
  // the reason.
  bool Open(int, std::string& error) override {
    error = "no sound card";
    return false;
  }
  bool IsSilent() const override { return false; }
  // A device that failed to open must not be played on, so any call here fails the test.
  void Start(int, const std::shared_ptr<const AudioClip>&, float, bool) override { ADD_FAILURE() << "never opened"; }
  void Stop(int) override {}
  void SetVolume(int, float) override {}
  bool IsPlaying(int) const override { return false; }
  void SetPaused(bool) override {}
};

TEST(AudioSystem, FallsBackToTheRecorderWhenSoundCannotStart) {
  enginetest::HeadlessApp h;
  LogCapture log;
  // Built directly instead of through the app, so that the failing device can be handed in.
  AudioSystem audio(*h.app, std::make_unique<NoCardDevice>());
  EXPECT_TRUE(audio.IsSilent());
  for (int i = 0; i < 3; ++i) audio.Play(SoundBank::kPuckHit);
  EXPECT_EQ(Recorder(audio).Plays().size(), 3u);
  // One warning in total, given when the device fails and not again for the three sounds that
  // follow.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "no sound card"), 1);
}

// The real mixer on SDL's dummy driver: no speaker needed, but the SDL_mixer path runs.
TEST(AudioMixer, PlaysAndStopsOnTheDummyDriver) {
  // SDL reads this when audio is opened, so it is set just before and cleared right after, keeping
  // the dummy driver out of later tests in the same process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto mixer = std::make_unique<MixerAudioDevice>();
  std::string error;
  bool opened = mixer->Open(4, error);
  unsetenv("SDL_AUDIODRIVER");
  if (!opened) GTEST_SKIP() << "SDL has no dummy audio here: " << error;

  // Opened while the first device still holds the mixer, which has to fail with a reason.
  MixerAudioDevice second;
  std::string secondError;
  EXPECT_FALSE(second.Open(4, secondError)) << "one mixer per process";
  EXPECT_FALSE(secondError.empty());

  auto clip = Beep(0.5f);
  EXPECT_FALSE(mixer->IsSilent());
  mixer->Start(1, clip, 0.5f, true);
  EXPECT_TRUE(mixer->IsPlaying(1));
  EXPECT_FALSE(mixer->IsPlaying(2));
  mixer->Stop(1);
  EXPECT_FALSE(mixer->IsPlaying(1));
  // Four channels were opened, so 9 is out of range; the call is ignored and the channel reads as
  // not playing.
  mixer->Start(9, clip, 1.0f, false);  // no such channel
  EXPECT_FALSE(mixer->IsPlaying(9));

  // Destroying the device closes it. This must come before the next Open, which would otherwise be
  // refused like the second one above.
  mixer.reset();
  MixerAudioDevice again;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(again.Open(4, error)) << "closing frees the mixer for the next one";
  unsetenv("SDL_AUDIODRIVER");
}

// --- AudioSource -------------------------------------------------------------------------------

struct SourceFixture {
  // The members depend on each other in this order: the system is looked up from the app, and the
  // recorder from the system.
  enginetest::HeadlessApp h;
  AudioSystem& audio = AudioSystem::Of(*h.app);
  const SilentAudioDevice& recorder = Recorder(audio);

  // Builds a source from data, as a scene file would.
  AudioSource& Make(const nlohmann::json& data) {
    AudioSource* source = nullptr;
    {
      // The fields are read while the batch is open, and the inner scope closes it before
      // returning. Callers thus get a source that has been through its enabling with its data in
      // place, already playing if the data says so.
      Scene::ConstructionBatch batch(h.scene());
      source = &h.scene().CreateObject("speaker").AddComponent<AudioSource>();
      // A non-fatal check, because a fatal one can't be used in a function that returns a value.
      // Zero means all the fields were read without a problem.
      EXPECT_EQ(ReadComponent(*source, data, "test"), 0);
    }
    return *source;
  }
};

TEST(AudioSource, ReadsItsFieldsAndPlaysWhenEnabled) {
  SourceFixture f;
  AudioSource& music = f.Make({{"clip", "music_loop"}, {"volume", 0.6}, {"loop", true}});
  AudioSource& quiet = f.Make({{"clip", "coin"}, {"playOnAwake", false}, {"mute", true}});
  EXPECT_EQ(music.Clip(), "music_loop");
  EXPECT_TRUE(quiet.Mute());
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_FALSE(quiet.IsPlaying());
  std::vector<AudioRecord> plays = f.recorder.Plays();
  // Only the first source started by itself; the second has playOnAwake off.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "music_loop");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.6f);
  EXPECT_TRUE(plays[0].loop);

  ComponentRegistry registry;
  RegisterAudioComponents(registry);
  EXPECT_NE(registry.Create("AudioSource"), nullptr);
}

TEST(AudioSource, PlayRestartsItsOwnSound) {
  SourceFixture f;
  // Automatic playing is off, so the counts below come from the two Play calls alone.
  AudioSource& source = f.Make({{"clip", "goal"}, {"playOnAwake", false}});
  source.Play();
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(f.recorder.Plays().size(), 2u);
  std::vector<AudioRecord> stops = OfKind(f.recorder, Kind::Stop);
  ASSERT_EQ(stops.size(), 1u) << "the first one is stopped, not layered";
  EXPECT_EQ(stops[0].channel, f.recorder.Plays()[0].channel);
}

TEST(AudioSource, OneShotsOverlapOnChannelsOfTheirOwn) {
  SourceFixture f;
  AudioSource& source = f.Make({{"clip", "music_loop"}, {"volume", 0.5}, {"loop", true}});
  for (int i = 0; i < 3; ++i) source.PlayOneShot(SoundBank::kGoal, 0.5f);
  EXPECT_EQ(source.OneShotsPlaying(), 3);
  EXPECT_TRUE(source.IsPlaying()) << "one-shots leave the own sound alone";

  std::vector<AudioRecord> plays = f.recorder.Plays();
  ASSERT_EQ(plays.size(), 4u);
  std::set<int> channels;
  for (const AudioRecord& r : plays) channels.insert(r.channel);
  // Four different channels: one for the loop and one for each of the three one-shots.
  EXPECT_EQ(channels.size(), 4u);
  EXPECT_FLOAT_EQ(plays[1].volume, 0.25f) << "the source's volume times the scale";
  EXPECT_TRUE(OfKind(f.recorder, Kind::Stop).empty());

  // A full second of frames ends the one-shots, while the loop goes on.
  f.h.Frames(60);  // the goal sound is under a second
  EXPECT_EQ(source.OneShotsPlaying(), 0);
  EXPECT_TRUE(source.IsPlaying());
}

TEST(AudioSource, MuteSilencesWithoutStopping) {
  SourceFixture f;
  AudioSource& source = f.Make({{"clip", "music_loop"}, {"volume", 0.7}, {"loop", true}});
  source.PlayOneShot(SoundBank::kWinJingle);
  source.SetMute(true);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(source.OneShotsPlaying(), 1);
  std::vector<AudioRecord> volumes = OfKind(f.recorder, Kind::Volume);
  // One change for the source's own loop and one for the running one-shot: muting reaches both.
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].volume, 0.0f);
  EXPECT_EQ(volumes[1].volume, 0.0f);

  source.PlayOneShot(SoundBank::kCoin);
  // The coin is started at zero rather than started loud and then turned down, so nothing is heard
  // even for a moment.
  EXPECT_EQ(f.recorder.Plays().back().volume, 0.0f) << "a muted source starts sounds silent";
  source.SetMute(false);
  volumes = OfKind(f.recorder, Kind::Volume);
  EXPECT_FLOAT_EQ(volumes.back().volume, 0.7f);
  EXPECT_TRUE(OfKind(f.recorder, Kind::Stop).empty());
}

TEST(AudioSource, StopAndDisablingEndEverythingItPlays) {
  SourceFixture f;
  AudioSource& source = f.Make({{"clip", "music_loop"}, {"loop", true}});
  source.PlayOneShot(SoundBank::kLoseJingle);
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.OneShotsPlaying(), 0);
  // One stop for the loop and one for the jingle: disabling ends one-shots too.
  EXPECT_EQ(OfKind(f.recorder, Kind::Stop).size(), 2u);

  // The loop starts afresh here, so the Stop below has something to end.
  source.SetEnabled(true);  // plays on enable again
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
}

}  // namespace
}  // namespace engine
