/*
 * Runs the test host as a child process in a throwaway home folder and speaks plain HTTP/1.1 to it
 * over loopback sockets. The constructor makes the folders, forks, and takes the port and token
 * from the first line the child prints; requests depend on both. Ordinary requests go through
 * round_trip, which opens a new connection and reads until the peer closes it, hence their
 * Connection: close header. The event stream instead keeps its socket open between open_events and
 * read_for. The destructor stops the child before deleting its folder.
 */
#include "testhost_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace mervane::testing {
namespace {

platform::UniqueFd connect_to(int port) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the test host");
  }
  return fd;
}

void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop resumes at the offset. MSG_NOSIGNAL turns a
    // closed peer into an error return; otherwise SIGPIPE could kill the test process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
}

// The body of a chunked response.
std::string dechunk(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const auto line_end = body.find("\r\n", pos);
    if (line_end == std::string::npos) break;
    // stoul stops at the first character that is not a hex digit, so a chunk extension after ';'
    // is ignored. For "4\r\nabcd\r\n0\r\n\r\n", line_end is 1 and size 4, "abcd" is copied, pos
    // becomes 1+2+4+2 = 9, and the zero size there ends the loop.
    const std::size_t size = std::stoul(body.substr(pos, line_end - pos), nullptr, 16);
    if (size == 0) break;
    out += body.substr(line_end + 2, size);
    pos = line_end + 2 + size + 2;
  }
  return out;
}

HttpResponse round_trip(int port, const std::string& request) {
  const platform::UniqueFd fd = connect_to(port);
  send_all(fd.get(), request);
  std::string raw;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
  HttpResponse response;
  const auto head_end = raw.find("\r\n\r\n");
  // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12. A reply too short for that, or
  // without a complete head, gives the default response with status 0 instead of an exception.
  if (raw.size() < 12 || head_end == std::string::npos) return response;
  response.status = std::stoi(raw.substr(9, 3));
  std::string head = raw.substr(0, head_end);
  response.body = raw.substr(head_end + 4);
  // Lower-casing makes the header searches independent of case, and also means content_type comes
  // back in lower case. The body was cut from raw and keeps its case.
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head.find("transfer-encoding: chunked") != std::string::npos) {
    response.body = dechunk(response.body);
  }
  constexpr std::string_view type_header = "\r\ncontent-type: ";
  if (auto at = head.find(type_header); at != std::string::npos) {
    at += type_header.size();
    // When this is the last header, the find returns npos, and the oversized length makes substr
    // take the rest of head.
    response.content_type = head.substr(at, head.find("\r\n", at) - at);
  }
  return response;
}

}  // namespace

TestHostProcess::TestHostProcess(std::vector<std::pair<std::string, std::string>> environment) {
  char pattern[] = "/tmp/mervane-testhost-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  home_ = pattern;
  for (const char* dir : {"config", "data", "runtime"}) {
    std::filesystem::create_directories(home_ / dir);
  }
  std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);

  int ends[2];
  // Both ends close on exec, but the copy dup2 makes on stdout does not inherit that flag, so the
  // host keeps its output.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  platform::UniqueFd out_read(ends[0]), out_write(ends[1]);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out_write.get(), STDOUT_FILENO);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_ / "runtime").c_str(), 1);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("MERVANE_TEST_LOG_FILE", (home_ / "testhost.log").c_str(), 1);
    // Set after the defaults above, so a caller's value replaces one of the same name.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    const std::string program = std::string(MERVANE_BINARY_DIR) + "/mervane-testhost";
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The parent must drop its write end. Otherwise a child that exits early would never show as end
  // of file, and the read below would wait out its timeout.
  out_write.reset();
  std::string line;
  char c;
  pollfd waiting{out_read.get(), POLLIN, 0};
  // The ten seconds apply to each byte, not to the whole line.
  while (::poll(&waiting, 1, 10000) > 0 && ::read(out_read.get(), &c, 1) == 1 && c != '\n') {
    line += c;
  }
  out_read.reset();
  // http://127.0.0.1:PORT/?token=TOKEN
  const auto colon = line.rfind(':');
  const auto token_at = line.find("token=");
  if (colon == std::string::npos || token_at == std::string::npos) {
    throw std::runtime_error("the test host printed no address: " + line);
  }
  port_ = std::stoi(line.substr(colon + 1));
  token_ = line.substr(token_at + 6);
}

TestHostProcess::~TestHostProcess() {
  // The check matters because kill with -1 would signal every process it may reach. Waiting reaps
  // the child and ensures it no longer writes to the folder removed next.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

HttpResponse TestHostProcess::call(const std::string& name, const std::string& body,
                                   const std::string& content_type,
                                   const std::string& accept) const {
  // Begins with a line break because it is inserted right after the Content-Type value, whose line
  // is still open.
  const std::string accept_line = accept.empty() ? "" : "\r\nAccept: " + accept;
  return round_trip(port_, "POST /ipc/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test-Token: " +
                               token_ + "\r\nContent-Type: " + content_type + accept_line +
                               "\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body);
}

HttpResponse TestHostProcess::get(const std::string& path, bool with_token) const {
  const std::string token = with_token ? "X-Test-Token: " + token_ + "\r\n" : "";
  return round_trip(port_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + token +
                               "Connection: close\r\n\r\n");
}

HttpResponse TestHostProcess::post(const std::string& path, const std::string& body) const {
  return round_trip(port_,
                    "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test-Token: " + token_ +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::vector<std::string> TestHostProcess::log_records() const {
  std::vector<std::string> records;
  std::ifstream file(home_ / "testhost.log", std::ios::binary);
  constexpr std::size_t kTimePrefix = std::string_view("[YYYY-MM-DD][hh:mm:ss]").size();
  for (std::string line; std::getline(file, line);) {
    // The prefix is 12 + 10 = 22 characters long; a line no longer than that is kept whole. A log
    // that cannot be opened gives an empty list.
    records.push_back(line.size() > kTimePrefix ? line.substr(kTimePrefix) : line);
  }
  return records;
}

platform::UniqueFd TestHostProcess::open_events() const {
  platform::UniqueFd fd = connect_to(port_);
  send_all(fd.get(),
           "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test-Token: " + token_ + "\r\n\r\n");
  // Wait for the stream's opening comment, so events sent next are not lost.
  std::string head;
  char buffer[4096];
  pollfd waiting{fd.get(), POLLIN, 0};
  // Searches everything received so far, since the marker may be split between two reads. Bytes
  // that arrive together with it are dropped.
  while (head.find(": connected") == std::string::npos && ::poll(&waiting, 1, 5000) > 0) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return fd;
}

// Owns fd, so the connection closes on return. The deadline is fixed once and the remaining time
// recomputed each round, so a steady trickle of events cannot extend it.
std::string TestHostProcess::read_for(platform::UniqueFd fd, int millis) const {
  std::string text;
  char buffer[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // A negative timeout would make poll wait forever.
    if (left <= 0) break;
    pollfd waiting{fd.get(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace mervane::testing
