// The two built-in Bibles, embedded into the program as gzip-compressed bytes.
#pragma once

#include <span>

namespace vesperine::assets {

std::span<const unsigned char> bible_web_tsv_gz();
std::span<const unsigned char> bible_kjv_tsv_gz();

}  // namespace vesperine::assets
