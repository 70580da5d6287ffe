// The one record the settings file holds.
#pragma once

#include "model/library.h"
#include "model/live_state.h"
#include "model/settings.h"

namespace vesperine {

struct Saved {
  Settings settings;
  Library library;
  LiveState state;  // momentary parts are reset when the file is loaded

  friend bool operator==(const Saved&, const Saved&) = default;
};

}  // namespace vesperine
