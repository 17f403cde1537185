// The recovery step for files whose chain of earlier cross-reference sections is broken: every
// "/Prev" entry is blanked so that the reader loads the file from its last section alone.
#pragma once

#include <cstdint>
#include <vector>

namespace mervane::pdf {

// Blanks, in `bytes`, every "/Prev" together with the white space and digits that follow it.
// Returns whether at least one "/Prev" was found. The five bytes ending at the very last byte are
// not examined, nor is anything in fewer than 6 bytes.
bool blank_prev_entries(std::vector<std::uint8_t>& bytes);

}  // namespace mervane::pdf
