// Sorts a failed HTTP request into the cause the user is told about, by the kind of failure and
// by keywords in the messages of the error and its causes.
#pragma once

#include "diagnostics/connection_diagnosis.hpp"
#include "http/http_error.hpp"

namespace mervane::diagnostics {

ConnectionErrorClass classify_connection_error(const http::HttpError& error);

}  // namespace mervane::diagnostics
