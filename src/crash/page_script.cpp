#include "crash/bridge.hpp"

namespace mervane::crash {

std::string page_error_script(const std::string& release) {
  std::string out(page_error_script_source());
  // The marker stands inside quotes, so that the script is valid as it lies in the tree.
  const std::string marker = "\"@RELEASE@\"";
  out.replace(out.find(marker), marker.size(), nlohmann::json(release).dump());
  return out;
}

}  // namespace mervane::crash
