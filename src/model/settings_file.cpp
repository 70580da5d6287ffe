/*
 * Turns a Saved into JSON text and back, leaving the fields to codec and returning JsonReadError
 * as an Error.
 */
#include "model/settings_file.h"

#include "model/codec.h"
#include "model/json_writer.h"
#include "util/text.h"

namespace vesperine {

std::string serialize_saved(const Saved& saved) {
  JsonWriter writer;
  codec::write_saved(writer, saved);
  return writer.take();
}

Result<Saved> parse_saved(std::string_view text) {
  // Checked before parsing, so the reader is given only valid UTF-8.
  if (!utf8_valid_fast(text)) return Error{"the text is not valid UTF-8"};
  try {
    JsonReader reader(text);
    Saved saved = codec::read_saved(reader);
    reader.expect_end();
    return saved;
  } catch (const JsonReadError& error) {
    return Error{error.what()};
  }
}

}  // namespace vesperine
