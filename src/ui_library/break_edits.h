// The Breaks & ads tab's edits of the ad list and the break music, as pure functions on the
// records the tab works on (its copy of the break scene, the library, the App's music track).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/color.h"
#include "model/graphics.h"
#include "model/library.h"

namespace vesperine {

// The row buttons of one frame: "✕" removes ad `remove`; "↑" swaps ad `move_up` with the one
// before it. Positions outside the list (or "↑" on the first ad) change nothing.
void apply_ad_row_actions(std::vector<AdItem>& ads, std::optional<size_t> remove, std::optional<size_t> move_up);

// "Add ad": appends a text ad from the trimmed headline and details and empties both fields;
// a blank headline adds nothing and keeps what was typed. True when an ad was added.
bool add_text_ad(std::vector<AdItem>& ads, std::string& title, std::string& body, Rgb color);

// A picture or video ad of a chosen file; none for sound or unknown files.
std::optional<AdItem> ad_from_file(const std::string& path);

// "Add music files…": each path joins the music list unless it is there, and the media list as
// a sound unless a file with that path is there.
void add_music_files(Library& library, const std::vector<std::string>& paths);

// "✕" on music row `index`. The playing-track index moves with the list so that the marker
// stays on the playing row and the next track is the one after it: a removal before it moves
// it up. Removing the playing track itself takes the marker away (that sound plays on but is
// in no row) and makes the row that took its place `music_next`, played when the sound ends.
void remove_playlist_entry(std::vector<std::string>& playlist, std::optional<size_t>& music_track,
                           std::optional<size_t>& music_next, size_t index);

}  // namespace vesperine
