/*
 * Serialises an assembled document to a file descriptor as PDF 1.5. The objects are written in
 * number order while their offsets are noted, then a cross-reference stream built from those
 * offsets, then the pointer to it. All output passes through one buffer that counts bytes, and the
 * offsets are correct only if the descriptor starts at the beginning of the file. A failed write
 * or an unreadable source stream is thrown as a private type and becomes an error text at the
 * entry point.
 */
#include "pdf/pdf_writer.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <qpdf/Pl_String.hh>
#include <string_view>

#include "platform/os_error.hpp"

namespace mervane::pdf {
namespace {

// Thrown only inside this file, to leave the recursive serialisation at the first failed write.
struct WriteFailure {
  std::string text;
};

// Collects small pieces into blocks of 8192 bytes. There is no flush on destruction, so whoever
// finishes writing must call `flush`, or the tail of the file is lost.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) {}
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  void put(std::string_view bytes) {
    if (bytes.size() >= buffer_.size()) {
      // Large pieces skip the buffer, but what is already waiting in it has to go out first to
      // keep the order.
      flush();
      write_all(bytes.data(), bytes.size());
    } else {
      if (used_ + bytes.size() > buffer_.size()) flush();
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    }
    // Counts bytes accepted, not bytes written, so `offset` is right even while data still waits
    // in the buffer.
    offset_ += bytes.size();
  }
  void put(char c) { put(std::string_view(&c, 1)); }
  void put_number(long long value) {
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so the
    // conversion cannot run out of room.
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    put(std::string_view(text, end - text));
  }

  std::uint64_t offset() const { return offset_; }
  std::string& scratch() { return scratch_; }

  void flush() {
    write_all(buffer_.data(), used_);
    used_ = 0;
  }

 private:
  [[noreturn]] static void fail(int code) { throw WriteFailure{platform::os_error_text(code)}; }

  void write_all(const char* data, std::size_t size) {
    while (size > 0) {
      // A write may take only part of the data; the loop goes on with the remainder.
      const ssize_t done = ::write(fd_, data, size);
      if (done < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      data += done;
      size -= static_cast<std::size_t>(done);
    }
  }

  int fd_;  // owned by the caller
  std::array<char, 8192> buffer_{};
  std::size_t used_ = 0;
  std::uint64_t offset_ = 0;
  std::string scratch_;
};

bool is_regular_name_byte(unsigned char c) {
  // The range test comes first because strchr would also match a zero byte, at the end of its
  // list.
  return c > 0x20 && c < 0x7F && std::strchr("()<>[]{}/%#", c) == nullptr;
}

void put_name(BufferedFile& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.put('/');
  // Unsigned, so that bytes above 127 give valid indexes into kHex. The name "A B" comes out as
  // /A#20B.
  for (unsigned char c : bytes) {
    if (is_regular_name_byte(c)) {
      out.put(static_cast<char>(c));
    } else {
      const char escaped[3] = {'#', kHex[c >> 4], kHex[c & 0xF]};
      out.put(std::string_view(escaped, 3));
    }
  }
}

// A literal string; line ends are escaped because a reader turns raw CR and CR LF into LF.
void put_string(BufferedFile& out, std::string_view bytes) {
  out.put('(');
  for (char c : bytes) {
    switch (c) {
      case '(':
        out.put("\\(");
        break;
      case ')':
        out.put("\\)");
        break;
      case '\\':
        out.put("\\\\");
        break;
      case '\r':
        out.put("\\r");
        break;
      case '\n':
        out.put("\\n");
        break;
      default:
        out.put(c);
    }
  }
  out.put(')');
}

void put_object(BufferedFile& out, const Object& object);

void put_dictionary(BufferedFile& out, const Dictionary& dict,
                    std::optional<std::uint64_t> stream_length = std::nullopt) {
  out.put("<<");
  bool length_written = false;
  for (const auto& [key, value] : dict.entries()) {
    put_name(out, key);
    // Without the space a number or keyword would run into the name before it.
    out.put(' ');
    // The source's own Length is replaced in place, since it may be a reference or may not match
    // the bytes written here.
    if (stream_length && key == "Length") {
      out.put_number(static_cast<long long>(*stream_length));
      length_written = true;
    } else {
      put_object(out, value);
    }
  }
  if (stream_length && !length_written) {
    out.put("/Length ");
    out.put_number(static_cast<long long>(*stream_length));
  }
  out.put(">>");
}

void put_stream(BufferedFile& out, const Stream& stream) {
  if (const auto* bytes = std::get_if<std::string>(&stream.data)) {
    put_dictionary(out, stream.dict, bytes->size());
    out.put("\nstream\n");
    out.put(*bytes);
  } else {
    // One stream at a time, through one buffer that keeps its memory from stream to stream.
    auto handle = std::get<QPDFObjectHandle>(stream.data);
    std::string& raw = out.scratch();
    raw.clear();
    try {
      Pl_String sink("raw stream", nullptr, raw);
      if (!handle.pipeStreamData(&sink, nullptr, 0, qpdf_dl_none)) {
        // WriteFailure does not derive from std::exception, so the handler below lets it through
        // unchanged.
        throw WriteFailure{"stream " + std::to_string(handle.getObjectID()) + " cannot be read"};
      }
    } catch (const std::exception& error) {
      throw WriteFailure{error.what()};
    }
    // The dictionary precedes the data but must state its length, so the stream is read completely
    // before this point.
    put_dictionary(out, stream.dict, raw.size());
    out.put("\nstream\n");
    out.put(raw);
  }
  // The line break before the keyword is not counted in Length.
  out.put("\nendstream");
}

void put_object(BufferedFile& out, const Object& object) {
  std::visit(
      [&out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Null>) {
          out.put("null");
        } else if constexpr (std::is_same_v<T, bool>) {
          out.put(value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.put_number(value);
        } else if constexpr (std::is_same_v<T, Real>) {
          out.put(value.text);
        } else if constexpr (std::is_same_v<T, String>) {
          put_string(out, value.bytes);
        } else if constexpr (std::is_same_v<T, Name>) {
          put_name(out, value.bytes);
        } else if constexpr (std::is_same_v<T, Array>) {
          out.put('[');
          for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out.put(' ');
            put_object(out, value[i]);
          }
          out.put(']');
        } else if constexpr (std::is_same_v<T, Dictionary>) {
          put_dictionary(out, value);
        } else if constexpr (std::is_same_v<T, Stream>) {
          put_stream(out, value);
        } else if constexpr (std::is_same_v<T, ObjectId>) {
          out.put_number(value.number);
          out.put(' ');
          out.put_number(value.generation);
          out.put(" R");
        }
      },
      object.value);
}

// Gives 1 for 0 and for 255, 2 for 256, and 3 for 70000.
int bytes_needed(std::uint64_t value) {
  int bytes = 1;
  while (value >>= 8) ++bytes;
  return bytes;
}

// Writes the most significant byte first: 70000 at width 3 gives 01 11 70 in hexadecimal.
void put_big_endian(std::string& out, std::uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

void write_body(BufferedFile& out, const NewDocument& document) {
  // The comment line of bytes above 127 tells transfer programs that the file is binary.
  out.put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");

  std::vector<std::optional<std::uint64_t>> offsets;
  offsets.reserve(document.objects.size());
  for (std::size_t i = 0; i < document.objects.size(); ++i) {
    const auto& object = document.objects[i];
    if (!object) {
      // An empty slot writes no object but keeps its place, so that later objects keep their
      // numbers.
      offsets.emplace_back();
      continue;
    }
    offsets.emplace_back(out.offset());
    // The object at index i gets number i + 1 and generation 0; a reference reaches it only when
    // its id says the same.
    out.put_number(static_cast<long long>(i + 1));
    out.put(" 0 obj\n");
    put_object(out, *object);
    out.put("\nendobj\n");
  }

  const std::uint64_t xref_offset = out.offset();
  // The cross-reference stream takes the number after the last object, and Size also counts entry
  // 0: five objects give number 6 and Size 7.
  const auto xref_number = static_cast<long long>(document.objects.size() + 1);
  const long long size = xref_number + 1;
  // This is the largest offset in the file, as the section comes last, so its width fits every
  // entry.
  const int offset_width = bytes_needed(xref_offset);

  std::string entries;
  // Each entry has one byte of type, the offset, and two bytes of generation.
  entries.reserve(static_cast<std::size_t>(size) * (3 + offset_width));
  auto add = [&](int type, std::uint64_t field2, std::uint16_t field3) {
    entries.push_back(static_cast<char>(type));
    put_big_endian(entries, field2, offset_width);
    put_big_endian(entries, field3, 2);
  };
  // Entry 0 is the head of the free list, with generation 65535 as the format requires.
  add(0, 0, 0xFFFF);
  for (const auto& offset : offsets) {
    if (offset) {
      add(1, *offset, 0);
    } else {
      add(0, 0, 0);
    }
  }
  // The cross-reference stream lists itself, and this entry has to come last to match its number.
  add(1, xref_offset, 0);

  out.put_number(xref_number);
  out.put(" 0 obj\n<</Type/XRef/Root ");
  out.put_number(document.root.number);
  out.put(' ');
  out.put_number(document.root.generation);
  out.put(" R/Size ");
  out.put_number(size);
  out.put("/W[1 ");
  out.put_number(offset_width);
  out.put(" 2]/Length ");
  out.put_number(static_cast<long long>(entries.size()));
  out.put(">>\nstream\n");
  out.put(entries);
  out.put("\nendstream\nendobj\nstartxref\n");
  out.put_number(static_cast<long long>(xref_offset));
  out.put("\n%%EOF\n");
}

}  // namespace

std::expected<void, std::string> write_document(const NewDocument& document, int fd) {
  BufferedFile out(fd);
  try {
    write_body(out, document);
    // Kept inside the try block because the last buffered bytes can fail to be written too. After
    // a failure the descriptor is still open and may hold part of a document.
    out.flush();
  } catch (const WriteFailure& failure) {
    return std::unexpected(failure.text);
  }
  return {};
}

}  // namespace mervane::pdf
