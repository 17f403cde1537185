/*
 * Connects the page's update commands to the proxy, diagnostics and updater modules. The proxy and
 * diagnostic commands are stateless and answer directly. The two updater plugin commands share one
 * lazily built UpdaterCommands object, whose endpoint and key come from the plugin configuration
 * in the application context. Plugin results pass through one helper that turns JSON into compact
 * text and passes errors on.
 */
#include "lib/update_commands.hpp"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "appcontext/application_context.hpp"
#include "diagnostics/diagnose_update_connection.hpp"
#include "proxy/resolve_proxy.hpp"
#include "updater/updater_commands.hpp"

namespace mervane::lib {
namespace {

std::string compact(const nlohmann::json& value) {
  // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
  // default handler would throw. The indent of -1 keeps the output on one line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

shell::CommandResult reply(std::expected<nlohmann::json, std::string> result) {
  if (!result) return std::unexpected(result.error());
  return compact(*result);
}

// The updater's settings in the context: {"endpoints": [...], "pubkey": "..."}.
const nlohmann::json* updater_config(shell::AppHandle& app) {
  const auto& plugins = app.context().config.plugins;
  if (!plugins.is_object() || !plugins.contains("updater")) return nullptr;
  const auto& config = plugins["updater"];
  // Points into the configuration rather than at a copy, so the result must not outlive it.
  // Callers have to handle null.
  return config.is_object() ? &config : nullptr;
}

std::string first_endpoint(shell::AppHandle& app) {
  const auto* config = updater_config(app);
  if (config == nullptr || !config->contains("endpoints")) return {};
  const auto& endpoints = (*config)["endpoints"];
  // Only the first entry counts: ["a","b"] gives "a", while an empty list or a first entry that is
  // not a string gives an empty result. The emptiness test must precede the access to element 0.
  if (!endpoints.is_array() || endpoints.empty() || !endpoints[0].is_string()) return {};
  return endpoints[0].get<std::string>();
}

// Starts from the defaults and then overrides them: the install target only when one was given,
// the endpoint and the key in every case.
updater::UpdaterSettings settings_from(shell::AppHandle& app,
                                       const std::optional<updater::InstallTarget>& target) {
  auto settings = updater::default_updater_settings();
  if (target) settings.target = *target;
  settings.endpoint = first_endpoint(app);
  const auto* config = updater_config(app);
  settings.public_key =
      config != nullptr && config->contains("pubkey") && (*config)["pubkey"].is_string()
          ? (*config)["pubkey"].get<std::string>()
          : std::string();
  return settings;
}

// The update handles live as long as the plugin; the settings are read on the first call, when
// the application context exists.
class UpdaterState {
 public:
  explicit UpdaterState(std::optional<updater::InstallTarget> target)
      : target_(std::move(target)) {}

  updater::UpdaterCommands& commands(shell::AppHandle& app) {
    // Concurrent first calls build a single object, and the others wait for it. If building
    // throws, the flag stays unset and the next call tries again. After success the settings are
    // fixed, so later configuration changes have no effect here.
    std::call_once(made_, [&] {
      commands_ = std::make_unique<updater::UpdaterCommands>(settings_from(app, target_));
    });
    return *commands_;
  }

 private:
  std::optional<updater::InstallTarget> target_;
  std::once_flag made_;
  std::unique_ptr<updater::UpdaterCommands> commands_;
};

}  // namespace

shell::CommandResult resolve_update_proxy_command(const CommandArgs& args, shell::AppHandle&) {
  const auto proxy = proxy::resolve_proxy(args.text("url"));
  // No proxy is answered as JSON null.
  return compact(proxy ? nlohmann::json(*proxy) : nlohmann::json(nullptr));
}

shell::CommandResult debug_proxy_detection_command(const CommandArgs& args, shell::AppHandle&) {
  return compact(nlohmann::json(proxy::proxy_detection_report(args.text("url"))));
}

shell::CommandResult diagnose_update_connection_command(const CommandArgs&, shell::AppHandle& app) {
  auto setup = diagnostics::default_diagnostic_setup();
  // Takes the endpoint the updater itself uses, so the diagnosis covers the same address as a real
  // update check.
  setup.manifest_url = first_endpoint(app);
  return diagnostics::serialize_connection_diagnosis(
      diagnostics::diagnose_update_connection(setup));
}

void add_updater_commands(shell::PluginRegistry& plugins,
                          std::optional<updater::InstallTarget> install_target) {
  // Both command closures hold this state, so an update handle given out by "check" is looked up
  // in the same object by "download_and_install". It lives until the last closure is gone.
  auto state = std::make_shared<UpdaterState>(std::move(install_target));
  plugins.add_command("updater", "check",
                      shell::PluginCommand{shell::Runs::task, [state](const nlohmann::json& args,
                                                                      shell::AppHandle& app) {
                                             return reply(state->commands(app).check(args));
                                           }});
  plugins.add_command(
      "updater", "download_and_install",
      shell::PluginCommand{
          shell::Runs::task, [state](const nlohmann::json& args, shell::AppHandle& app) {
            // The checks run from the outside in, so arguments that are no object, or an event
            // that is no string, fall back to the default name without throwing.
            const std::string event =
                args.is_object() && args.contains("event") && args["event"].is_string()
                    ? args["event"].get<std::string>()
                    : "updater://download-progress";
            // The progress callback captures `event` and `app` by reference, so it may be called
            // only until download_and_install returns.
            return reply(state->commands(app).download_and_install(
                args, [&](const nlohmann::json& payload) { app.emit(event, payload); }));
          }});
}

}  // namespace mervane::lib
