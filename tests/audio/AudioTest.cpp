#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Os.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Writes the low byte first, as WAV and Vorbis headers need: 8000 is 0x1F40 and becomes 40 1F.
void Put16(std::string& s, unsigned v) { s += char(v & 255), s += char((v >> 8) & 255); }
// The low half goes first, which keeps the whole number little-endian.
void Put32(std::string& s, unsigned v) { Put16(s, v & 0xffff), Put16(s, v >> 16); }

// A mono 16-bit WAV of `seconds` of silence at 8 kHz.
std::string Wav(float seconds) {
    // Half a second gives 4000 frames of two bytes, so 8000 bytes of data.
    const unsigned frames = static_cast<unsigned>(seconds * 8000);
    std::string s = "RIFF";
    // The RIFF size counts what follows this field: 36 bytes of remaining header plus the data,
    // 8036 for half a second.
    Put32(s, 36 + frames * 2);
    s += "WAVEfmt ";
    // The format chunk: its size 16, PCM, one channel, frames per second, bytes per second, bytes
    // per frame, bits per sample. The rates must agree with each other, 8000 * 2 = 16000.
    Put32(s, 16), Put16(s, 1), Put16(s, 1), Put32(s, 8000), Put32(s, 16000), Put16(s, 2), Put16(s, 16);
    s += "data";
    Put32(s, frames * 2);
    s.append(frames * 2, '\0');
    return s;
}

// The pages of an Ogg Vorbis stream as far as its headers and last page go.
std::vector<std::uint8_t> OggPages(unsigned rate, int channels, std::uint64_t samples) {
    // The granule position is the number of samples up to the end of the page, and is stored low
    // byte first.
    auto page = [](std::vector<std::uint8_t>& out, std::uint64_t granule, const std::string& body) {
        const std::string head = "OggS";
        out.insert(out.end(), head.begin(), head.end());
        out.push_back(0);  // version
        out.push_back(0);  // flags
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(granule >> (8 * i)));
        for (int i = 0; i < 12; ++i) out.push_back(0);  // serial, sequence, checksum
        // One segment, whose length is the next byte. This holds only for bodies shorter than 255
        // bytes, since 255 means that the packet goes on; the bodies here have 28 and 40.
        out.push_back(1);
        out.push_back(static_cast<std::uint8_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    };
    std::string id = "\x01vorbis";
    Put32(id, 0);
    id += char(channels);
    Put32(id, rate);
    id.append(12, '\0');
    std::vector<std::uint8_t> out;
    page(out, 0, id);
    // A middle page with half the samples: a reader that stopped here would report half the
    // length.
    page(out, samples / 2, std::string(40, 'x'));
    page(out, samples, std::string(40, 'y'));
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    // One folder per test: ctest runs the tests of this file side by side.
    AudioTest()
        : root(fs::temp_directory_path() / (std::string("flapstrike-audio-") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                            std::to_string(getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root / "Audio");
        std::ofstream(root / "Audio/FlapSound.wav", std::ios::binary) << Wav(0.5f);
        std::ofstream(root / "Audio/Music.wav", std::ios::binary) << Wav(1.0f);
        std::ofstream(root / "Audio/Broken.wav", std::ios::binary) << "RIFF....WAVEnothing";
        AppConfig config;
        config.assets = root;
        run = std::make_unique<HeadlessRun>(config);
        audio = run->app().AddSystem(std::make_unique<AudioSystem>(false));
        flap = Resources::Load<AudioClip>("Audio/FlapSound");
        music = Resources::Load<AudioClip>("Audio/Music");
    }
    ~AudioTest() override {
        AudioListener::SetVolume(1);
        run.reset();
        fs::remove_all(root);
    }
    AudioSource* Source(const char* name) {
        auto* s = run->world().CreateObject(name)->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        return s;
    }

    fs::path root;
    std::unique_ptr<HeadlessRun> run;
    AudioSystem* audio = nullptr;
    const AudioClip* flap = nullptr;
    const AudioClip* music = nullptr;
};

TEST_F(AudioTest, ClipsLoadByPathWithTheirLength) {
    ASSERT_NE(flap, nullptr);
    EXPECT_NEAR(flap->length(), 0.5f, 1e-4);
    EXPECT_EQ(flap->frequency(), 8000);
    EXPECT_EQ(flap->path(), "Audio/FlapSound");
    EXPECT_EQ(Resources::Load<AudioClip>("Audio/Nothing"), nullptr);
    EXPECT_EQ(Resources::Load<AudioClip>("Audio/Broken"), nullptr);
    // A file that exists but is malformed must leave exactly one error in the log.
    EXPECT_EQ(run->LogCount(LogLevel::Error, "Broken.wav cannot be read"), 1);

    std::string error;
    // The last page ends at sample 132300, and 132300 / 44100 is 3 seconds.
    auto ogg = AudioClip::FromBytes(OggPages(44100, 2, 44100 * 3), error);
    ASSERT_NE(ogg, nullptr) << error;
    EXPECT_EQ(ogg->format(), AudioClip::Format::Ogg);
    EXPECT_NEAR(ogg->length(), 3.0f, 1e-4);
    EXPECT_EQ(ogg->channels(), 2);
    // The mark alone is not enough: a stream cut off right after it must be refused with a
    // message.
    EXPECT_EQ(AudioClip::FromBytes({'O', 'g', 'g', 'S'}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioTest, LongClipsAreReadWholeAndOversizedFilesRefusedUnread) {
    // Longer than a read block, so the whole file has to arrive for the length to come out right.
    const std::string longWav = Wav(80.0f);
    std::ofstream(root / "Audio/Long.wav", std::ios::binary) << longWav;
    const AudioClip* longClip = Resources::Load<AudioClip>("Audio/Long");
    ASSERT_NE(longClip, nullptr);
    EXPECT_NEAR(longClip->length(), 80.0f, 1e-3);
    EXPECT_EQ(longClip->bytes().size(), longWav.size());

    // A sparse file: refused by its size, or the test would read gigabytes of zeros.
    std::ofstream(root / "Audio/Huge.wav", std::ios::binary) << longWav;
    std::error_code ec;
    // Grows the file to 2,147,483,648 bytes. The valid WAV header stays in front, so the size is
    // the only reason to refuse it.
    fs::resize_file(root / "Audio/Huge.wav", std::uintmax_t(1) << 31, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(Resources::Load<AudioClip>("Audio/Huge"), nullptr);
    EXPECT_EQ(run->LogCount(LogLevel::Error, "Huge.wav cannot be read: larger than 2 GB"), 1);
}

TEST_F(AudioTest, NullBackendRecordsOverlappingOneShots) {
    AudioSource* bird = Source("Player");
    bird->PlayOneShot(flap, 0.7f);
    // Six steps make 0.1 s, so the first shot ends at 0.5 s and the second at 0.6 s on the same
    // clock.
    run->Step(6);  // 0.1 s later, the first is still playing
    bird->PlayOneShot(flap, 0.6f);
    EXPECT_EQ(audio->playingCount(), 2u);
    ASSERT_EQ(audio->plays().size(), 2u);
    const AudioPlay& first = audio->plays()[0];
    EXPECT_EQ(first.source, bird);
    EXPECT_EQ(first.object, "Player");
    EXPECT_EQ(first.clip, "Audio/FlapSound");
    // volumeScale is the argument of the call, and volume is the result after source and listener
    // volume. Both of those are 1 here, so the two agree.
    EXPECT_FLOAT_EQ(first.volumeScale, 0.7f);
    EXPECT_FLOAT_EQ(first.volume, 0.7f);
    EXPECT_TRUE(first.oneShot);
    EXPECT_FLOAT_EQ(audio->plays()[1].volumeScale, 0.6f);
    EXPECT_GT(audio->plays()[1].time, first.time);
    // Each ends after the clip's length; the first goes first.
    run->StepSeconds(0.45f);
    EXPECT_EQ(audio->playingCount(), 1u);
    run->StepSeconds(0.2f);
    EXPECT_EQ(audio->playingCount(), 0u);
    // Nothing plays from a missing clip or a disabled source.
    bird->PlayOneShot(nullptr, 1);
    bird->SetEnabled(false);
    bird->PlayOneShot(flap, 1);
    // The history still has the two earlier plays, though none is running, and the refused calls
    // added nothing.
    EXPECT_EQ(audio->plays().size(), 2u);
}

TEST_F(AudioTest, ListenerVolumeScalesEverySourceMusicIncluded) {
    AudioSource* musicSource = Source("MusicPlayer");
    musicSource->SetClip(music);
    musicSource->SetLoop(true);
    musicSource->SetVolume(0.5f);
    musicSource->Play();
    AudioListener::SetVolume(0);
    // Effective volume is computed from the current listener volume, so a source that is already
    // playing follows the change: 0.5 * 0 is 0.
    EXPECT_FLOAT_EQ(musicSource->EffectiveVolume(), 0);
    AudioSource* effects = Source("GameObjects");
    effects->PlayOneShot(flap, 1);
    // A silent shot is still recorded as a play, with the volume it had when it started.
    EXPECT_FLOAT_EQ(audio->plays().back().volume, 0);
    AudioListener::SetVolume(1);
    EXPECT_FLOAT_EQ(musicSource->EffectiveVolume(), 0.5f);
    effects->PlayOneShot(flap, 0.8f);
    EXPECT_FLOAT_EQ(audio->plays().back().volume, 0.8f);
    // Muting one source leaves the others.
    musicSource->SetMute(true);
    EXPECT_FLOAT_EQ(musicSource->EffectiveVolume(), 0);
    // The argument is a one-shot scale, multiplied by source and listener volume, both 1 here.
    EXPECT_FLOAT_EQ(effects->EffectiveVolume(0.7f), 0.7f);
    // The music keeps looping through all of it.
    run->StepSeconds(3);
    EXPECT_TRUE(musicSource->isPlaying());
}

TEST_F(AudioTest, PlayStopPauseAndDeactivation) {
    AudioSource* s = Source("Tally");
    s->SetClip(flap);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    s->PlayOneShot(flap, 1);
    // The clip has now used 0.2 s of its 0.5 s. After the pause, the next 0.2 s brings it to 0.4
    // s, still playing, and the last to 0.6 s, past the end.
    run->StepSeconds(0.2f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    run->StepSeconds(2);  // a paused clip does not run out
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    run->StepSeconds(0.2f);
    EXPECT_TRUE(s->isPlaying());
    run->StepSeconds(0.2f);
    EXPECT_FALSE(s->isPlaying());  // 0.5 s of play in all
    // Play restarts the clip; Stop ends it and the one-shots.
    s->Play();
    s->PlayOneShot(flap, 1);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // Counts one-shots as well, which isPlaying() alone would not prove stopped.
    EXPECT_EQ(audio->playingCount(), 0u);
    // Deactivating the object stops what it plays; playOnAwake starts the clip on activation.
    s->SetPlayOnAwake(true);
    s->SetLoop(true);
    s->Play();
    s->object().SetActive(false);
    EXPECT_EQ(audio->playingCount(), 0u);
    s->object().SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // The newest play is the one that activation started, and it must carry the source's loop
    // setting.
    EXPECT_TRUE(audio->plays().back().loop);
}

TEST_F(AudioTest, SourcesFromSceneProperties) {
    // The object stays outside the world while its properties load. Adopt then activates it with
    // the clip already set, so play on awake has something to start.
    SceneObject* o = run->world().CreateDetached("Music", nullptr);
    auto* s = static_cast<AudioSource*>(o->AddComponentOwned(std::make_unique<AudioSource>()));
    s->Load(nlohmann::json::parse(R"({"clip": "Audio/Music", "loop": true, "volume": 0.5})"));
    run->world().Adopt(*o);
    // The same pointer as the fixture's: loading a path again gives the clip that is already
    // there.
    EXPECT_EQ(s->clip(), music);
    // The properties do not mention play on awake, so this relies on it being on by default.
    EXPECT_TRUE(s->isPlaying());
    ASSERT_EQ(audio->plays().size(), 1u);
    EXPECT_FLOAT_EQ(audio->plays()[0].volume, 0.5f);
    EXPECT_EQ(audio->plays()[0].object, "Music");
}

TEST(AudioDevice, AFailedDeviceFallsBackToTheNullBackendWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HeadlessRun run;
    AudioSystem* audio = run.app().AddSystem(std::make_unique<AudioSystem>(true));
    audio->AwaitDevice();
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "No audio device"), 1);
    EXPECT_EQ(run.LogCount(""), 1);
    unsetenv("SDL_AUDIODRIVER");
}

// The device opens on a worker; what was started meanwhile (and still plays) goes on on the device,
// a paused sound stays paused, a one-shot that has ended stays ended, and stopping works as before.
TEST_F(AudioTest, SoundsStartedWhileTheDeviceOpensPlayOnIt) {
    // SDL's silent device: opens like a sound card where the tests have none.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Held here, the subsystems' lock keeps the device opening until the sounds below have started.
    std::unique_lock holdTheDevice(Os::SubsystemLock());
    // The sources play through the system installed last.
    audio = run->app().AddSystem(std::make_unique<AudioSystem>(true));
    AudioSource* song = Source("Music");
    song->SetClip(music);
    song->SetLoop(true);
    song->Play();
    AudioSource* paused = Source("Paused");
    paused->SetClip(music);
    paused->SetLoop(true);
    paused->Play();
    paused->Pause();
    AudioSource* shot = Source("Shot");
    shot->PlayOneShot(flap, 1);
    run->StepSeconds(0.6f);  // the one-shot is over on the stand-in's clock
    EXPECT_FALSE(audio->hasDevice());
    holdTheDevice.unlock();
    audio->AwaitDevice();
    ASSERT_TRUE(audio->hasDevice()) << "SDL's dummy sound device did not open";
    EXPECT_TRUE(song->isPlaying());
    EXPECT_TRUE(paused->isPaused());
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_FALSE(shot->isPlaying());
    EXPECT_EQ(audio->playingCount(), 2u);
    ASSERT_EQ(audio->plays().size(), 3u);  // recorded while the device opened
    EXPECT_EQ(audio->plays()[0].object, "Music");
    paused->UnPause();
    EXPECT_TRUE(paused->isPlaying());
    song->Stop();
    EXPECT_FALSE(song->isPlaying());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
