/*
 * Walks JSON text once with a single cursor, pos_, handing out one scalar or one container opening
 * per next_value call. After an opening, the caller alternates next_key or next_element with
 * reading or skipping the value until the close is reported; open_ holds one entry per unclosed
 * container and tells whether a comma is due. The x of "nullx" is noticed only by the following
 * call, so finish must run after the top-level value. An error ends the read: the cursor is not
 * moved back, and the recorded column feeds position_suffix.
 */
#include "config/json_text_source.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "common/utf8.hpp"

namespace mervane::config {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for a character that is no hex digit; read_hex4 tests for that before using the result.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a well-formed number that the float parser could not represent lies above the range
// (an error) rather than below it (zero). Its first significant digit's power of ten decides.
bool overflows(std::string_view number) {
  if (!number.empty() && number.front() == '-') number.remove_prefix(1);
  const std::size_t exponent_at = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = number.substr(exponent_at + 1);
    bool negative = false;
    // read_number has already required a digit after the exponent mark, so digits is not empty
    // here.
    if (digits.front() == '+' || digits.front() == '-') {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    for (char c : digits) {
      // The cap keeps a long run of exponent digits from overflowing while still outweighing any
      // mantissa of realistic length.
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t integer_digits = point == std::string_view::npos ? mantissa.size() : point;
  long long power = 0;
  for (std::size_t i = 0, digit_index = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.') continue;
    if (mantissa[i] != '0') {
      // "250" gives 3 - 1 - 0 = 2 and "0.004" gives 1 - 1 - 3 = -3. So 0.004e-400 sums to -403 and
      // counts as zero, while 1e400 sums to 400 and is an overflow.
      power = static_cast<long long>(integer_digits) - 1 - static_cast<long long>(digit_index);
      break;
    }
    ++digit_index;
  }
  return power + exponent >= 0;
}

}  // namespace

void JsonTextSource::skip_white_space() {
  while (!at_end()) {
    const char c = peek();
    if (c == '\n') {
      ++pos_;
      // Lines are counted only here. That is enough because a raw newline can be consumed nowhere
      // else: read_string rejects control characters.
      ++line_;
      line_start_ = pos_;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else {
      return;
    }
  }
}

std::string JsonTextSource::fail(std::string message) {
  // The number of bytes consumed on this line is also the 1-based column of the last one consumed.
  error_column_ = pos_ - line_start_;
  return message;
}

std::string JsonTextSource::fail_at_next(std::string message) {
  // One further than fail, to point at the unread character: in "[1,]" the bracket is found at
  // offset 3 and reported as column 4. At the end of the text there is no such character, so
  // nothing is added.
  error_column_ = pos_ - line_start_ + (at_end() ? 0 : 1);
  return message;
}

std::string JsonTextSource::position_suffix() const {
  // Errors raised by the caller, such as a wrong type, set no column, so the count of consumed
  // bytes is used. Columns count bytes, not characters.
  const std::size_t column = error_column_.value_or(pos_ - line_start_);
  return " at line " + std::to_string(line_) + " column " + std::to_string(column);
}

Read<JsonToken> JsonTextSource::next_value() {
  skip_white_space();
  if (at_end()) return std::unexpected(fail("EOF while parsing a value"));
  switch (peek()) {
    case 'n':
      return read_literal("null", JsonToken{});
    case 't':
      return read_literal("true", JsonToken::of_bool(true));
    case 'f':
      return read_literal("false", JsonToken::of_bool(false));
    case '"': {
      auto text = read_string();
      if (!text) return std::unexpected(text.error());
      return JsonToken::of_string(std::move(*text));
    }
    case '[':
      return open_container(JsonToken::Kind::sequence);
    case '{':
      return open_container(JsonToken::Kind::map);
    default:
      if (peek() == '-' || is_digit(peek())) return read_number();
      return std::unexpected(fail_at_next("expected value"));
  }
}

Read<JsonToken> JsonTextSource::open_container(JsonToken::Kind kind) {
  // With 126 containers open the 127th is still accepted; with 127 open, 127 + 1 reaches the limit
  // and the bracket is refused unread.
  if (open_.size() + 1 >= kMaxJsonDepth)
    return std::unexpected(fail_at_next("recursion limit exceeded"));
  ++pos_;
  open_.push_back(Container{});
  return JsonToken::of(kind);
}

void JsonTextSource::close_container() {
  ++pos_;
  open_.pop_back();
}

Read<JsonToken> JsonTextSource::read_literal(std::string_view word, JsonToken token) {
  for (char expected : word) {
    if (at_end()) return std::unexpected(fail("EOF while parsing a value"));
    if (peek() != expected) return std::unexpected(fail_at_next("expected ident"));
    ++pos_;
  }
  return token;
}

Read<JsonToken> JsonTextSource::read_number() {
  const std::size_t start = pos_;
  const bool negative = peek() == '-';
  if (negative) ++pos_;

  // Takes one or more digits. The integer part, the fraction and the exponent all need at least
  // one, so "-", "1." and "1e" fail here.
  const auto digits = [&]() -> Read<void> {
    if (at_end()) return std::unexpected(fail("EOF while parsing a value"));
    if (!is_digit(peek())) return std::unexpected(fail_at_next("invalid number"));
    while (!at_end() && is_digit(peek())) ++pos_;
    return {};
  };

  // A leading zero must stand alone: "0" and "0.5" pass, "01" is refused.
  if (!at_end() && peek() == '0') {
    ++pos_;
    if (!at_end() && is_digit(peek())) return std::unexpected(fail_at_next("invalid number"));
  } else if (auto ok = digits(); !ok) {
    return std::unexpected(ok.error());
  }
  bool is_float = false;
  if (!at_end() && peek() == '.') {
    ++pos_;
    is_float = true;
    if (auto ok = digits(); !ok) return std::unexpected(ok.error());
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    ++pos_;
    is_float = true;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
    if (auto ok = digits(); !ok) return std::unexpected(ok.error());
  }
  const std::string_view number = text_.substr(start, pos_ - start);

  if (!is_float) {
    // The sign is parsed apart so that the magnitude 2^63 of the lowest signed value fits the
    // unsigned type.
    const std::string_view magnitude = negative ? number.substr(1) : number;
    std::uint64_t value = 0;
    const auto [end, ec] =
        std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
    constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
    if (ec == std::errc{}) {
      if (!negative) return JsonToken::of_unsigned(value);
      // "-0" has no integer form that keeps its sign, so it reads as the float -0.0.
      if (value != 0 && value <= kMostNegative) {
        // Unsigned subtraction wraps, so 5 becomes 2^64 - 5, which converts to -5; negating a
        // signed value instead would overflow for 2^63.
        return JsonToken::of_signed(static_cast<std::int64_t>(0 - value));
      }
    }
    // Integers beyond 64 bits fall through to the nearest float.
  }

  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars reports too large and too small alike and leaves value unchanged, so overflows must
  // tell them apart; a number too small becomes a zero that keeps its sign.
  if (ec == std::errc::result_out_of_range) {
    if (overflows(number)) return std::unexpected(fail("number out of range"));
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc{}) {
    return std::unexpected(fail("invalid number"));
  }
  return JsonToken::of_float(value);
}

Read<unsigned> JsonTextSource::read_hex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
    const int digit = hex_value(peek());
    if (digit < 0) return std::unexpected(fail_at_next("invalid escape"));
    value = value * 16 + static_cast<unsigned>(digit);
    ++pos_;
  }
  return value;
}

// Decodes the string at the cursor, which must stand on the opening quote, and leaves the cursor
// after the closing one. Used for keys as well as values.
Read<std::string> JsonTextSource::read_string() {
  ++pos_;  // the opening quote
  std::string out;
  while (true) {
    if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
    const unsigned char c = static_cast<unsigned char>(peek());
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c < 0x20) {
      return std::unexpected(
          fail_at_next("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (c >= 0x80) {
      // Multi-byte characters are copied whole once their encoding is checked; a length of 0 marks
      // a malformed sequence.
      const std::size_t length = common::utf8_sequence_length(text_.substr(pos_));
      if (length == 0) return std::unexpected(fail_at_next("invalid unicode code point"));
      out.append(text_.substr(pos_, length));
      pos_ += length;
      continue;
    }
    ++pos_;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (at_end()) return std::unexpected(fail("EOF while parsing a string"));
    const char escape = peek();
    ++pos_;
    switch (escape) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        auto code = read_hex4();
        if (!code) return std::unexpected(code.error());
        unsigned code_point = *code;
        // A low surrogate is valid only as the second half of a pair, which the branch below
        // consumes, so one met first is an error.
        if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
          return std::unexpected(fail("invalid unicode code point"));
        }
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
          // A text that ends here gives a shorter substr, which also fails the comparison.
          if (text_.substr(pos_, 2) != "\\u") {
            return std::unexpected(fail("lone leading surrogate in hex escape"));
          }
          pos_ += 2;
          auto low = read_hex4();
          if (!low) return std::unexpected(low.error());
          if (*low < 0xDC00 || *low > 0xDFFF) {
            return std::unexpected(fail("lone leading surrogate in hex escape"));
          }
          // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
        }
        common::append_utf8(out, code_point);
        break;
      }
      default:
        return std::unexpected(fail("invalid escape"));
    }
  }
}

// Needs a map as the innermost open container, with the previous key's value already read or
// skipped; otherwise that value stands where a comma is expected. Keys are returned as they come,
// repeated ones included.
Read<std::optional<std::string>> JsonTextSource::next_key() {
  skip_white_space();
  if (at_end()) return std::unexpected(fail("EOF while parsing an object"));
  if (peek() == '}') {
    close_container();
    return std::nullopt;
  }
  // The first key takes no comma before it; every later one needs exactly one.
  if (!open_.back().empty_so_far) {
    if (peek() != ',') return std::unexpected(fail_at_next("expected `,` or `}`"));
    ++pos_;
    skip_white_space();
    if (at_end()) return std::unexpected(fail("EOF while parsing an object"));
    if (peek() == '}') return std::unexpected(fail_at_next("trailing comma"));
  }
  if (peek() != '"') return std::unexpected(fail_at_next("key must be a string"));
  auto key = read_string();
  if (!key) return std::unexpected(key.error());
  skip_white_space();
  if (at_end()) return std::unexpected(fail("EOF while parsing an object"));
  if (peek() != ':') return std::unexpected(fail_at_next("expected `:`"));
  ++pos_;
  open_.back().empty_so_far = false;
  return std::optional<std::string>(std::move(*key));
}

Read<bool> JsonTextSource::next_element() {
  skip_white_space();
  if (at_end()) return std::unexpected(fail("EOF while parsing a list"));
  if (peek() == ']') {
    close_container();
    return false;
  }
  if (!open_.back().empty_so_far) {
    if (peek() != ',') return std::unexpected(fail_at_next("expected `,` or `]`"));
    ++pos_;
    skip_white_space();
    if (at_end()) return std::unexpected(fail("EOF while parsing a list"));
    if (peek() == ']') return std::unexpected(fail_at_next("trailing comma"));
  }
  // Set before the element is read, so the next call expects a comma or the closing bracket.
  open_.back().empty_so_far = false;
  return true;
}

// Lets a reader of a fixed number of elements close the sequence itself: after two elements,
// "[1,2]" closes, while the second comma of "[1,2,3]" is an error.
Read<void> JsonTextSource::end_sequence() {
  skip_white_space();
  if (at_end()) return std::unexpected(fail("EOF while parsing a list"));
  if (peek() == ']') {
    close_container();
    return {};
  }
  // Reported where the closing bracket was expected.
  if (peek() == ',') return std::unexpected(fail_at_next("trailing characters"));
  return std::unexpected(fail_at_next("expected `,` or `]`"));
}

// Reads the value through the same calls as a wanted one, so its syntax, strings and number ranges
// are checked in full. The recursion is bounded because open_container limits the depth.
Read<void> JsonTextSource::skip_value() {
  auto token = next_value();
  if (!token) return std::unexpected(token.error());
  if (token->kind == JsonToken::Kind::sequence) {
    while (true) {
      auto more = next_element();
      if (!more) return std::unexpected(more.error());
      if (!*more) return {};
      if (auto skipped = skip_value(); !skipped) return skipped;
    }
  }
  if (token->kind == JsonToken::Kind::map) {
    while (true) {
      auto key = next_key();
      if (!key) return std::unexpected(key.error());
      if (!*key) return {};
      if (auto skipped = skip_value(); !skipped) return skipped;
    }
  }
  return {};
}

Read<void> JsonTextSource::finish() {
  skip_white_space();
  if (!at_end()) return std::unexpected(fail_at_next("trailing characters"));
  return {};
}

}  // namespace mervane::config
