/*
 * Runs a tiny HTTP server on a thread of its own. The constructor opens the socket and, for TLS,
 * makes the certificate before the thread starts; serve then takes one connection at a time, and
 * handle reads the headers, records the request, asks the handler and writes the reply. Handlers
 * run on the server's thread, so what they share with a test must be ready before a client calls.
 * The request list is locked because requests() copies it from the caller's thread.
 */
#include "local_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace mervane::test {
namespace {

platform::UniqueFd listen_on_loopback(std::uint16_t& port) {
  platform::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd.get(), 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  // The address was bound with port 0, so the system chose a free port and getsockname is needed
  // to learn which.
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

SSL_CTX* self_signed_context() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // The issuer is the subject's own name and the signature is made with the certificate's own key,
  // which makes it self-signed.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  // The context holds its own references to both, so these can be given up.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ctx;
}

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

std::string Request::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Names are compared without regard to case and the first match wins. A missing header gives
    // the same empty string as one without a value.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

LocalServer::LocalServer(Handler handler, Transport transport)
    : handler_(std::move(handler)), transport_(transport) {
  listen_fd_ = listen_on_loopback(port_);
  if (transport_ == Transport::tls_self_signed) tls_ = self_signed_context();
  thread_ = std::thread([this] { serve(); });
}

LocalServer::~LocalServer() {
  stopping_ = true;
  // The thread still uses the TLS context, so it has to end before the context is freed. A
  // connection being handled is finished first.
  thread_.join();
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LocalServer::url(const std::string& path) const {
  const char* scheme = transport_ == Transport::plain ? "http" : "https";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<Request> LocalServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalServer::serve() {
  while (!stopping_) {
    pollfd p{listen_fd_.get(), POLLIN, 0};
    // The limit of 50 ms lets the loop notice stopping_ even when no client comes.
    if (poll(&p, 1, 50) <= 0) continue;
    platform::UniqueFd fd(accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd) handle(std::move(fd));
  }
}

void LocalServer::handle(platform::UniqueFd connection) {
  const int fd = connection.get();
  // A silent client makes a read fail after five seconds, so it cannot hold up the only server
  // thread for good.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* ssl = nullptr;
  if (tls_) {
    // The client is expected to reject the certificate; the handshake just has to be attempted.
    ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    SSL_set_fd(ssl, fd);
    const int accepted = SSL_accept(ssl);
    if (accepted <= 0) {
      // A failed handshake can leave entries in this thread's OpenSSL error queue, where they
      // would confuse later calls.
      ERR_clear_error();
      SSL_free(ssl);
      return;
    }
  }
  auto read_some = [&](char* buf, int n) {
    return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(read(fd, buf, n));
  };
  auto write_all = [&](const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(write(fd, data.data() + done, data.size() - done));
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  };
  std::string raw;
  char buf[4096];
  while (raw.find("\r\n\r\n") == std::string::npos) {
    const int n = read_some(buf, sizeof buf);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  Request request;
  const auto first_end = raw.find("\r\n");
  const std::string first = raw.substr(0, first_end);
  const auto s1 = first.find(' ');
  const auto s2 = first.find(' ', s1 + 1);
  request.method = first.substr(0, s1);
  // In "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, so the target is the 12 characters
  // from position 4.
  request.target = first.substr(s1 + 1, s2 - s1 - 1);
  size_t pos = first_end == std::string::npos ? raw.size() : first_end + 2;
  while (pos < raw.size()) {
    const auto end = raw.find("\r\n", pos);
    // An empty line, where end equals pos, closes the headers; body bytes that came along are not
    // parsed.
    if (end == std::string::npos || end == pos) break;
    const std::string line = raw.substr(pos, end - pos);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers.emplace_back(line.substr(0, colon),
                                   line.substr(line.find_first_not_of(' ', colon + 1)));
    }
    pos = end + 2;
  }
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler runs, so the request is in the list by the time the client has
    // its answer.
    requests_.push_back(request);
  }
  const Reply reply = handler_(request);
  if (reply.never_answer) {
    if (ssl) SSL_free(ssl);  // keeps the descriptor open
    // The socket stays open until the server is destroyed, so the client keeps waiting instead of
    // seeing a close.
    held_.push_back(std::move(connection));
    return;
  }
  std::string out =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
  if (!reply.no_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [key, value] : reply.headers) out += key + ": " + value + "\r\n";
  out += "Connection: close\r\n\r\n";
  write_all(out);
  // HEAD gets the same headers as GET would, the length included, but no body.
  if (request.method != "HEAD") write_all(reply.body);
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

std::uint16_t closed_port() {
  std::uint16_t port = 0;
  listen_on_loopback(port);  // closed again at once
  return port;
}

}  // namespace mervane::test
