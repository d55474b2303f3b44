#pragma once
// The one HTTPS client of the program (catalogue, updates, crash upload),
// over libcurl. Every address and every redirect must be HTTPS, certificates
// are always checked (an extra trust anchor only through `ca_file`), and at
// most 10 redirects are followed.
//
// Whole exchange, the body kept in memory up to a cap:
//   net::Request r;
//   r.url = journal::service_api() + "/catalogue";
//   r.headers = {"Accept: application/json"};
//   r.limits.whole = std::chrono::seconds(20);
//   r.body_cap = 10 << 20;
//   core::Result<net::Answer> a = net::fetch(r);   // a status >= 400 is an error
//
// Streamed body, in pieces of at most `piece` bytes, for downloads:
//   net::Sink s;
//   s.on_head = [&](const net::Head& h) { return h.status == 200; };
//   s.on_piece = [&](std::string_view bytes) { return file.write(bytes); };
//   s.cancelled = [&] { return flag.load(); };
//   net::Transfer t = net::stream(r, s);
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace net {

// Time limits of one request; zero means no limit of that kind.
struct Limits {
  std::chrono::milliseconds whole{0};     // the whole exchange
  std::chrono::milliseconds connect{0};   // until the connection is made
  std::chrono::milliseconds head{0};      // until the answer's head has come
  std::chrono::milliseconds stall{0};     // no body byte for this long
};

inline constexpr long kMaxRedirects = 10;
inline constexpr std::size_t kPiece = 256 * 1024;

struct Request {
  std::string method = "GET";          // "GET" or "POST"
  std::string url;                     // https:// only
  std::vector<std::string> headers;    // "Name: value" lines
  std::optional<std::string> body;     // sent with POST
  std::optional<std::string> ca_file;  // a certificate file trusted besides the system's store
  Limits limits;
  std::uint64_t body_cap = UINT64_MAX;  // more body bytes than this is a failure
  std::size_t piece = kPiece;           // largest piece handed to the sink
  // fetch only: a status of 400 or above is a failure ("HTTP 503").
  bool error_status_fails = true;
  // fetch only: polled while waiting; true ends the exchange ("annulé"),
  // so a worker does not hold the program's exit up to its time limit.
  std::function<bool()> cancelled;
};

struct Head {
  long status = 0;
  std::optional<std::uint64_t> length;  // the declared body length, when given
};

struct Answer {
  long status = 0;
  std::optional<std::uint64_t> length;
  std::string body;
};

// The whole exchange: the body in memory. Errors: the refusal of a
// non-HTTPS address, the transport's description, "HTTP <status>" for an
// error status, or that the body passed its cap.
core::Result<Answer> fetch(const Request& request);

struct Sink {
  // Called once, before the first piece (or at the end for an empty body),
  // with the final answer's status; false stops the transfer.
  std::function<bool(const Head&)> on_head;
  // Each piece of the body; false stops the transfer.
  std::function<bool(std::string_view)> on_piece;
  // Polled while waiting on the network (about once a second at the least);
  // true ends the transfer as Cancelled.
  std::function<bool()> cancelled;
};

enum class Outcome {
  Done,       // the whole body came
  Stopped,    // a callback of the sink said stop
  Cancelled,  // `cancelled` said so
  Failed,     // refused address, transport failure or time limit (see `error`)
};

struct Transfer {
  Outcome outcome = Outcome::Failed;
  Head head;          // status 0 when no answer came
  std::string error;  // the description of a failure
};

// A streamed exchange; no status is turned into a failure.
Transfer stream(const Request& request, const Sink& sink);

// Whether the address starts with "https://" (in any letter case).
bool is_https(std::string_view url);

}  // namespace net
