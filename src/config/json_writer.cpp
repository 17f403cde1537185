/*
 * Appends JSON text to one string, with a stack of flags, one per open container, deciding commas,
 * line breaks and indentation. Keys, scalars and opening brackets all go through before_item,
 * which writes whatever separates them from the text before. Nesting is not checked: callers must
 * put a key before each member's value and match every opening with a close. The free functions
 * turn strings and floating-point numbers into finished text that value can take.
 */
#include "config/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "config/config_json.hpp"

namespace mervane::config {

void JsonWriter::new_line() {
  out_ += '\n';
  out_.append(2 * has_items_.size(), ' ');
}

void JsonWriter::before_item() {
  // A value after its key stays on the key's line; the comma was already written for the key.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  if (layout_ == Layout::pretty) new_line();
}

void JsonWriter::key(std::string_view name) {
  before_item();
  out_ += json_string(name);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::value(std::string_view json) {
  before_item();
  out_ += json;
}

void JsonWriter::open(char bracket) {
  before_item();
  out_ += bracket;
  has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool had_items = has_items_.back();
  // Popped before the line break, so the bracket is indented like the line that opened the
  // container; an empty one stays "[]".
  has_items_.pop_back();
  if (had_items && layout_ == Layout::pretty) new_line();
  out_ += bracket;
}

std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
        // signed and be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

namespace {

// Lays out the shortest round-trip digits of a finite, non-zero value: plain notation when its
// decimal exponent lies in [lowest_plain, first_scientific), else d.ddd e±x.
template <typename Float>
std::string format_float(Float value, int lowest_plain, int first_scientific) {
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(value)) return "null";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  // e.g. "-1.2345e+03": sign, digits around the point, then the exponent.
  const std::size_t e_at = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e_at);
  const int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());

  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits(mantissa.substr(0, 1));
  // "1.2345" gives the digits 12345; a mantissa of one digit has no point to skip.
  if (mantissa.size() > 2) digits.append(mantissa.substr(2));

  if (exponent < lowest_plain || exponent >= first_scientific) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
    return out;
  }
  // 1.2e-03 becomes "0.", two zeros, then 12: 0.0012.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // With exponent 3 there are four integer digits: 12 is padded to 1200.0, 12345 is split into
  // 1234.5.
  const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integer_digits) {
    out += digits;
    out.append(integer_digits - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, integer_digits);
    out += '.';
    out.append(digits, integer_digits);
  }
  return out;
}

}  // namespace

// 1e-5 is still written 0.00001, while 1e16 becomes 1e+16.
std::string json_f64(double value) {
  return format_float(value, -5, 16);
}

// Formatted as a float, not widened, so 0.1f stays 0.1.
std::string json_f32(float value) {
  return format_float(value, -6, 13);
}

}  // namespace mervane::config
