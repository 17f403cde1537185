// Writes an assembled document as a PDF 1.5 file: the objects in ascending id order, all of
// generation 0, followed by an uncompressed cross-reference stream that carries the trailer.
// Stream bytes are copied exactly as they are (still encoded) with a direct /Length; nothing is
// compressed or decompressed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_object.hpp"

namespace mervane::pdf {

struct NewDocument {
  // objects[i] is the object with id i + 1; an empty slot is written as a free entry.
  std::vector<std::optional<Object>> objects;
  ObjectId root;
};

// Writes `document` to the open file `fd` through an 8 KiB buffer; the file stays open. The error
// text is the operating system's or the reader's (for a source stream that cannot be read).
std::expected<void, std::string> write_document(const NewDocument& document, int fd);

}  // namespace mervane::pdf
