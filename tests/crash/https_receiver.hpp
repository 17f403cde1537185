// A tiny HTTPS server on 127.0.0.1 for tests: answers every request with a fixed status and keeps
// what it received. Serves on a thread of its own until destroyed.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.hpp"

struct ReceivedRequest {
  std::string method, target;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

class HttpsReceiver {
 public:
  HttpsReceiver(const std::filesystem::path& cert, const std::filesystem::path& key, int status);
  ~HttpsReceiver();
  int port() const { return port_; }
  std::vector<ReceivedRequest> requests() const;

 private:
  void serve();
  void handle(int fd);

  mervane::platform::UniqueFd listener_;
  int port_ = 0;
  int status_;
  void* context_ = nullptr;  // SSL_CTX
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// Makes a self-signed certificate for 127.0.0.1 in `folder` (cert.pem, key.pem) with openssl.
bool make_loopback_certificate(const std::filesystem::path& folder);
