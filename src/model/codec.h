// One writer and one strict reader per record of the settings file. A writer appends the record
// as a JSON value at the writer's position; a reader consumes exactly one value and throws
// JsonReadError on any rule violation.
#pragma once

#include "model/codec_common.h"
#include "model/library.h"
#include "model/live_state.h"
#include "model/saved.h"
#include "model/settings.h"

namespace vesperine::codec {

void write_media_ref(JsonWriter& w, const MediaRef& m);
MediaRef read_media_ref(JsonReader& r);
void write_slide(JsonWriter& w, const Slide& s);
Slide read_slide(JsonReader& r);
void write_background(JsonWriter& w, const Background& b);
Background read_background(JsonReader& r);
void write_look(JsonWriter& w, const Look& l);
Look read_look(JsonReader& r);
void write_output(JsonWriter& w, const OutputLive& o);
OutputLive read_output(JsonReader& r);
void write_cam_adjust(JsonWriter& w, const CamAdjust& c);
CamAdjust read_cam_adjust(JsonReader& r);
void write_live_state(JsonWriter& w, const LiveState& s);
LiveState read_live_state(JsonReader& r);

void write_lower_third(JsonWriter& w, const LowerThird& v);
LowerThird read_lower_third(JsonReader& r);
void write_title_card(JsonWriter& w, const TitleCard& v);
TitleCard read_title_card(JsonReader& r);
void write_caption(JsonWriter& w, const Caption& v);
Caption read_caption(JsonReader& r);
void write_ticker(JsonWriter& w, const Ticker& v);
Ticker read_ticker(JsonReader& r);
void write_logo(JsonWriter& w, const LogoBug& v);
LogoBug read_logo(JsonReader& r);
void write_ad(JsonWriter& w, const AdItem& v);
AdItem read_ad(JsonReader& r);
void write_break(JsonWriter& w, const BreakScene& v);
BreakScene read_break(JsonReader& r);

void write_destination(JsonWriter& w, const Destination& v);
Destination read_destination(JsonReader& r);
void write_song(JsonWriter& w, const Song& v);
Song read_song(JsonReader& r);
void write_person(JsonWriter& w, const Person& v);
Person read_person(JsonReader& r);
void write_media_file(JsonWriter& w, const MediaFile& v);
MediaFile read_media_file(JsonReader& r);
void write_settings(JsonWriter& w, const Settings& v);
// Keys the object lacks keep their value in `defaults`.
Settings read_settings(JsonReader& r, Settings defaults);
void write_library(JsonWriter& w, const Library& v);
Library read_library(JsonReader& r);

void write_saved(JsonWriter& w, const Saved& v);
Saved read_saved(JsonReader& r);

}  // namespace vesperine::codec
