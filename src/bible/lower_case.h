// Lower-casing many verse texts quickly, with the same full Unicode case mapping as to_lower
// (util/text.h). Building a Bible lower-cases about 31,000 verses before the first frame.
#pragma once

#include <string>
#include <string_view>

struct UCaseMap;

namespace vesperine::bible_detail {

bool is_ascii(std::string_view text);

class BulkLowerCaser {
 public:
  BulkLowerCaser();
  ~BulkLowerCaser();
  BulkLowerCaser(const BulkLowerCaser&) = delete;
  BulkLowerCaser& operator=(const BulkLowerCaser&) = delete;

  // Appends the lower-cased text to `out`. The text must be valid UTF-8.
  void append_lower(std::string& out, std::string_view text);

 private:
  UCaseMap* map_ = nullptr;  // root locale; none when ICU could not make one
};

}  // namespace vesperine::bible_detail
