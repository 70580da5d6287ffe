// The settings file's text: one JSON document holding a Saved.
#pragma once

#include <string>
#include <string_view>

#include "model/saved.h"
#include "util/result.h"

namespace vesperine {

// The whole file text, byte for byte: "{", "settings", "library", "state", "}" with no line feed
// after it. Cannot fail: a non-finite float or invalid UTF-8 that slipped into the model is
// written as a readable stand-in.
std::string serialize_saved(const Saved& saved);

// Reads a whole settings file strictly: any rule violation makes the whole text unreadable.
// The error text is for developers only (logs, tests); it is never shown to the operator.
Result<Saved> parse_saved(std::string_view text);

}  // namespace vesperine
