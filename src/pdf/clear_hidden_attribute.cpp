/*
 * Clears the attribute only when the query says it is set; a query without an answer counts as not
 * hidden.
 */
#include "pdf/clear_hidden_attribute.hpp"

#include "log/log.hpp"
#include "platform/file_attributes.hpp"

namespace mervane::pdf {

void clear_hidden_attribute(const std::string& path) {
  if (platform::hidden_attribute(path).value_or(false)) {
    platform::remove_hidden_attribute(path);
    log::info("app_lib::pdf", "隠しファイル属性を解除しました: " + path);
  }
}

}  // namespace mervane::pdf
