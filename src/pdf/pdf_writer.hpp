// Writes an assembled document as a PDF 1.5 file: the objects in ascending id order, all of
// generation 0, followed by an uncompressed cross-reference stream that carries the trailer.
// Stream bytes are copied exactly as they are (still encoded) with a direct /Length; nothing is
// compressed or decompressed.
#pragma once

#include <sys/types.h>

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

struct WriteOptions {
  // Refuse an existing file (also a symbolic link) instead of truncating it: for temporary files
  // in folders that others may write to.
  bool create_new = false;
  // Permission bits for the new file; otherwise 0666 less the umask.
  std::optional<mode_t> mode;
  // Flush the file to the disk before closing it.
  bool sync = false;
};

// Creates (or truncates) `path` and writes `document` through an 8 KiB buffer. The error text is
// the operating system's or the reader's (for a source stream that cannot be read).
std::expected<void, std::string> write_document(const NewDocument& document,
                                                const std::string& path,
                                                const WriteOptions& options = {});

}  // namespace mervane::pdf
