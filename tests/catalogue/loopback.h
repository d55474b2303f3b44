#pragma once
// The loopback web service of the catalogue tests: a certificate made for
// the run, trusted by the client only through the CA file setting, and the
// Python service answering from files the tests write (see
// catalogue_server.py). One per test program; each test works under a
// path prefix of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace catalogue_testing {

namespace fs = std::filesystem;

class Loopback {
public:
  static Loopback& get() {
    static Loopback* one = [] {
      auto* made = new Loopback();
      // Gone with the program: the service stops and its folder is removed.
      std::atexit([] { delete one_; });
      one_ = made;
      return made;
    }();
    return *one;
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& ca() const { return ca_; }
  const fs::path& root() const { return dir_.path(); }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The service's API base for a prefix ("https://127.0.0.1:N/P/api/v1").
  std::string api(const std::string& prefix) const { return origin() + "/" + prefix + "/api/v1"; }
  fs::path folder(const std::string& prefix) const {
    fs::create_directories(root() / prefix);
    return root() / prefix;
  }
  // A file the service hands out at /fichiers/NAME.
  std::string serve(const std::string& name, const std::string& bytes) const {
    fs::create_directories(root() / "fichiers");
    testing_support::write_file(root() / "fichiers" / name, bytes);
    return origin() + "/fichiers/" + name;
  }
  // Every request so far whose path starts with the text.
  std::vector<nlohmann::json> requests(const std::string& path_prefix) const {
    std::vector<nlohmann::json> out;
    const fs::path log = root() / "requests.jsonl";
    if (!fs::exists(log)) return out;
    const std::string text = testing_support::read_file(log);
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      auto r = nlohmann::json::parse(text.substr(at, end - at));
      if (r["path"].get<std::string>().rfind(path_prefix, 0) == 0) out.push_back(std::move(r));
      at = end + 1;
    }
    return out;
  }

private:
  Loopback() {
    const std::string cert = (dir_.path() / "cert.pem").string(), key = (dir_.path() / "key.pem").string();
    auto made = platform::run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                              std::chrono::seconds(60));
    if (!made.ok() || made->exit_code != 0) {
      ADD_FAILURE() << "certificate: " << (made.ok() ? made->err : made.error());
      return;
    }
    ca_ = cert;
    platform::SpawnOptions o;
    o.argv = {KELVARO_PYTHON, KELVARO_CATALOGUE_SERVER, cert, key, dir_.path().string()};
    o.pipe_stderr = false;
    auto child = platform::Child::spawn(o);
    if (!child.ok()) {
      ADD_FAILURE() << child.error();
      return;
    }
    server_ = std::make_unique<platform::Child>(std::move(child.value()));
    std::string line;
    char c;
    while (server_->read_stdout(&c, 1) == 1 && c != '\n') line += c;
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) ADD_FAILURE() << "service did not start: " << line;
  }

  static inline Loopback* one_ = nullptr;
  testing_support::TempDir dir_;
  std::unique_ptr<platform::Child> server_;
  int port_ = 0;
  std::string ca_;
};

}  // namespace catalogue_testing
