/*
 * Runs one HTTPS exchange per call on a fresh libcurl handle. stream sets the options and blocks
 * in curl_easy_perform, during which libcurl calls on_header, on_body and on_progress, all sharing
 * one Exchange. A callback can end the transfer only through its return value, so it first notes
 * the cause in the Exchange, from which stream then picks the outcome. fetch is stream with a sink
 * that gathers the body in memory.
 */
#include "net/https.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// Goes through call_once because several threads may start their first transfer together; the
// others wait until the set-up has finished.
void global_init() {
  static std::once_flag ready;
  std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared with libcurl's callbacks during one transfer.
struct Exchange {
  CURL* curl = nullptr;
  const Request* request = nullptr;
  const Sink* sink = nullptr;
  Clock::time_point started;
  Clock::time_point last_activity;
  bool head_arrived = false;  // a header line of some answer came
  bool head_given = false;    // on_head was called
  bool stopped = false;       // a sink callback said stop
  bool cancelled = false;
  std::string failure;        // a limit of ours that ended the transfer
  std::uint64_t received = 0;
  Head head;
};

// libcurl reports -1 for an undeclared length, which leaves h.length empty; a declared length of 0
// is kept as 0.
Head read_head(CURL* curl) {
  Head h;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &h.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    h.length = static_cast<std::uint64_t>(length);
  return h;
}

// Waits for the first body bytes, or for the end in stream, instead of the header lines, since
// redirects and interim answers send header lines too; by then the status is the final answer's.
// The flag is set before the callback, so a refusal is not asked twice.
bool give_head(Exchange& x) {
  if (x.head_given) return true;
  x.head_given = true;
  x.head = read_head(x.curl);
  if (x.sink->on_head && !x.sink->on_head(x.head)) {
    x.stopped = true;
    return false;
  }
  return true;
}

// Header lines of a redirect count as well: the first one ends the head limit, and from there the
// stall limit applies.
std::size_t on_header(char*, std::size_t size, std::size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  x.head_arrived = true;
  x.last_activity = Clock::now();
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::size_t total = size * n;
  x.last_activity = Clock::now();
  if (!give_head(x)) return 0;
  if (x.sink->cancelled && x.sink->cancelled()) {
    x.cancelled = true;
    return 0;
  }
  // Written as a subtraction because received + total could wrap with the default cap of
  // UINT64_MAX. With a cap of 1000 and 900 received, 100 more bytes pass, while 101 fail and none
  // of them reaches the sink.
  if (total > x.request->body_cap - std::min(x.received, x.request->body_cap)) {
    x.failure = "r\xc3\xa9ponse trop longue (plus de " + std::to_string(x.request->body_cap) + " octets)";
    return 0;
  }
  x.received += total;
  // At least 1, or a piece of 0 would loop forever. With a piece of 100, 250 bytes go out as 100,
  // 100 and 50.
  const std::size_t piece = std::max<std::size_t>(1, x.request->piece);
  for (std::size_t at = 0; at < total; at += piece) {
    const std::string_view bytes(data + at, std::min(piece, total - at));
    if (x.sink->on_piece && !x.sink->on_piece(bytes)) {
      x.stopped = true;
      return 0;
    }
  }
  return total;
}

// libcurl calls this even when no data moves, so cancellation and the two silence limits work on a
// dead connection; a nonzero return aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& x = *static_cast<Exchange*>(user);
  if (x.sink->cancelled && x.sink->cancelled()) {
    x.cancelled = true;
    return 1;
  }
  const auto now = Clock::now();
  const Limits& l = x.request->limits;
  if (!x.head_arrived && l.head.count() > 0 && now - x.started > l.head) {
    x.failure = "pas de r\xc3\xa9ponse en " + std::to_string(l.head.count()) + " ms";
    return 1;
  }
  if (x.head_arrived && l.stall.count() > 0 && now - x.last_activity > l.stall) {
    // The literal is cut in two because a hex escape takes in every hex digit after it, and the
    // "e" would become part of the escape.
    x.failure = "aucune donn\xc3\xa9" "e re\xc3\xa7ue en " + std::to_string(l.stall.count()) + " ms";
    return 1;
  }
  return 0;
}

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view prefix = "https://";
  if (url.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
  return true;
}

Transfer stream(const Request& request, const Sink& sink) {
  Transfer out;
  if (!is_https(request.url)) {
    out.error = "adresse non HTTPS : " + request.url;
    return out;
  }
  global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    out.error = "libcurl indisponible";
    return out;
  }
  Exchange x;
  x.curl = curl;
  x.request = &request;
  x.sink = &sink;
  x.started = x.last_activity = Clock::now();

  char error[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // is_https has seen only the first address; redirect targets come from the server, so libcurl
  // itself must refuse other schemes.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file->c_str());
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST") {
    // libcurl reads the body from the request itself while it sends.
    static const std::string empty;
    const std::string& body = request.body ? *request.body : empty;
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // With an explicit size libcurl does not search for a terminating zero, so a body containing
    // zero bytes is sent whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // A redirected POST stays a POST with its body (what the service expects).
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.limits.whole.count() > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.whole.count()));
  if (request.limits.connect.count() > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE,
                   static_cast<long>(std::clamp<std::size_t>(request.piece, 1024, 10 * 1024 * 1024)));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
  // Progress calls are off by default; without this line on_progress would not run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

  const CURLcode rc = curl_easy_perform(curl);
  // An abort by a callback shows in rc only as a general error, so the causes noted in the
  // Exchange are tested before libcurl's own text is used. The branches that set out.error keep
  // the initial outcome, Failed.
  if (rc == CURLE_OK) {
    // An empty body never reached the write callback.
    if (give_head(x)) out.outcome = Outcome::Done;
    else out.outcome = Outcome::Stopped;
  } else if (x.cancelled) {
    out.outcome = Outcome::Cancelled;
  } else if (!x.failure.empty()) {
    out.error = x.failure;
  } else if (x.stopped) {
    out.outcome = Outcome::Stopped;
  } else {
    out.error = error[0] != 0 ? std::string(error) : std::string(curl_easy_strerror(rc));
  }
  out.head = x.head_given ? x.head : read_head(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // The TLS library keeps state per thread (its error queue) that it frees
  // only as the thread ends; a detached worker whose last transfer this was
  // would still hold it while the program's exit stops waiting for it. It is
  // made again by the next transfer on this thread.
  OPENSSL_thread_stop();
  return out;
}

// on_piece accepts everything, so Stopped can come only from on_head, which fills refused before
// it returns false.
core::Result<Answer> fetch(const Request& request) {
  Answer answer;
  std::string refused;
  Sink sink;
  sink.on_head = [&](const Head& h) {
    if (request.error_status_fails && h.status >= 400) {
      refused = "HTTP " + std::to_string(h.status);
      return false;
    }
    // Refuses a declared excess before reserving memory or reading the body; on_body still
    // enforces the cap when no length is declared.
    if (h.length && *h.length > request.body_cap) {
      refused = "r\xc3\xa9ponse trop longue (" + std::to_string(*h.length) + " octets)";
      return false;
    }
    if (h.length) answer.body.reserve(static_cast<std::size_t>(*h.length));
    return true;
  };
  sink.on_piece = [&](std::string_view bytes) {
    answer.body.append(bytes);
    return true;
  };
  sink.cancelled = request.cancelled;
  const Transfer t = stream(request, sink);
  if (t.outcome == Outcome::Stopped) return core::err(refused);
  if (t.outcome != Outcome::Done) return core::err(t.error.empty() ? std::string("annul\xc3\xa9") : t.error);
  answer.status = t.head.status;
  answer.length = t.head.length;
  return answer;
}

}  // namespace net
