// The objects of a document being assembled: the PDF value kinds with references by object id,
// dictionaries that keep insertion order, and streams whose bytes are copied unchanged from a
// source (or, for streams made here, held in memory).
#pragma once

#include <compare>
#include <cstdint>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace mervane::pdf {

struct ObjectId {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;

  auto operator<=>(const ObjectId&) const = default;
};

// "(12, 0)", the form ids take in messages.
std::string to_string(ObjectId id);

struct Null {
  bool operator==(const Null&) const = default;
};
// A real number as its source wrote it, so that it is written back digit for digit.
struct Real {
  std::string text;
  bool operator==(const Real&) const = default;
};
// A string's bytes, after the source's escapes were resolved.
struct String {
  std::string bytes;
  bool operator==(const String&) const = default;
};
// A name's bytes without the leading slash and with #xx escapes resolved.
struct Name {
  std::string bytes;
  bool operator==(const Name&) const = default;
};

struct Object;
using Array = std::vector<Object>;

// An ordered map from name to object: setting a present key replaces its value in place, a new
// key is appended.
class Dictionary {
 public:
  using Entry = std::pair<std::string, Object>;

  const Object* find(std::string_view key) const;
  Object* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string key, Object value);
  // Whether `key` holds the name `name`.
  bool has_name(std::string_view key, std::string_view name) const;

  std::vector<Entry>& entries() { return entries_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Where a stream's bytes come from: a stream of a loaded source (its raw bytes, decrypted but
// still encoded), or bytes held here.
using StreamData = std::variant<QPDFObjectHandle, std::string>;

struct Stream {
  Dictionary dict;
  StreamData data;
};

struct Object {
  std::variant<Null, bool, std::int64_t, Real, String, Name, Array, Dictionary, Stream, ObjectId>
      value;

  Object() = default;
  template <typename T>
  requires(!std::is_same_v<std::decay_t<T>, Object>) Object(T v) : value(std::move(v)) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&value);
  }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

inline Object make_name(std::string bytes) {
  return Name{std::move(bytes)};
}

}  // namespace mervane::pdf
