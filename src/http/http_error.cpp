/*
 * Joins the texts in stored order; without causes only the message remains.
 */
#include "http/http_error.hpp"

namespace mervane::http {

std::string HttpError::detailed_text() const {
  std::string text = message;
  for (const auto& cause : causes) text += ": " + cause;
  return text;
}

}  // namespace mervane::http
