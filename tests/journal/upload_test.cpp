// Crash-report upload against a loopback HTTPS service started here, with a
// certificate made for the test and trusted through the CA file setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "journal/cible/cible.h"
#include "journal/layer.h"
#include "journal/rapports.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Keeps each record as level, logger name and bare message joined by "|", with no time, so tests
// can compare whole strings.
struct Records : spdlog::sinks::base_sink<std::mutex> {
  std::vector<std::string> lines;
  void sink_it_(const spdlog::details::log_msg& m) override {
    // The logger name and the payload are views that need not end in a null byte, so they are
    // copied by length.
    lines.push_back(std::string(spdlog::level::to_string_view(m.level).data()) + "|" +
                    std::string(m.logger_name.data(), m.logger_name.size()) + "|" +
                    std::string(m.payload.data(), m.payload.size()));
  }
  void flush_() override {}
};

// The certificate and the server are made once for the suite, while each test gets a new folder
// and a new record list. The server appends what it receives to a file of JSON lines, which
// requests() reads back. The first part of the URL path picks its answer: "/ok" gives 201,
// "/erreur" gives 500 and "/muet" stays silent.
class Upload : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const std::string cert = (dir_->path() / "cert.pem").string(), key = (dir_->path() / "key.pem").string();
    // The tests connect to an IP address, so the certificate needs that address as a subject
    // alternative name of type IP. -nodes leaves the key without a passphrase, so the server can
    // load it unattended.
    auto made = platform::run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                               "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                              std::chrono::seconds(30));
    ASSERT_TRUE(made.ok() && made->exit_code == 0) << (made.ok() ? made->err : made.error());
    ca_ = cert;
    requests_ = dir_->path() / "requests.jsonl";
    platform::SpawnOptions o;
    o.argv = {KELVARO_PYTHON, KELVARO_HTTPS_SERVER, cert, key, requests_.string()};
    o.pipe_stderr = false;
    auto child = platform::Child::spawn(o);
    ASSERT_TRUE(child.ok()) << child.error();
    server_ = new platform::Child(std::move(child.value()));
    // The server prints its port as its first output line, so this blocking read also waits for it
    // to start. If it exits early the loop ends, and atoi gives 0 for text that is no number.
    std::string line;
    char c;
    while (server_->read_stdout(&c, 1) == 1 && c != '\n') line += c;
    port_ = std::atoi(line.c_str());
    ASSERT_GT(port_, 0) << "server did not start: " << line;
  }
  static void TearDownTestSuite() {
    // The server goes before the folder that holds its certificate, key and request file.
    delete server_;
    delete dir_;
  }

  void SetUp() override {
    // A failed assertion in SetUpTestSuite just leaves that function, with port_ still 0. This
    // check then stops each test from running against a server that is not there.
    ASSERT_GT(port_, 0);
    records_ = std::make_shared<Records>();
    // The logger is shared by the process, so the sink is added beside those already there and
    // TearDown removes this one alone. Left in place, it would go on collecting records from later
    // tests.
    journal::target("kelvaro::journal")->sinks().push_back(records_);
  }
  void TearDown() override {
    auto& sinks = journal::target("kelvaro::journal")->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), records_), sinks.end());
  }

  static std::string base() { return "https://127.0.0.1:" + std::to_string(port_); }

  // A pending report in a folder of its own.
  fs::path report(const std::string& text) {
    const fs::path p = folder_.path() / "plantage-2026-12-14 13-05-09.txt";
    write_file(p, text);
    return p;
  }
  // Holds for sent and failed reports alike: one attempt marks the report as treated, so it is not
  // offered again. The name is the fixed one that report() gives.
  void expect_handled(const fs::path& p) {
    EXPECT_FALSE(fs::exists(p));
    EXPECT_TRUE(fs::exists(folder_.path() / "plantage-2026-12-14 13-05-09-traite.txt"));
    EXPECT_TRUE(journal::pending_reports(folder_.path()).empty());
  }
  // The file grows over the whole suite, so tests compare the count before and after or look at
  // the last entry.
  static std::vector<nlohmann::json> requests() {
    std::vector<nlohmann::json> out;
    const std::string text = read_file(requests_);
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      out.push_back(nlohmann::json::parse(text.substr(at, end - at)));
      at = end + 1;
    }
    return out;
  }

  journal::SendOptions options(const std::string& path) {
    journal::SendOptions o;
    o.url = base() + path;
    o.ca_file = ca_;
    // Bounds a request that hangs; the silent-server test sets a much shorter limit.
    o.limit = std::chrono::seconds(10);
    return o;
  }

  static inline TempDir* dir_ = nullptr;
  static inline platform::Child* server_ = nullptr;
  static inline int port_ = 0;
  static inline std::string ca_;
  static inline fs::path requests_;
  TempDir folder_;
  std::shared_ptr<Records> records_;
};

// The second line is what must arrive as the message. \xc2\xb7 is a middle dot in UTF-8, so the
// test also covers text beyond ASCII.
const char* REPORT = "kelvaro 0.1.1 \xc2\xb7 debian\nplantage volontaire\n?:0 (fil main)\n\ntrace\n";

TEST_F(Upload, SentReportCarriesTheJsonBody) {
  const fs::path p = report(REPORT);
  const std::size_t before = requests().size();
  journal::send_report(p, options("/ok/api/v1/plantages"));
  ASSERT_EQ(records_->lines, (std::vector<std::string>{"info|kelvaro::journal|plantage : rapport envoy\xc3\xa9 (201)"}));
  expect_handled(p);
  const auto all = requests();
  ASSERT_EQ(all.size(), before + 1);
  const nlohmann::json& req = all.back();
  EXPECT_EQ(req["path"], "/ok/api/v1/plantages");
  EXPECT_EQ(req["headers"]["accept"], "application/json");
  EXPECT_EQ(req["headers"]["content-type"], "application/json");
  // The server stores the body as a JSON string inside its own JSON line, so it has to be parsed a
  // second time.
  const nlohmann::json body = nlohmann::json::parse(req["body"].get<std::string>());
  EXPECT_EQ(body, nlohmann::json::parse(journal::report_body(REPORT, platform::os_label())));
  EXPECT_EQ(body["message"], "plantage volontaire");
  EXPECT_EQ(body["details"], REPORT);
  EXPECT_EQ(body["app_version"], "0.1.1");
}

TEST_F(Upload, ServerErrorIsNotSent) {
  const fs::path p = report(REPORT);
  journal::send_report(p, options("/erreur/api/v1/plantages"));
  EXPECT_EQ(records_->lines,
            (std::vector<std::string>{"warning|kelvaro::journal|plantage : rapport non envoy\xc3\xa9 (HTTP 500)"}));
  expect_handled(p);
}

TEST_F(Upload, SilentServerHitsTheTimeLimit) {
  const fs::path p = report(REPORT);
  auto o = options("/muet/api/v1/plantages");
  // The 700 ms limit must be what ends the call. The 5-second bound below leaves room for a slow
  // machine, yet is shorter than the 10 seconds that options() sets.
  o.limit = std::chrono::milliseconds(700);
  const auto start = std::chrono::steady_clock::now();
  journal::send_report(p, o);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  ASSERT_EQ(records_->lines.size(), 1u);
  // rfind with position 0 can match at the start alone, so this tests a prefix; the reason in
  // brackets is checked separately.
  EXPECT_EQ(records_->lines[0].rfind("warning|kelvaro::journal|plantage : rapport non envoy\xc3\xa9 (", 0), 0u)
      << records_->lines[0];
  // Leaving out the first letter accepts both "Timed out" and "timed out".
  EXPECT_NE(records_->lines[0].find("imed out"), std::string::npos) << records_->lines[0];
  expect_handled(p);
}

TEST_F(Upload, UntrustedCertificateIsRefused) {
  const fs::path p = report(REPORT);
  auto o = options("/ok/api/v1/plantages");
  o.ca_file.reset();  // the system's store does not know the test's certificate
  const std::size_t before = requests().size();
  journal::send_report(p, o);
  ASSERT_EQ(records_->lines.size(), 1u);
  EXPECT_EQ(records_->lines[0].rfind("warning|kelvaro::journal|plantage : rapport non envoy\xc3\xa9 (", 0), 0u);
  // The certificate is rejected during the TLS handshake, before any HTTP request is sent, so the
  // server has nothing to record.
  EXPECT_EQ(requests().size(), before) << "nothing reached the server";
  expect_handled(p);
}

TEST_F(Upload, PlainHttpIsRefused) {
  const fs::path p = report(REPORT);
  auto o = options("");
  // The port is the live server's, and the record must name the address as the reason, which tells
  // a refused scheme from a failed connection.
  o.url = "http://127.0.0.1:" + std::to_string(port_) + "/ok/api/v1/plantages";
  journal::send_report(p, o);
  ASSERT_EQ(records_->lines.size(), 1u);
  EXPECT_NE(records_->lines[0].find("rapport non envoy\xc3\xa9 (adresse non HTTPS"), std::string::npos);
  expect_handled(p);
}

// Without options, send_report takes the address and the CA file from the environment. "/ok" has
// no "/api/v1", so the request path shows that it was added. The one-line report also shows the
// default message reaching the server.
TEST_F(Upload, ServiceAddressAndCaFromTheEnvironment) {
  const fs::path p = report("une ligne");
  ::setenv("KELVARO_SERVICE", (base() + "/ok").c_str(), 1);
  ::setenv("KELVARO_SERVICE_CA", ca_.c_str(), 1);
  journal::send_report(p);
  ::unsetenv("KELVARO_SERVICE");
  ::unsetenv("KELVARO_SERVICE_CA");
  EXPECT_EQ(records_->lines, (std::vector<std::string>{"info|kelvaro::journal|plantage : rapport envoy\xc3\xa9 (201)"}));
  const nlohmann::json req = requests().back();
  EXPECT_EQ(req["path"], "/ok/api/v1/plantages");
  EXPECT_EQ(nlohmann::json::parse(req["body"].get<std::string>())["message"], "plantage");
  expect_handled(p);
}

// A report that cannot be read is still sent, with the default message and empty details. There is
// no file to rename, so expect_handled is not used, and the single record shows that this adds no
// warning.
TEST_F(Upload, UnreadableReportIsSentEmpty) {
  const fs::path p = folder_.path() / "plantage-absent.txt";
  journal::send_report(p, options("/ok/api/v1/plantages"));
  EXPECT_EQ(records_->lines, (std::vector<std::string>{"info|kelvaro::journal|plantage : rapport envoy\xc3\xa9 (201)"}));
  const nlohmann::json body = nlohmann::json::parse(requests().back()["body"].get<std::string>());
  EXPECT_EQ(body["message"], "plantage");
  EXPECT_EQ(body["details"], "");
}

}  // namespace

namespace {

TEST_F(Upload, AsyncSendOnAWorker) {
  const fs::path p = report(REPORT);
  ::setenv("KELVARO_SERVICE", (base() + "/ok/api/v1").c_str(), 1);
  ::setenv("KELVARO_SERVICE_CA", ca_.c_str(), 1);
  ASSERT_TRUE(journal::send_report_async(p));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The rename is the last step that can be seen from outside, so its effect is polled for. The
  // variables stay set until then, because the worker may read them at any point before. After 20
  // seconds the loop gives up, and expect_handled reports the failure.
  while (fs::exists(p) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::unsetenv("KELVARO_SERVICE");
  ::unsetenv("KELVARO_SERVICE_CA");
  expect_handled(p);
  // The record is logged before the report is marked; both are done now.
  EXPECT_EQ(records_->lines, (std::vector<std::string>{"info|kelvaro::journal|plantage : rapport envoy\xc3\xa9 (201)"}));
}

}  // namespace
