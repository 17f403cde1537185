#include "shell/webview_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <memory>
#include <optional>

#include "appcontext/serve_asset.hpp"
#include "common/utf8.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "shell/ui_bridge.hpp"
#include "shell/window_state.hpp"

namespace mervane::shell {
namespace {

constexpr std::string_view kOrigin = "app://localhost";

bool is_app_uri(std::string_view uri) {
  return uri == kOrigin || uri.starts_with(std::string(kOrigin) + "/");
}

// The schemes that may be handed to the desktop's handler. A link of another scheme, file: for
// example, is not opened from the page at all.
bool opens_outside(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:") ||
         uri.starts_with("tel:");
}

std::string read_stream(GInputStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char buffer[65536];
  while (true) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // Zero is the end of the stream and a negative count is a read error; both end the loop, and
    // the bytes gathered so far are returned.
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// The GBytes made in finish_request calls this when its last reference goes, which may be long
// after finish_request has returned.
void delete_string(gpointer text) {
  delete static_cast<std::string*>(text);
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& type,
                    std::string body) {
  // The body moves to a heap string that the GBytes borrows from, so a large file is not copied.
  // The string object itself has to stay in place: a short text such as "{}" may be stored inside
  // it, and its data pointer would change with a move.
  auto* owned = new std::string(std::move(body));
  g_autoptr(GBytes) bytes =
      g_bytes_new_with_free_func(owned->data(), owned->size(), delete_string, owned);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The response takes the headers over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Names the page's own origin, because the scheme is registered as CORS-enabled and the page's
  // fetches are checked against this header.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOrigin).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Answers a page call on the main thread and gives up the reference its request was kept by.
void answer_ui_call(WebKitURISchemeRequest* kept, CommandResult result, std::string_view accept) {
  g_autoptr(WebKitURISchemeRequest) request = kept;
  auto answer = http_answer(std::move(result), accept);
  finish_request(request, answer.status, std::string(answer.content_type), std::move(answer.body));
}

// A filter for the extensions in both cases: file names on Linux are case-sensitive, and "*.PDF"
// files are PDFs too.
GtkFileFilter* file_filter(const FileFilter& filter) {
  GtkFileFilter* made = gtk_file_filter_new();
  gtk_file_filter_set_name(made, filter.name.c_str());
  for (const auto& extension : filter.extensions) {
    std::string lower = extension, upper = extension;
    // The ASCII functions ignore the locale and leave the bytes of multi-byte UTF-8 characters as
    // they are.
    for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    gtk_file_filter_add_pattern(made, ("*." + lower).c_str());
    // "pdf" gives the patterns "*.pdf" and "*.PDF". An extension without letters, such as "001",
    // is the same in both cases and is added once.
    if (upper != lower) gtk_file_filter_add_pattern(made, ("*." + upper).c_str());
  }
  return made;
}

// The chosen file as a local path, or as a URL when it has none.
std::optional<FileDialogItem> chosen_item(GtkFileChooser* chooser) {
  g_autoptr(GFile) file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return std::nullopt;
  FileDialogItem item;
  g_autofree char* path = g_file_get_path(file);
  // Exactly one of the two fields gets set: `path` when GIO knows a local path for the file, `url`
  // otherwise.
  if (path != nullptr) {
    item.path = path;
  } else {
    g_autofree char* uri = g_file_get_uri(file);
    item.url = uri;
  }
  return item;
}

// GTK's native file chooser, driven on the main thread while the asking task waits.
class GtkFileDialogs final : public FileDialogs {
 public:
  explicit GtkFileDialogs(MainLoopApp& app) : app_(app) {}

  // Blocks the calling thread until the user has answered. It must not be called on the main
  // thread: the dialog's response arrives through the main loop, which would then be stuck in
  // future.get(). A cancelled dialog gives nullopt.
  std::optional<FileDialogItem> show(const FileDialogRequest& request) override {
    auto answer = std::make_shared<std::promise<std::optional<FileDialogItem>>>();
    auto future = answer->get_future();
    app_.run_on_main([request, answer]() { open(request, answer); });
    return future.get();
  }

 private:
  using Answer = std::shared_ptr<std::promise<std::optional<FileDialogItem>>>;

  static void open(const FileDialogRequest& request, Answer answer) {
    const bool save = request.kind == FileDialogKind::save_file;
    // Kept until it answers (on_response).
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    for (const auto& filter : request.filters) {
      gtk_file_chooser_add_filter(chooser, file_filter(filter));
    }
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      // Without a folder GTK starts in the working directory, wherever the program was started.
      if (request.folder) gtk_file_chooser_set_current_folder(chooser, request.folder->c_str());
      if (request.file_name) gtk_file_chooser_set_current_name(chooser, request.file_name->c_str());
    }
    // The signal carries a bare pointer, so the shared promise travels in a heap-allocated holder
    // that on_response deletes.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Answer(std::move(answer)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  static void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    // Takes over the reference that open() got when it created the dialog. It is dropped at the
    // end of this function, after chosen_item has read the file from the chooser.
    g_autoptr(GObject) dialog = G_OBJECT(native);
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    (*answer)->set_value(response == GTK_RESPONSE_ACCEPT ? chosen_item(GTK_FILE_CHOOSER(native))
                                                         : std::nullopt);
  }

  MainLoopApp& app_;
};

}  // namespace

// The GTK and WebKit side of WebviewApp, also handed out as its WindowControl. It outlives the
// window: `window` and `view` become null when the window is destroyed, and the control methods
// that touch the widgets test for that and then do nothing or answer an empty value.
struct WebviewApp::Impl final : WindowControl {
  WebviewApp& app;
  PluginRegistry& plugins;
  CommandChannel channel;
  WebviewOptions options;
  GtkFileDialogs dialogs;

  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  // True while run() is inside gtk_main; exit_loop uses it to quit the loop once at most.
  bool loop_running = false;
  // These three flags follow what the window manager reports in on_window_state_event. A request
  // to maximise does not change them by itself, so they lag behind the call.
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  // The size and place before maximising, which is what reopening should restore.
  WindowState normal;
  // The last button press on the page, for start_dragging.
  std::optional<GdkEventButton> last_press;
  // The drag whose files were dropped on the window and whose data is on its way. WebKit asks for
  // a drag's data while it only passes over the window too; that data is WebKit's.
  GdkDragContext* dropping = nullptr;
  // Set in create_window. As long as it is empty, save_state and restore_state do nothing.
  std::optional<std::filesystem::path> state_file;
  // Events sent while the page is (re)loading wait for it: before its document exists there is
  // no bridge to receive them, and a start-up event would be lost on a slow first load.
  struct PendingEvent {
    std::string script;
    EventTaken taken;
  };
  // Set when a load finishes and cleared when the next one starts; it decides whether
  // dispatch_event runs a script or queues it.
  bool page_ready = false;
  std::vector<PendingEvent> pending_events;

  Impl(WebviewApp& owner, PluginRegistry& registry, InvokeHandler handler, WebviewOptions opts)
      : app(owner),
        plugins(registry),
        channel(owner, registry, std::move(handler)),
        options(opts),
        dialogs(owner) {}

  // The window is built from the first configured entry, so the configuration must hold at least
  // one.
  const appcontext::WindowConfig& config() const { return app.context().config.windows.front(); }

  // --- WindowControl -----------------------------------------------------------------------
  std::string label() const override { return config().label; }
  std::string title() const override {
    return window ? gtk_window_get_title(GTK_WINDOW(window)) : "";
  }
  void minimize() override {
    if (window) gtk_window_iconify(GTK_WINDOW(window));
  }
  void toggle_maximize() override {
    if (!window) return;
    // Goes by the last reported state, so a window maximised through its title bar is restored
    // correctly too.
    if (maximized) {
      gtk_window_unmaximize(GTK_WINDOW(window));
    } else {
      gtk_window_maximize(GTK_WINDOW(window));
    }
  }
  void request_close() override {
    // A listener of the page decides (unsaved changes) and destroys the window itself. Without
    // one, or without a page able to answer, nothing else would: the window closes at once.
    app.emit(kCloseRequestedEvent, nullptr, [this](bool taken) {
      if (!taken) destroy();
    });
  }
  // The state is saved first, while the widget can still be asked for its size. The pointers are
  // cleared before gtk_widget_destroy because that call runs on_window_destroyed at once, and a
  // nested destroy() then returns at the null check. exit_loop is reached twice this way; its flag
  // makes the second call do nothing.
  void destroy() override {
    if (!window) return;
    save_state();
    GtkWidget* w = window;
    window = nullptr;
    view = nullptr;
    gtk_widget_destroy(w);
    app.exit_loop();
  }
  // GTK needs the button, the screen position and the time of the press that starts the drag,
  // which on_button_press recorded. Before the first press on the page there is nothing to drag
  // with, and the call does nothing.
  void start_dragging() override {
    if (!window || !last_press) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(last_press->button),
                               static_cast<gint>(last_press->x_root),
                               static_cast<gint>(last_press->y_root), last_press->time);
  }
  void set_focus() override {
    if (window) gtk_window_present(GTK_WINDOW(window));
  }
  bool is_maximized() const override { return maximized; }
  bool is_minimized() const override { return minimized; }
  bool is_visible() const override { return window && gtk_widget_get_visible(window); }
  bool is_focused() const override { return window && gtk_window_is_active(GTK_WINDOW(window)); }
  bool is_decorated() const override {
    return window && gtk_window_get_decorated(GTK_WINDOW(window));
  }
  bool is_fullscreen() const override { return fullscreen; }
  bool is_resizable() const override {
    return window && gtk_window_get_resizable(GTK_WINDOW(window));
  }
  Size inner_size() const override {
    if (!view) return {};
    // GTK measures in logical pixels; the result is in device pixels. A view 800 wide at scale 2
    // is reported as 1600.
    const double scale = scale_factor();
    return {static_cast<int>(gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale),
            static_cast<int>(gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale)};
  }
  Size outer_size() const override {
    if (!window) return {};
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    const double scale = scale_factor();
    return {static_cast<int>(w * scale), static_cast<int>(h * scale)};
  }
  Position inner_position() const override { return outer_position(); }
  Position outer_position() const override {
    if (!window) return {};
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    return {x, y};
  }
  double scale_factor() const override {
    return window ? gtk_widget_get_scale_factor(window) : 1.0;
  }

  // --- window state ------------------------------------------------------------------------
  void save_state() {
    if (!window || !state_file) return;
    // The file is read again and only this window's entry replaced, so entries under other labels
    // are written back with it.
    WindowStates states = load_window_states(*state_file);
    // A maximised or fullscreen window keeps the geometry from `normal`. One that was 1000 by 700
    // before it filled a 1920 by 1080 screen is saved as 1000 by 700 with `maximized` set;
    // otherwise the current size and place are used.
    WindowState s = normal;
    if (!maximized && !fullscreen) {
      gtk_window_get_size(GTK_WINDOW(window), &s.width, &s.height);
      gtk_window_get_position(GTK_WINDOW(window), &s.x, &s.y);
    }
    s.maximized = maximized;
    s.fullscreen = fullscreen;
    s.visible = gtk_widget_get_visible(window);
    s.decorated = gtk_window_get_decorated(GTK_WINDOW(window));
    states[config().label] = s;
    // A failed save is logged and goes no further, so it cannot keep the window from closing.
    if (auto saved = save_window_states(*state_file, states); !saved) {
      log::warn("app_lib", "failed to save the window state: " + saved.error());
    }
  }

  void restore_state() {
    if (!window || !state_file) return;
    auto states = load_window_states(*state_file);
    auto it = states.find(config().label);
    // Without a saved entry the window keeps the configured size and stays hidden until
    // show_window.
    if (it == states.end()) return;
    const WindowState& s = it->second;
    // A saved size below the configured minimum is raised to it: a saved width of 300 with a
    // minimum of 400 gives 400.
    gtk_window_resize(GTK_WINDOW(window), std::max(s.width, config().min_width),
                      std::max(s.height, config().min_height));
    gtk_window_move(GTK_WINDOW(window), s.x, s.y);
    // Maximising comes after the size and place are set, so that these are what the window returns
    // to when it is unmaximised.
    if (s.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_window_set_decorated(GTK_WINDOW(window), s.decorated ? TRUE : FALSE);
    // A window saved as hidden is not shown here, but neither is a visible one hidden.
    if (s.visible) gtk_widget_show_all(window);
  }

  // --- building the window -----------------------------------------------------------------
  void create_web_context() {
    const std::string identifier = app.context().config.identifier;
    auto data_dir = platform::local_data_dir();
    const std::filesystem::path base = data_dir ? *data_dir / identifier : "/tmp";
    // Persistent data so the page's storage survives restarts and kills.
    g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
        "base-data-directory", (base / "webview").c_str(), "base-cache-directory",
        (base / "webview-cache").c_str(), nullptr);
    web_context = webkit_web_context_new_with_website_data_manager(manager);
    // The page renders untrusted PDFs: keep the web process in its sandbox.
    webkit_web_context_set_sandbox_enabled(web_context, TRUE);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    webkit_web_context_register_uri_scheme(web_context, "app", on_app_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    // Secure and CORS-enabled, never "local": local would break module scripts.
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

    // Automation takes three steps that belong together: the context allows it here, the view is
    // created as controlled by it, and on_create_web_view hands that view to the session.
    if (options.automation) {
      webkit_web_context_set_automation_allowed(web_context, TRUE);
      g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
  }

  void create_window() {
    const auto& cfg = config();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), cfg.title.c_str());
    gtk_window_set_decorated(GTK_WINDOW(window), cfg.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), cfg.resizable ? TRUE : FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), cfg.width, cfg.height);
    GdkGeometry hints{};
    hints.min_width = cfg.min_width;
    hints.min_height = cfg.min_height;
    // The mask tells GTK which fields of `hints` count; the others are left at zero and ignored.
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    set_icon();
    // Gives `normal` a usable size from the start, for a window that is maximised before its first
    // configure event.
    normal.width = cfg.width;
    normal.height = cfg.height;

    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    // The bridge comes before the plugins' scripts in one text, so it has already run when theirs
    // start. The text is injected into the top frame at document start, ahead of the page's own
    // scripts; frames inside the page do not get it.
    const std::string scripts = std::string(ui_bridge_script()) + "\n" + plugins.ui_scripts();
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);

    // These properties can be given only while the view is being constructed, which is why it is
    // not made with a plain constructor call and set up afterwards.
    view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
        "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, MERVANE_DEVELOPER_TOOLS);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Driven by the window tests: the page's console goes to standard output, so a failed run
    // shows the page's own errors beside the application's log.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                                options.automation ? TRUE : FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Connected before the state is restored and the page loaded, so that on_load_changed sees the
    // first load from its start and the state flags follow a restored maximised window.
    connect_window_signals();
    connect_view_signals();

    state_file = window_state_path(app.context().config.identifier);
    restore_state();
    webkit_web_view_load_uri(view, (std::string(kOrigin) + "/" + cfg.url).c_str());
    // Creates the window's native resources without showing it; showing is left to restore_state
    // or show_window.
    gtk_widget_realize(window);
  }

  void set_icon() {
    const auto png = app.context().default_window_icon_png;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return;
    // The image is complete only after the loader is closed. The pixbuf belongs to the loader, and
    // the window takes its own reference. Data that is not a valid PNG leaves the window without
    // this icon.
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
      }
    }
  }

  void connect_window_signals() {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state_event), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure_event), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  }

  void connect_view_signals() {
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     nullptr);
  }

  // --- events to the page ------------------------------------------------------------------
  void dispatch_event(std::string script, EventTaken taken) {
    // Must run on the main thread, as WebKit calls do. With no view left, nobody can take the
    // event, and the sender is told so at once rather than left waiting.
    if (view == nullptr) {
      if (taken) taken(false);
      return;
    }
    if (!page_ready) {
      pending_events.push_back({std::move(script), std::move(taken)});
      return;
    }
    // The dispatch answers whether a listener took the event; on_event_dispatched passes it on.
    auto* answer = taken ? new EventTaken(std::move(taken)) : nullptr;
    // Without a `taken` callback no completion handler is passed, and the result of the script is
    // dropped.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr,
                                        answer ? on_event_dispatched : nullptr, answer);
  }

  static void on_event_dispatched(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the callback that dispatch_event allocated. It is not null here, because this
    // handler is passed only together with one, and it is called whether the script succeeded or
    // failed.
    const std::unique_ptr<EventTaken> taken(static_cast<EventTaken*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A page that could not run the dispatch (its process ended, or it has no bridge) has no
    // listener either.
    (*taken)(value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value));
  }

  // --- signal handlers (`data` is the Impl where one is passed) ------------------------------
  static Impl& self(gpointer data) { return *static_cast<Impl*>(data); }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    self(data).request_close();
    return TRUE;  // the window goes through destroy() only
  }

  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    Impl& impl = self(data);
    const auto state = event->new_window_state;
    impl.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    impl.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    impl.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  // Keeps `normal` current while the window is neither maximised nor fullscreen, so that
  // save_state can fall back on the last ordinary geometry.
  static gboolean on_configure_event(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    Impl& impl = self(data);
    if (!impl.maximized && !impl.fullscreen) {
      gtk_window_get_size(GTK_WINDOW(widget), &impl.normal.width, &impl.normal.height);
      gtk_window_get_position(GTK_WINDOW(widget), &impl.normal.x, &impl.normal.y);
    }
    return FALSE;
  }

  // Runs for destroy() and also when GTK destroys the window by another route. In the second case
  // this is what clears the pointers and ends the loop.
  static void on_window_destroyed(GtkWidget*, gpointer data) {
    Impl& impl = self(data);
    impl.window = nullptr;
    impl.view = nullptr;
    impl.app.exit_loop();
  }

  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    // The event is copied because GTK frees it after the handlers have run. The pointers inside
    // the copy are not kept alive, so later code may use only its plain values, as start_dragging
    // does. FALSE lets WebKit handle the press as well.
    self(data).last_press = *event;
    return FALSE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so the cast below would not hold for it.
    // FALSE leaves the choice to WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view target = uri ? uri : "";
    // A link that wants a new window goes to the desktop's handler if its scheme allows, and is
    // refused inside the application either way.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      if (opens_outside(target)) (void)open_with_default_handler(std::string(target));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // The window shows the application's own page and nothing else.
    if (is_app_uri(target) || target == "about:blank") return FALSE;
    // An outside link that would replace the page in this window is dropped, not opened in the
    // browser; that happens just for links asking for a new window.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A new window the page asks for: links to the outside open in the desktop's handler, and no
  // window is made.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && opens_outside(uri)) (void)open_with_default_handler(uri);
    return nullptr;
  }

  // Follows the page's own window.close(). The window goes directly, without the close-requested
  // event, since the page has already decided.
  static void on_view_close(WebKitWebView*, gpointer data) { self(data).destroy(); }

  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
    // Drags from inside the page stay the page's business.
    if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
    // Set before the data is requested, because on_drag_data_received accepts data for this
    // context alone. The pointer is compared there and not dereferenced.
    self(data).dropping = context;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    // TRUE claims the drop, which obliges this code to call gtk_drag_finish once the data has
    // come.
    return TRUE;
  }

  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                    GtkSelectionData* selection, guint, guint time, gpointer data) {
    Impl& impl = self(data);
    // Data asked for while the drag only passes over the window: the drag may still be cancelled.
    if (context != impl.dropping) return;
    impl.dropping = nullptr;
    const bool opened = impl.on_files_dropped(selection, x, y);
    // The third argument is FALSE so that the source does not delete the files, as it would after
    // a move.
    gtk_drag_finish(context, opened ? TRUE : FALSE, FALSE, time);
    // WebKit would otherwise navigate to the dropped file.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    Impl& impl = self(data);
    if (event == WEBKIT_LOAD_STARTED) impl.page_ready = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    // Has to be set before the queue is sent, or dispatch_event would put each event back into it.
    impl.page_ready = true;
    // The queue is emptied before the loop starts, so anything queued meanwhile goes into a fresh
    // vector and not into the one being walked. Events go out in the order they were sent.
    for (auto& pending : std::exchange(impl.pending_events, {})) {
      impl.dispatch_event(std::move(pending.script), std::move(pending.taken));
    }
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer) {
    log::warn("app_lib", std::string("failed to load ") + uri + ": " + error->message);
    // FALSE lets WebKit show its own error page.
    return FALSE;
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer) {
    log::error("app_lib", "the page's web process ended (reason " +
                              std::to_string(static_cast<int>(reason)) + ")");
  }

  static void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    self(data).on_app_request(request);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    Impl& impl = self(data);
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, "mervane");
    const auto& v = impl.app.context().package_info.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major),
                                        static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // Every automation session gets the one existing view; no further window is opened for it.
    return self(data).view;
  }

  // --- dropped files -------------------------------------------------------------------------
  // Answers whether the drop named any local file.
  bool on_files_dropped(GtkSelectionData* data, gint x, gint y) {
    nlohmann::json paths = nlohmann::json::array();
    g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
      // Gives null for anything but a file: address, so a web link dragged from a browser is
      // skipped. If nothing else was dropped, the drop is reported as failed.
      g_autofree gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
      // File names on Linux can be any bytes, but nlohmann::json refuses to write out text that is
      // not valid UTF-8.
      if (path != nullptr) paths.push_back(common::to_valid_utf8(path));
    }
    if (paths.empty()) return false;
    app.emit(kFileDropEvent, {{"paths", paths}, {"position", {{"x", x}, {"y", y}}}});
    return true;
  }

  // --- the app:// scheme ---------------------------------------------------------------------
  void on_app_request(WebKitURISchemeRequest* request) {
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    // "app://localhost/<path>[?query][#fragment]"
    std::string path = uri.substr(std::min(uri.size(), kOrigin.size()));
    if (path.empty()) path = "/";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method != nullptr && std::string_view(method) == "POST" && path.starts_with("/ipc/")) {
      // Cuts the five characters of "/ipc/", so "/ipc/open?x=1" is passed on as "open?x=1".
      // Requests with another method go to the assets even under /ipc/.
      on_ui_call(request, path.substr(5));
      return;
    }
    auto response = appcontext::serve_asset(app.context().assets, path);
    finish_request(request, response.status, response.content_type, std::move(response.body));
  }

  void on_ui_call(WebKitURISchemeRequest* request, std::string_view encoded_name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const char* accept = headers ? soup_message_headers_get_one(headers, "Accept") : nullptr;
    g_autoptr(GInputStream) body_stream = webkit_uri_scheme_request_get_http_body(request);
    std::string body = read_stream(body_stream);

    // The query and fragment are cut off before decoding: "a%3Fb?x=1" becomes "a%3Fb" and then
    // "a?b". Decoded first, the name would end at its own question mark.
    const std::string name =
        appcontext::percent_decode(encoded_name.substr(0, encoded_name.find_first_of("?#")));
    auto arguments = call_arguments_from_body(type ? type : "", std::move(body));
    // A body that cannot be read is answered here and never reaches the channel, so no reference
    // to the request is taken yet.
    if (!arguments) {
      finish_request(request, 400, "application/json", nlohmann::json(arguments.error()).dump());
      return;
    }
    // A request without an Origin header counts as the page's own. One from another origin is
    // still handed on, marked as not local.
    const bool local = origin == nullptr || std::string_view(origin) == kOrigin;
    UiCall call{name, std::move(*arguments), appcontext::Caller{local, label(), label()}};
    // Kept until answer_ui_call answers it on the main thread.
    auto* kept = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    // `accept` is copied because the header text belongs to the request.
    channel.handle(std::move(call), [kept, &app = app, accept = std::string(accept ? accept : "")](
                                        CommandResult result) {
      // The reply can arrive on any thread, while WebKit requests may be finished on the main
      // thread only. The result is moved along, not copied, since it can be large.
      app.run_on_main([kept, accept, result = std::move(result)]() mutable {
        answer_ui_call(kept, std::move(result), accept);
      });
    });
  }
};

// Creates no window yet; that happens in run(), and until then show_window answers false.
WebviewApp::WebviewApp(const appcontext::ApplicationContext& context, PluginRegistry& plugins,
                       InvokeHandler handler, WebviewOptions options)
    : MainLoopApp(context),
      impl_(std::make_unique<Impl>(*this, plugins, std::move(handler), options)) {}

// Defined here, where Impl is complete, because the unique_ptr has to be able to delete it.
WebviewApp::~WebviewApp() = default;

namespace {

// Lives on the stack of run() while gtk_main blocks there. `result` starts as success and changes
// when the set-up has run.
struct Start {
  WebviewApp* app;
  WebviewApp::SetupHook setup;
  std::expected<void, std::string> result;
};

// Runs the set-up once the loop runs; a failed set-up ends the loop.
gboolean run_setup(gpointer data) {
  auto* start = static_cast<Start*>(data);
  start->result = start->setup(*start->app);
  if (!start->result) start->app->exit_loop();
  // Removes the idle source, so the set-up runs once.
  return G_SOURCE_REMOVE;
}

}  // namespace

std::expected<void, std::string> WebviewApp::run(SetupHook setup) {
  // The context comes first because the view in create_window is constructed with it.
  impl_->create_web_context();
  impl_->create_window();

  Start start{this, std::move(setup), {}};
  g_idle_add(run_setup, &start);
  // Set before gtk_main, so that a failed set-up or an early close, both of which happen inside
  // the loop, can end it through exit_loop.
  impl_->loop_running = true;
  gtk_main();
  impl_->loop_running = false;
  // Holds the error text of a failed set-up; closing the window after a successful one returns
  // success.
  return start.result;
}

bool WebviewApp::show_window() {
  if (!impl_->window) return false;
  gtk_widget_show_all(impl_->window);
  return true;
}

void WebviewApp::save_window_state() {
  impl_->save_state();
}
void WebviewApp::restore_window_state() {
  impl_->restore_state();
}

void WebviewApp::send_event(std::string_view event, const nlohmann::json& payload,
                            EventTaken taken) {
  // The script is built on the calling thread, so `payload` need not outlive this call; the page
  // is touched on the main thread only.
  run_on_main(
      [this, script = event_dispatch_script(event, payload), taken = std::move(taken)]() mutable {
        impl_->dispatch_event(std::move(script), std::move(taken));
      });
}

FileDialogs& WebviewApp::file_dialogs() {
  return impl_->dialogs;
}

// Null for an unknown label or once the window is gone. The pointer stays owned by the
// application, and a caller that kept it past the window's end gets empty answers, not a dangling
// object.
WindowControl* WebviewApp::window(std::string_view label) {
  if (impl_->window == nullptr || label != impl_->label()) return nullptr;
  return impl_.get();
}

// The flag is cleared before quitting, so repeated calls, as from destroy(), quit once. Outside
// the loop this does nothing, where gtk_main_quit would complain.
void WebviewApp::exit_loop() {
  if (impl_->loop_running) {
    impl_->loop_running = false;
    gtk_main_quit();
  }
}

// Returns as soon as the launch is accepted or refused; how the opened program fares afterwards is
// not reported.
std::expected<void, std::string> open_with_default_handler(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return std::unexpected(error ? std::string(error->message) : "cannot open " + uri);
  }
  return {};
}

}  // namespace mervane::shell
