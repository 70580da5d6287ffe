// The device thread's choices against a sound layer of the test's own making: which device
// opens, and the status texts for every outcome.
#include "audio/sound_devices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vesperine {
namespace {

// A sound layer driven by its fields: tests set the devices, configurations and errors before a
// choice, then read the counters and the last device, callback and watcher after it. No thread or
// real device is involved; the callbacks run only when a test or play() calls them.
struct FakeLayer : SoundLayer {
  std::vector<SoundDevice> list;
  std::optional<int> default_in;
  std::optional<int> default_out;
  // Looked up by device id alone, so one entry serves both directions. An entry may hold an Error
  // to make the lookup fail; a device without an entry gets a default StreamConfig.
  std::map<int, Result<StreamConfig>> configs;
  // The two errors strike at different stages. build_error returns before a stream exists or built
  // is raised, while play_error is copied into the new stream and fails later, when there is
  // already a stream to clean up.
  std::optional<std::string> build_error;
  std::optional<std::string> play_error;
  // What a new look at the host finds (a device plugged in since), when set.
  std::optional<std::vector<SoundDevice>> plugged_in;
  // What happened, for the checks.
  int looked_again = 0;
  // Counts live streams through the constructor and destructor, so it shows leaks and late
  // closing; built only grows and counts successful builds.
  int open_streams = 0;
  int built = 0;
  std::optional<int> last_device;
  DataCallback last_callback;
  // The last stream's watcher, and what its device does while it starts.
  std::function<void(StreamHealth)> last_watch;
  std::optional<StreamHealth> health_while_starting;

  // Holds a plain pointer to the layer and writes through it on destruction, so the layer must
  // outlive its streams.
  struct Stream : SoundStream {
    FakeLayer* layer;
    std::optional<std::string> play_error;
    Stream(FakeLayer* l, std::optional<std::string> e) : layer(l), play_error(std::move(e)) {
      ++layer->open_streams;
    }
    // The watcher slot is shared by the layer's streams. When a stream is replaced, the old one
    // must be destroyed before the new one calls watch(), or this would erase the new watcher.
    ~Stream() override {
      --layer->open_streams;
      layer->last_watch = nullptr;  // a stream never reports after it is gone
    }
    Status play() override {
      if (play_error) return Error{*play_error};
      // Reports from inside play(), before it returns success. The report arrives only if watch()
      // was called first, so this also checks that order in the switcher.
      if (layer->health_while_starting && layer->last_watch) {
        layer->last_watch(*layer->health_while_starting);
      }
      return {};
    }
    void watch(std::function<void(StreamHealth)> on_change) override {
      layer->last_watch = std::move(on_change);
    }
  };

  // An unset plugged_in leaves the list as it is; one set to an empty vector clears it, as if
  // nothing were connected.
  void look_again() override {
    ++looked_again;
    if (plugged_in) list = *plugged_in;
  }
  std::vector<SoundDevice> devices() override { return list; }
  // The direction only picks which default id to use. An id that is not in the list gives no
  // device, just like an unset default.
  std::optional<SoundDevice> default_device(bool input) override {
    const std::optional<int> id = input ? default_in : default_out;
    if (!id) return std::nullopt;
    for (const auto& d : list) {
      if (d.id == *id) return d;
    }
    return std::nullopt;
  }
  Result<StreamConfig> default_config(const SoundDevice& device, bool) override {
    auto it = configs.find(device.id);
    if (it != configs.end()) return it->second;
    return StreamConfig{};
  }
  // The callback is kept in the layer, not in the stream, so a test can play the part of the
  // device and call it with its own buffers.
  Result<std::unique_ptr<SoundStream>> build_stream(const SoundDevice& device, bool,
                                                    const StreamConfig&,
                                                    DataCallback callback) override {
    if (build_error) return Error{*build_error};
    ++built;
    last_device = device.id;
    last_callback = std::move(callback);
    return std::unique_ptr<SoundStream>(std::make_unique<Stream>(this, play_error));
  }
};

// The switcher is declared last because its initializer uses the members above it. Members are
// destroyed in reverse order, so it goes first, while the layer that its streams point to is still
// there.
struct Rig {
  std::shared_ptr<FakeLayer> layer = std::make_shared<FakeLayer>();
  std::shared_ptr<SampleRing> mic_ring = std::make_shared<SampleRing>();
  std::shared_ptr<SampleRing> room_ring = std::make_shared<SampleRing>();
  SharedText mic_status = std::make_shared<SharedValue<std::string>>("Microphone off");
  SharedText speaker_status = std::make_shared<SharedValue<std::string>>("Speakers not started");
  DeviceSwitcher switcher{[l = layer] { return l; }, mic_ring, room_ring, mic_status,
                          speaker_status};

  // An absent name turns the microphone off, an empty one asks for the default, and other text
  // names a device. For the speakers below, absent means the default too, since they have no off.
  void mic(std::optional<std::string> name) {
    switcher.handle({DeviceChoice::Kind::Microphone, std::move(name)});
  }
  void speakers(std::optional<std::string> name) {
    switcher.handle({DeviceChoice::Kind::Speakers, std::move(name)});
  }
};

// A desk with a default microphone (1), a USB desk (2), speakers (3) and an unreadable one (4).
void add_studio(FakeLayer& l) {
  // The flags are input, then output. Device 4 works both ways but has no name, so it can be
  // reached as a default but not by name.
  l.list = {{1, "Built-in Microphone", true, false},
            {2, "USB Desk", true, true},
            {3, "Speakers", false, true},
            {4, std::nullopt, true, true}};
  l.default_in = 1;
  l.default_out = 3;
}

// Each row makes the same choice for the microphone and the speakers and checks both texts. A name
// that is missing or has the wrong direction falls back to the default, and the text shows the
// device really opened, not the one asked for. Without a readable name the text uses a plain
// "Microphone" or "Speakers".
TEST(DeviceChoices, StatusTexts) {
  struct Case {
    const char* name;
    void (*setup)(FakeLayer&);
    std::optional<std::string> wanted;
    const char* mic_text;
    const char* speaker_text;
  } cases[] = {
      {"no device at all", [](FakeLayer&) {}, "", "Microphone problem: No microphone found",
       "Speaker problem: No speakers found"},
      {"default devices", add_studio, "", "Listening: Built-in Microphone",
       "Room sound: Speakers"},
      {"named device", add_studio, "USB Desk", "Listening: USB Desk", "Room sound: USB Desk"},
      {"name no longer connected: the default", add_studio, "Old Mic",
       "Listening: Built-in Microphone", "Room sound: Speakers"},
      {"wrong direction by name: the default", add_studio, "Speakers",
       "Listening: Built-in Microphone", "Room sound: Speakers"},
      {"unreadable description",
       [](FakeLayer& l) {
         add_studio(l);
         l.default_in = 4;
         l.default_out = 4;
       },
       "", "Listening: Microphone", "Room sound: Speakers"},
      {"24-bit device",
       [](FakeLayer& l) {
         add_studio(l);
         l.configs.emplace(1, StreamConfig{2, 48000, SampleFormat::I24});
         l.configs.emplace(3, StreamConfig{2, 48000, SampleFormat::I24});
       },
       "", "Microphone problem: Unsupported microphone format I24",
       "Speaker problem: Unsupported speaker format I24"},
      {"no configuration",
       [](FakeLayer& l) {
         add_studio(l);
         l.configs.emplace(1, Error{"Device unavailable"});
         l.configs.emplace(3, Error{"Device unavailable"});
       },
       "", "Microphone problem: Device unavailable", "Speaker problem: Device unavailable"},
      {"cannot build",
       [](FakeLayer& l) {
         add_studio(l);
         l.build_error = "Device busy";
       },
       "", "Microphone problem: Device busy", "Speaker problem: Device busy"},
      {"cannot start",
       [](FakeLayer& l) {
         add_studio(l);
         l.play_error = "Stream refused";
       },
       "", "Microphone problem: Stream refused", "Speaker problem: Stream refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row, so errors, configurations and open streams don't carry over.
    Rig rig;
    c.setup(*rig.layer);
    rig.mic(c.wanted);
    rig.speakers(c.wanted);
    EXPECT_EQ(rig.mic_status->get(), c.mic_text);
    EXPECT_EQ(rig.speaker_status->get(), c.speaker_text);
    // The microphone text can speak for both because in each row the two choices succeed or fail
    // together. A row with mixed outcomes would need its own stream count.
    const bool both_open = std::string(c.mic_text).starts_with("Listening");
    EXPECT_EQ(rig.layer->open_streams, both_open ? 2 : 0) << "a failed choice leaves no stream";
  }
}

// Closing or reopening the microphone must clear its ring, or sound from the earlier stream would
// be heard as new. The fake captures nothing by itself, so the test pushes a frame by hand before
// each change.
TEST(DeviceChoices, MicrophoneOffAndChangesEmptyItsRing) {
  Rig rig;
  add_studio(*rig.layer);
  rig.mic("");
  ASSERT_EQ(rig.layer->open_streams, 1);
  rig.mic_ring->push(std::vector<float>{0.1f, 0.1f});
  rig.mic("");  // the same microphone again: closed and opened afresh
  // Two builds with one open stream show that the same choice made again really closed the first
  // stream instead of keeping it.
  EXPECT_EQ(rig.layer->built, 2);
  EXPECT_EQ(rig.layer->open_streams, 1);
  EXPECT_EQ(rig.mic_ring->size(), 0u);
  rig.mic_ring->push(std::vector<float>{0.1f, 0.1f});
  rig.mic(std::nullopt);
  EXPECT_EQ(rig.mic_status->get(), "Microphone off");
  EXPECT_EQ(rig.layer->open_streams, 0);
  EXPECT_EQ(rig.mic_ring->size(), 0u);
}

// Unlike the microphone ring, the room ring is filled from elsewhere, so changing speakers must
// leave its waiting sound for the next device. The two samples pushed here are still there after
// both choices.
TEST(DeviceChoices, SpeakersHaveNoOffAndKeepTheRoomRing) {
  Rig rig;
  add_studio(*rig.layer);
  rig.room_ring->push(std::vector<float>{0.1f, 0.1f});
  rig.speakers(std::nullopt);  // absent means the default output
  EXPECT_EQ(rig.speaker_status->get(), "Room sound: Speakers");
  EXPECT_EQ(rig.layer->last_device, 3);
  rig.speakers("USB Desk");
  // Still one, so the first speakers were closed when the second were opened.
  EXPECT_EQ(rig.layer->open_streams, 1);
  EXPECT_EQ(rig.room_ring->size(), 2u);
  rig.switcher.close_all();
  EXPECT_EQ(rig.layer->open_streams, 0);
}

// Follows samples from the device callback to the ring: ten mono samples of 16384 become 0.5, and
// the nine frames that have a successor are written to both channels, giving 18 samples.
TEST(DeviceChoices, MicrophoneStreamFeedsTheRing) {
  Rig rig;
  add_studio(*rig.layer);
  // One channel makes the duplication to stereo visible, and 48000 keeps the ratio at 1 so the
  // count is exact.
  rig.layer->configs.emplace(1, StreamConfig{1, 48000, SampleFormat::I16});
  rig.mic("");
  ASSERT_TRUE(rig.layer->last_callback);
  std::vector<int16_t> buffer(10, 16384);
  rig.layer->last_callback(buffer.data(), buffer.size());
  std::vector<float> got(rig.mic_ring->size());
  rig.mic_ring->take(got);
  EXPECT_EQ(got, std::vector<float>(18, 0.5f));  // 9 mono frames as stereo, one held back
}

// The list starts empty and the mixer appears only through look_again(), so the first choice
// succeeds only if the lookup is repeated after it. looked_again then tells which choices needed a
// new look.
TEST(DeviceChoices, AChoiceThatFindsNoDeviceLooksAgain) {
  Rig rig;
  rig.layer->plugged_in = std::vector<SoundDevice>{{7, "USB Mixer", true, true}};
  rig.mic("USB Mixer");
  EXPECT_EQ(rig.mic_status->get(), "Listening: USB Mixer");
  EXPECT_EQ(rig.layer->last_device, 7);
  // A device that is there is opened without a new look; one that is nowhere is said so.
  rig.speakers("USB Mixer");
  EXPECT_EQ(rig.layer->looked_again, 1);
  // A set but empty vector: the new look also finds nothing. The current list is cleared as well,
  // or the mixer would be found without looking.
  rig.layer->plugged_in = std::vector<SoundDevice>{};
  rig.layer->list.clear();
  rig.mic("USB Mixer");
  EXPECT_EQ(rig.mic_status->get(), "Microphone problem: No microphone found");
  EXPECT_EQ(rig.layer->looked_again, 2);
  // A saved name that is not there even after a new look: the default, named.
  add_studio(*rig.layer);
  // Without this the new look would replace the list just filled with an empty one, and there
  // would be no default to fall back on.
  rig.layer->plugged_in.reset();
  rig.mic("USB Mixer");
  EXPECT_EQ(rig.mic_status->get(), "Listening: Built-in Microphone");
  // The count rises although a default microphone was already listed: a missing name causes a new
  // look before the fallback is used.
  EXPECT_EQ(rig.layer->looked_again, 3);
}

// Lists keep the layer's order, filter by direction and leave out device 4, which has no name to
// show. Names must match exactly, including case, and an absent name finds the default.
TEST(DeviceChoices, ListsAndLookups) {
  FakeLayer layer;
  add_studio(layer);
  EXPECT_EQ(list_audio_devices(layer, true),
            (std::vector<std::string>{"Built-in Microphone", "USB Desk"}));
  EXPECT_EQ(list_audio_devices(layer, false), (std::vector<std::string>{"USB Desk", "Speakers"}));
  EXPECT_EQ(find_device_by_name(layer.list, "USB Desk")->id, 2);
  EXPECT_FALSE(find_device_by_name(layer.list, "usb desk"));
  EXPECT_EQ(find_audio_device(layer, true, std::nullopt)->id, 1);
  EXPECT_EQ(find_audio_device(layer, false, "USB Desk")->id, 2);
  FakeLayer empty;
  EXPECT_TRUE(list_audio_devices(empty, true).empty());
  EXPECT_FALSE(find_audio_device(empty, false, "Speakers"));
}

// Health reports go straight from the test to the watcher, so the status can be read right after
// each call. The speakers open first because a watcher registered by them would otherwise be
// hidden by the microphone's.
TEST(DeviceChoices, TheMicrophoneStatusFollowsItsDevice) {
  Rig rig;
  add_studio(*rig.layer);
  rig.speakers("USB Desk");
  EXPECT_FALSE(rig.layer->last_watch) << "the speakers are not watched";
  rig.mic("USB Desk");
  ASSERT_TRUE(rig.layer->last_watch);
  const std::string paused =
      "Microphone problem: The computer paused USB Desk. It comes back by itself; if it does "
      "not, press Try again";
  const std::string gone =
      "Microphone problem: USB Desk was disconnected. Plug it back in and press Try again, or "
      "pick another input";
  // The order matters: Running comes after Paused to show that the text returns to "Listening" by
  // itself, without a new choice.
  const std::pair<StreamHealth, std::string> steps[] = {
      {StreamHealth::Paused, paused},
      {StreamHealth::Running, "Listening: USB Desk"},
      {StreamHealth::ServerGone, "Microphone problem: The computer's sound system stopped. Press "
                                 "Try again"},
      {StreamHealth::DeviceGone, gone},
  };
  for (const auto& [health, text] : steps) {
    rig.layer->last_watch(health);
    EXPECT_EQ(rig.mic_status->get(), text);
  }
  // A device that goes while its stream starts is not hidden by the start.
  rig.layer->health_while_starting = StreamHealth::DeviceGone;
  // play() reports DeviceGone and then still returns success. Writing "Listening" after that
  // success would cover the report, so the disconnected text must be the one left.
  rig.mic("USB Desk");
  EXPECT_EQ(rig.mic_status->get(), gone);
  rig.mic(std::nullopt);
  // Turning the microphone off destroys its stream, and the fake clears the watcher with it, so a
  // late report can't replace "Microphone off".
  EXPECT_FALSE(rig.layer->last_watch);
  EXPECT_EQ(rig.mic_status->get(), "Microphone off");
}

// Despite its name the thread function is called directly on the test's thread, with both choices
// already queued. This makes the run repeatable and lets the results be checked without waiting.
TEST(DeviceChoices, ThreadRunsChoicesInOrderAndReleasesOnClose) {
  auto layer = std::make_shared<FakeLayer>();
  add_studio(*layer);
  auto mic_ring = std::make_shared<SampleRing>();
  auto room_ring = std::make_shared<SampleRing>();
  SharedText mic_status = std::make_shared<SharedValue<std::string>>("Microphone off");
  SharedText speaker_status = std::make_shared<SharedValue<std::string>>("Speakers not started");
  auto [tx, rx] = unbounded_channel<DeviceChoice>();
  ASSERT_TRUE(tx.send({DeviceChoice::Kind::Speakers, std::nullopt}));
  ASSERT_TRUE(tx.send({DeviceChoice::Kind::Microphone, "USB Desk"}));
  // The sender has to go before the call below: that call occupies this thread, so nothing here
  // could close the channel once it has begun.
  tx.reset();
  audio_devices_thread(std::move(rx), [layer] { return layer; }, mic_ring, room_ring, mic_status,
                       speaker_status);
  // The texts of both choices remain after the function returns, though its streams are closed by
  // then, as the zero count below shows.
  EXPECT_EQ(speaker_status->get(), "Room sound: Speakers");
  EXPECT_EQ(mic_status->get(), "Listening: USB Desk");
  EXPECT_EQ(layer->open_streams, 0);
}

// Choosing devices before they are started must neither open anything nor change the status texts.
// Stopping then has nothing to wait for, so it reports true even with 0.0.
TEST(AudioDevices, ChoicesBeforeStartAreDropped) {
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  audio->set_mic_device("");
  audio->set_speaker_device("Speakers");
  EXPECT_EQ(audio->mic_status(), "Microphone off");
  EXPECT_EQ(audio->speaker_status(), "Speakers not started");
  EXPECT_TRUE(audio->stop_devices(0.0));
}

}  // namespace
}  // namespace vesperine
