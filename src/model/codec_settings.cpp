// Root, settings, library and their list elements in the settings file.
#include <utility>

#include "model/codec.h"

namespace vesperine::codec {
namespace {

// Each reader below branches on a key's position in its table: "library" is at 1, so read_saved
// handles it in case 1. A table and its branches must change together, or a value lands in the
// wrong field. The last key falls to the default or else branch, so appending a key means giving
// the old last one a case of its own.
constexpr std::array<std::string_view, 3> kRootKeys{"settings", "library", "state"};
// Positions run from 0 to 13: "quality" is 2, "projector_display" is 11, and "translation" is 13,
// which read_settings takes in its default branch. The spellings must equal those in
// write_settings for a saved value to be found again.
constexpr std::array<std::string_view, 14> kSettingsKeys{
    "church_name",      "destinations",    "quality",           "bitrate_kbps",
    "encoder",          "record_dir",      "ffmpeg_path",       "mic_device",
    "output_device",    "record_with_live", "monitor_in_room",  "projector_display",
    "verses_per_slide", "translation"};
constexpr std::array<std::string_view, 5> kLibraryKeys{"songs", "people", "media", "playlist",
                                                       "caption_script"};
constexpr std::array<std::string_view, 5> kDestinationKeys{"service", "name", "server", "key",
                                                           "enabled"};
constexpr std::array<std::string_view, 4> kSongKeys{"title", "author", "lyrics", "kind"};
constexpr std::array<std::string_view, 2> kPersonKeys{"name", "title"};
constexpr std::array<std::string_view, 2> kMediaFileKeys{"path", "kind"};

}  // namespace

void write_destination(JsonWriter& w, const Destination& v) {
  w.begin_object();
  w.key("service");
  w.string(v.service);
  w.key("name");
  w.string(v.name);
  w.key("server");
  w.string(v.server);
  w.key("key");
  w.string(v.key);
  w.key("enabled");
  w.boolean(v.enabled);
  w.end_object();
}

// Unlike read_settings, this keeps what read_record returns and hands it to require_all with 5,
// the length of kDestinationKeys. A key added to the table needs that number raised too.
Destination read_destination(JsonReader& r) {
  Destination v;
  const uint32_t seen = read_record(r, kDestinationKeys, [&](size_t i) {
    switch (i) {
      case 0: v.service = r.read_string(); break;
      case 1: v.name = r.read_string(); break;
      case 2: v.server = r.read_string(); break;
      case 3: v.key = r.read_string(); break;
      default: v.enabled = r.read_bool(); break;
    }
  });
  require_all<5>(r, seen);
  return v;
}

void write_song(JsonWriter& w, const Song& v) {
  w.begin_object();
  w.key("title");
  w.string(v.title);
  w.key("author");
  w.string(v.author);
  w.key("lyrics");
  w.string(v.lyrics);
  w.key("kind");
  write_enum(w, v.kind);
  w.end_object();
}

Song read_song(JsonReader& r) {
  Song v;
  const uint32_t seen = read_record(r, kSongKeys, [&](size_t i) {
    switch (i) {
      case 0: v.title = r.read_string(); break;
      case 1: v.author = r.read_string(); break;
      case 2: v.lyrics = r.read_string(); break;
      default: v.kind = read_enum<SlideKind>(r); break;
    }
  });
  require_all<4>(r, seen);
  return v;
}

void write_person(JsonWriter& w, const Person& v) {
  w.begin_object();
  w.key("name");
  w.string(v.name);
  w.key("title");
  w.string(v.title);
  w.end_object();
}

Person read_person(JsonReader& r) {
  Person v;
  // With two keys no switch is needed: position 0 picks name, position 1 picks title, and the
  // string is read into the chosen field. A third key would also end up in title.
  const uint32_t seen = read_record(r, kPersonKeys, [&](size_t i) {
    (i == 0 ? v.name : v.title) = r.read_string();
  });
  require_all<2>(r, seen);
  return v;
}

void write_media_file(JsonWriter& w, const MediaFile& v) {
  w.begin_object();
  w.key("path");
  w.string(v.path);
  w.key("kind");
  write_enum(w, v.kind);
  w.end_object();
}

MediaFile read_media_file(JsonReader& r) {
  MediaFile v;
  const uint32_t seen = read_record(r, kMediaFileKeys, [&](size_t i) {
    if (i == 0) {
      v.path = r.read_string();
    } else {
      v.kind = read_enum<MediaKind>(r);
    }
  });
  require_all<2>(r, seen);
  return v;
}

// Each key call is followed by exactly one value, and the keys go out in the order of
// kSettingsKeys. All 14 are written, even for empty strings.
void write_settings(JsonWriter& w, const Settings& v) {
  w.begin_object();
  w.key("church_name");
  w.string(v.church_name);
  w.key("destinations");
  w.begin_array();
  // With no destinations the file still holds an empty array. That differs from leaving the key
  // out, which on reading would keep the fallback list.
  for (const Destination& d : v.destinations) write_destination(w, d);
  w.end_array();
  w.key("quality");
  write_enum(w, v.quality);
  w.key("bitrate_kbps");
  w.uint(v.bitrate_kbps);
  w.key("encoder");
  w.string(v.encoder);
  w.key("record_dir");
  w.string(v.record_dir);
  w.key("ffmpeg_path");
  w.string(v.ffmpeg_path);
  w.key("mic_device");
  w.string(v.mic_device);
  w.key("output_device");
  w.string(v.output_device);
  w.key("record_with_live");
  w.boolean(v.record_with_live);
  w.key("monitor_in_room");
  w.boolean(v.monitor_in_room);
  w.key("projector_display");
  w.uint(v.projector_display);
  w.key("verses_per_slide");
  w.uint(v.verses_per_slide);
  w.key("translation");
  w.string(v.translation);
  w.end_object();
}

// The fallback comes in by value and only fields whose keys turn up are overwritten, so a missing
// key keeps what the caller passed. That is why the result of read_record is not checked here.
Settings read_settings(JsonReader& r, Settings v) {
  read_record(r, kSettingsKeys, [&](size_t i) {
    switch (i) {
      case 0: v.church_name = r.read_string(); break;
      case 1: v.destinations = read_list<Destination>(r, read_destination); break;
      case 2: v.quality = read_enum<Quality>(r); break;
      // read_uint fails above kU32Max before the cast runs, so an oversized number is reported
      // instead of being cut down to 32 bits.
      case 3: v.bitrate_kbps = static_cast<uint32_t>(r.read_uint(kU32Max)); break;
      case 4: v.encoder = r.read_string(); break;
      case 5: v.record_dir = r.read_string(); break;
      case 6: v.ffmpeg_path = r.read_string(); break;
      case 7: v.mic_device = r.read_string(); break;
      case 8: v.output_device = r.read_string(); break;
      case 9: v.record_with_live = r.read_bool(); break;
      case 10: v.monitor_in_room = r.read_bool(); break;
      case 11: v.projector_display = r.read_uint(kU64Max); break;
      case 12: v.verses_per_slide = r.read_uint(kU64Max); break;
      default: v.translation = r.read_string(); break;
    }
  });
  return v;
}

void write_library(JsonWriter& w, const Library& v) {
  w.begin_object();
  w.key("songs");
  w.begin_array();
  for (const Song& s : v.songs) write_song(w, s);
  w.end_array();
  w.key("people");
  w.begin_array();
  for (const Person& p : v.people) write_person(w, p);
  w.end_array();
  w.key("media");
  w.begin_array();
  for (const MediaFile& m : v.media) write_media_file(w, m);
  w.end_array();
  w.key("playlist");
  write_string_list(w, v.playlist);
  w.key("caption_script");
  w.string(v.caption_script);
  w.end_object();
}

// The library itself may lack keys, but its list elements may not: read_song, read_person and
// read_media_file each end in require_all.
Library read_library(JsonReader& r) {
  Library v;  // every key may be missing: empty lists
  read_record(r, kLibraryKeys, [&](size_t i) {
    switch (i) {
      case 0: v.songs = read_list<Song>(r, read_song); break;
      case 1: v.people = read_list<Person>(r, read_person); break;
      case 2: v.media = read_list<MediaFile>(r, read_media_file); break;
      case 3: v.playlist = read_string_list(r); break;
      default: v.caption_script = r.read_string(); break;
    }
  });
  return v;
}

void write_saved(JsonWriter& w, const Saved& v) {
  w.begin_object();
  w.key("settings");
  write_settings(w, v.settings);
  w.key("library");
  write_library(w, v.library);
  w.key("state");
  write_live_state(w, v.state);
  w.end_object();
}

Saved read_saved(JsonReader& r) {
  Saved v;
  bool has_settings = false;
  read_record(r, kRootKeys, [&](size_t i) {
    switch (i) {
      case 0:
        // The defaults go in as the fallback, so a file whose settings hold just "church_name"
        // still yields a full Settings.
        v.settings = read_settings(r, Settings::defaults());
        has_settings = true;
        break;
      case 1: v.library = read_library(r); break;
      default: v.state = read_live_state(r); break;
    }
  });
  // Without a "settings" key read_settings did not run, so the defaults are set here. An empty
  // settings object gives the same result, since each field then keeps its fallback.
  if (!has_settings) v.settings = Settings::defaults();
  return v;
}

}  // namespace vesperine::codec
