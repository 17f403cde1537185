/*
 * Evaluates a PAC script and turns its answer into a proxy list. run_pac_script builds a context,
 * installs the native functions, then the helpers, then the script, and calls FindProxyForURL; the
 * first exception skips the steps that follow. Time is bounded twice: the engine's watchdog stops
 * running JavaScript, and a deadline shared through Run stops new name look-ups.
 * proxy_list_from_pac_answer is separate and only parses text.
 */
#include "proxy/pac_script.hpp"

#include <JavaScriptCore/JavaScript.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <sstream>
#include <vector>

#include "proxy/pac_helpers.hpp"
#include "proxy/proxy_text.hpp"

// Exported by JavaScriptCore but not declared in its public headers: the watchdog that stops a
// script after a time limit.
extern "C" {
// These declarations must match the library's own exactly: the functions have C linkage, so the
// linker would accept a wrong parameter list without complaint.
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* context);
}

namespace mervane::proxy {
namespace {

using Clock = std::chrono::steady_clock;

// Lives on the stack of run_pac_script and is handed to the native functions as a raw pointer, so
// no script may run in the context after that function returns.
struct Run {
  Clock::time_point deadline;
};

struct StringDeleter {
  void operator()(OpaqueJSString* s) const { JSStringRelease(s); }
};
using JsString = std::unique_ptr<OpaqueJSString, StringDeleter>;

// The text is passed as a C string, so it ends at the first NUL byte it contains.
JsString js_string(const std::string& text) {
  return JsString(JSStringCreateWithUTF8CString(text.c_str()));
}

std::string to_utf8(JSStringRef s) {
  const size_t size = JSStringGetMaximumUTF8CStringSize(s);
  std::string out(size, '\0');
  // The count returned includes the terminating NUL, which must not stay in the string: "abc" is
  // counted as 4 and resized to 3.
  out.resize(JSStringGetUTF8CString(s, out.data(), size) - 1);
  return out;
}

// Blocks until the resolver answers. The hints restrict results to AF_INET, which is what makes
// the cast to sockaddr_in below valid; only the first result is used.
std::optional<std::string> first_ipv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return std::string(text);
}

// The first IPv4 address of an interface that is up and not the loopback; 127.0.0.1 otherwise.
std::string own_ipv4() {
  ifaddrs* list = nullptr;
  std::string address = "127.0.0.1";
  if (getifaddrs(&list) != 0) return address;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
    address = text;
    break;
  }
  freeifaddrs(list);
  return address;
}

JSValueRef dns_resolve(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argc,
                       const JSValueRef argv[], JSValueRef*) {
  // The private data is the Run that define_native attached to this function object.
  const auto* run = static_cast<const Run*>(JSObjectGetPrivate(function));
  // Past the deadline no more look-ups start: the watchdog only stops JavaScript, not a
  // look-up in progress.
  if (argc < 1 || (run && Clock::now() >= run->deadline)) return JSValueMakeNull(ctx);
  // Converting an object can run script code and throw. The result is then null and the script
  // sees null, as for a name that does not resolve.
  JsString arg(JSValueToStringCopy(ctx, argv[0], nullptr));
  if (!arg) return JSValueMakeNull(ctx);
  const auto address = first_ipv4(to_utf8(arg.get()));
  if (!address) return JSValueMakeNull(ctx);
  return JSValueMakeString(ctx, js_string(*address).get());
}

JSValueRef my_ip_address(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                         JSValueRef*) {
  return JSValueMakeString(ctx, js_string(own_ipv4()).get());
}

// A native function whose private data is the run (for its deadline).
void define_native(JSContextRef ctx, const char* name, JSObjectCallAsFunctionCallback call,
                   Run* run) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = name;
  definition.callAsFunction = call;
  JSClassRef cls = JSClassCreate(&definition);
  // The function object keeps its own reference to the class, so ours is released straight away.
  // Making the object a property of the global object keeps it from being garbage-collected.
  JSObjectRef function = JSObjectMake(ctx, cls, run);
  JSClassRelease(cls);
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), js_string(name).get(), function,
                      kJSPropertyAttributeNone, nullptr);
}

// Asked by the watchdog once the limit has passed; true ends the script, while false would let it
// go on.
bool terminate_always(JSContextRef, void*) {
  return true;
}

}  // namespace

std::optional<std::string> run_pac_script(const std::string& script, const std::string& url,
                                          const std::string& host,
                                          std::chrono::milliseconds time_limit) {
  // The deadline is a point in time and the watchdog takes a length in seconds, so 5000 ms is
  // passed on as 5.0. The clock is steady, so changes of the system time do not move the deadline.
  Run run{Clock::now() + time_limit};
  JSContextGroupRef group = JSContextGroupCreate();
  JSContextGroupSetExecutionTimeLimit(group, std::chrono::duration<double>(time_limit).count(),
                                      terminate_always, nullptr);
  JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(group, nullptr);
  std::optional<std::string> answer;
  define_native(ctx, "dnsResolve", dns_resolve, &run);
  define_native(ctx, "myIpAddress", my_ip_address, &run);
  JSValueRef exception = nullptr;
  JSEvaluateScript(ctx, js_string(std::string(pac_helpers_script())).get(), nullptr, nullptr, 1,
                   &exception);
  // The script runs after the helpers in the same global scope, so it can call them and may also
  // replace them.
  if (!exception) JSEvaluateScript(ctx, js_string(script).get(), nullptr, nullptr, 1, &exception);
  JSValueRef find = nullptr;
  if (!exception) {
    find = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx),
                               js_string("FindProxyForURL").get(), &exception);
  }
  // A missing FindProxyForURL reads as undefined and one that is not callable is no function; both
  // leave the answer empty.
  if (!exception && find && JSValueIsObject(ctx, find) &&
      JSObjectIsFunction(ctx, JSValueToObject(ctx, find, nullptr))) {
    const JSValueRef args[] = {JSValueMakeString(ctx, js_string(url).get()),
                               JSValueMakeString(ctx, js_string(host).get())};
    const JSValueRef result = JSObjectCallAsFunction(ctx, JSValueToObject(ctx, find, nullptr),
                                                     nullptr, 2, args, &exception);
    // Other types are not converted. A script returning null would otherwise give the text "null"
    // as its answer.
    if (!exception && result && JSValueIsString(ctx, result)) {
      JsString text(JSValueToStringCopy(ctx, result, nullptr));
      answer = to_utf8(text.get());
    }
  }
  // The JavaScript values belong to the context and die with it; the answer has already been
  // copied into a std::string.
  JSGlobalContextRelease(ctx);
  JSContextGroupRelease(group);
  return answer;
}

std::optional<std::string> proxy_list_from_pac_answer(const std::string& answer) {
  std::string list;
  std::stringstream entries(answer);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    std::istringstream words{std::string(trim_unicode_space(entry))};
    std::string type, address;
    words >> type >> address;
    for (auto& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tested before the address, because DIRECT has none and would otherwise be skipped as
    // incomplete instead of ending the list.
    if (type == "DIRECT") break;
    std::string proxy;
    if (address.empty()) continue;
    if (type == "PROXY" || type == "HTTP")
      proxy = address;
    else if (type == "HTTPS")
      proxy = "https://" + address;
    else if (type == "SOCKS" || type == "SOCKS5")
      proxy = "socks5://" + address;
    else if (type == "SOCKS4")
      proxy = "socks4://" + address;
    else
      continue;
    list += (list.empty() ? "" : ";") + proxy;
  }
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace mervane::proxy
