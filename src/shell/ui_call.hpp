// One call of the page to the native side, as every transport (the window's app:// scheme, the
// test host's HTTP) delivers it, and how it is answered.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "appcontext/command_grant.hpp"

namespace mervane::shell {

// A call whose body was raw bytes rather than JSON arguments.
struct RawBody {
  std::string bytes;
};

using CallArguments = std::variant<nlohmann::json, RawBody>;

struct UiCall {
  std::string name;
  CallArguments arguments;
  appcontext::Caller caller;
};

// The compact JSON text of a result, or an error text (sent to the page as a JSON string). A
// command that answers bytes (a file's contents) answers them as they are, for a call that asks
// for them raw.
using CommandResult = std::expected<std::string, std::string>;

// Answers a call. Called exactly once, from any thread; transports bring the answer back to
// the thread that owns the connection.
using Reply = std::function<void(CommandResult)>;

inline constexpr std::string_view kRawType = "application/octet-stream";

// The HTTP form of an answer, shared by the transports: 200 with the result, or 400 with the
// error text as a JSON string. A result goes out as raw bytes when the call's Accept header asks
// for them (`accept`), as JSON otherwise; an error is always JSON text. The result is taken over,
// not copied: it may be a whole PDF file.
struct HttpAnswer {
  int status;
  std::string body;
  std::string_view content_type;
};
HttpAnswer http_answer(CommandResult result, std::string_view accept = {});

// Reads the arguments of a call from its HTTP body: raw bytes when the content type is
// application/octet-stream, JSON otherwise (an empty body is an empty object). A JSON body that
// does not parse is an error text.
std::expected<CallArguments, std::string> call_arguments_from_body(std::string_view content_type,
                                                                   std::string body);

}  // namespace mervane::shell
