/*
 * Carries out the catalogue's blocking work: fetching the list, hashing local files, saving
 * previews and downloading content. Each job pairs a function that computes an outcome with a thin
 * wrapper that leaves it in a shared slot or queue, failures included. The requests and the hash
 * loop watch journal::exiting(), so long jobs give up when the program ends. Files from the
 * network are written under a ".part" name and renamed once complete; a content part may stay
 * behind for a later attempt to resume.
 */
#include "catalogue/workers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>

#include "core/json/record.h"
#include "journal/plantage.h"
#include "net/https.h"

namespace catalogue {

namespace {

constexpr std::size_t kFilePiece = 1u << 20;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// The downloaded bytes of a partial file, fed to the digest; 0 (and a fresh
// digest) when it cannot be read to its end.
std::uint64_t resume_from(const fs::path& partial, Sha256& sha, std::vector<char>& buffer) {
  // The digest must be fresh on entry, and the buffer must not be empty: with a size of 0 the loop
  // below would never end.
  File in(std::fopen(partial.c_str(), "rb"));
  if (!in) return 0;
  std::uint64_t n = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (got > 0) {
      sha.update(std::string_view(buffer.data(), got));
      n += got;
    }
    // A short read means either the end or an error; ferror tells them apart after the loop.
    if (got < buffer.size()) break;
  }
  if (std::ferror(in.get())) {
    // Bytes read before the error are already in the digest, so it has to restart to agree with a
    // count of 0.
    sha.reset();
    return 0;
  }
  return n;
}

}  // namespace

std::optional<std::uint64_t> modified_seconds(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  // A time before 1970 would wrap to a huge number in the unsigned cast, so it counts as unknown.
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

// ---- the list -------------------------------------------------------------

ListAnswer list_answer(const std::string& url, const Service& service) {
  net::Request r;
  r.url = url;
  r.headers = {"Accept: application/json"};
  r.ca_file = service.ca_file;
  r.limits.whole = service.list_limit;
  r.body_cap = kListCap;
  r.cancelled = [] { return journal::exiting(); };
  auto answer = net::fetch(r);
  if (!answer) return answer.error();
  auto items = read_answer_text(answer->body);
  if (!items) return items.error();
  return std::move(items.value());
}

void fetch_list(const std::string& query, const Service& service, std::shared_ptr<ListSlot> slot) {
  // The request runs before the lock is taken, so a reader of the slot never waits for the
  // network.
  ListAnswer a = list_answer(service.api + "/catalogue" + query, service);
  std::lock_guard lock(slot->mutex);
  slot->value = std::move(a);
}

// ---- fingerprints ---------------------------------------------------------

std::optional<Empreinte> fingerprint_of(const std::string& path) {
  struct stat st {};
  // Size and time are taken before the bytes are read. If the file is rewritten meanwhile, the
  // record keeps the earlier time instead of pairing the new one with a digest of old bytes.
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  File in(std::fopen(path.c_str(), "rb"));
  if (!in) return std::nullopt;
  std::vector<char> buffer(kFilePiece);
  Sha256 sha;
  for (;;) {
    // A large video at exit: the program does not wait for its end.
    if (journal::exiting()) return std::nullopt;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (got > 0) sha.update(std::string_view(buffer.data(), got));
    if (got < buffer.size()) break;
  }
  if (std::ferror(in.get())) return std::nullopt;
  Empreinte e;
  e.taille = static_cast<std::uint64_t>(st.st_size);
  e.modifie = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  e.sha256 = sha.hex();
  return e;
}

void hash_file(const std::string& path, std::shared_ptr<Shared<HashResult>> results) {
  results->push({path, fingerprint_of(path)});
}

// ---- previews -------------------------------------------------------------

bool preview_to(const std::string& address, const std::string& target, const Service& service) {
  net::Request r;
  r.url = address;
  r.ca_file = service.ca_file;
  r.limits.whole = service.preview_limit;
  r.body_cap = kPreviewCap;
  r.cancelled = [] { return journal::exiting(); };
  auto answer = net::fetch(r);
  if (!answer) return false;
  const fs::path t(target);
  std::error_code ec;
  fs::create_directories(t.parent_path(), ec);
  if (ec) return false;
  // The part sits beside its target, so the rename stays within one folder. Until then an existing
  // preview is untouched, and a failure leaves it as it was.
  const fs::path part = fs::path(target + ".part");
  {
    File out(std::fopen(part.c_str(), "wb"));
    if (!out) return false;
    const bool written = std::fwrite(answer->body.data(), 1, answer->body.size(), out.get()) == answer->body.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as the
    // write's. release() keeps FileCloser from closing the file a second time.
    const bool closed = std::fclose(out.release()) == 0;
    if (!written || !closed) {
      remove_quietly(part);
      return false;
    }
  }
  fs::rename(part, t, ec);
  if (ec) {
    remove_quietly(part);
    return false;
  }
  return true;
}

void fetch_preview(const std::string& address, const std::string& target, const Service& service,
                   std::shared_ptr<Shared<PreviewResult>> results) {
  results->push({target, preview_to(address, target, service)});
}

// ---- content downloads ----------------------------------------------------

DownloadOutcome download_outcome(const DownloadJob& job) {
  const Contenu& item = job.item;
  Progress& progress = *job.progress;
  // Both causes stop a request the same way; the code after the transfer reads the flag again to
  // tell them apart.
  const auto should_stop = [&] { return progress.cancel_flag.load() || journal::exiting(); };

  net::Limits limits;
  limits.connect = job.service.connect_limit;
  limits.head = job.service.head_limit;
  limits.stall = job.service.stall_limit;

  // 1. The address of the file.
  net::Request ask;
  ask.method = "POST";
  ask.url = job.service.api + "/catalogue/" + item.id + "/telecharger";
  ask.headers = {"Accept: application/json", "Content-Type: application/json; charset=utf-8"};
  ask.body = "{}";
  ask.ca_file = job.service.ca_file;
  ask.limits = limits;
  ask.body_cap = 1u << 20;
  // Statuses are judged below, where anything but 200 becomes Serveur; a failed transfer would be
  // reported as Reseau.
  ask.error_status_fails = false;
  std::string body;
  bool too_long = false;
  net::Sink ask_sink;
  ask_sink.on_piece = [&](std::string_view bytes) {
    // Checked before appending, so the body held in memory never exceeds the cap.
    if (body.size() + bytes.size() > ask.body_cap) {
      too_long = true;
      return false;
    }
    body.append(bytes);
    return true;
  };
  ask_sink.cancelled = should_stop;
  const net::Transfer asked = net::stream(ask, ask_sink);
  // Tested before the outcome, because refusing a piece also ends the transfer and would otherwise
  // pass for a network failure.
  if (too_long) return Echec::Serveur;
  if (asked.outcome != net::Outcome::Done) return Echec::Reseau;
  if (asked.head.status != 200) return Echec::Serveur;
  auto answer = core::json::parse(body);
  if (!answer) return Echec::Serveur;

  std::string url;
  // The item's own digest and size stand unless the answer supplies others.
  std::string expected = item.sha256;
  std::uint64_t size = item.taille;
  if (const auto* v = answer->find("url"); v && v->if_string()) url = *v->if_string();
  // A text that is no digest is kept as it is. It can never equal the computed one, so the
  // download fails rather than falling back to the item's digest.
  if (const auto* v = answer->find("sha256"); v && v->if_string())
    expected = digest_text(*v->if_string()).value_or(*v->if_string());
  if (const auto* v = answer->find("taille"); v && v->if_u64()) size = *v->if_u64();
  progress.total.store(size);
  // The file must come over HTTPS like everything else.
  if (!net::is_https(url)) return Echec::Serveur;

  // 2. Where it goes.
  const std::string extension = extension_for(item, url);
  const fs::path folder = fs::path(job.content_root) / job.family_folder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Echec::Serveur;
  const fs::path final_file = folder / (item.id + "." + extension);
  // The part's name includes the extension, as in "x.mp4.part", so an attempt resumes it only when
  // the new address gives the same extension. local_file never matches such a name.
  const fs::path partial = fs::path(final_file.string() + ".part");

  // 3. Room for the file and a copy of it.
  if (job.service.free_space) {
    // Doubling a size above half the range would wrap to a small number, so the need is capped at
    // the maximum. With no free_space function, or no answer from it, the check is skipped.
    const std::uint64_t needed = size > std::numeric_limits<std::uint64_t>::max() / 2
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : 2 * size;
    if (const auto free = job.service.free_space(folder); free && *free < needed) return Echec::Espace;
  }

  // 4. Resume what an earlier attempt left.
  std::vector<char> buffer(kFilePiece);
  Sha256 sha;
  std::uint64_t n = resume_from(partial, sha, buffer);
  // A part already as long as the file leaves nothing to ask for, so the download starts over.
  // This also keeps n below size whenever a range is requested: 60 of 100 bytes resumes at 60, 100
  // of 100 restarts at 0.
  if (n >= size && n > 0) {
    n = 0;
    sha.reset();
  }

  // 5. The transfer, the digest computed while the bytes arrive.
  net::Request get;
  get.url = url;
  get.ca_file = job.service.ca_file;
  get.limits = limits;
  if (n > 0) get.headers.push_back("Range: bytes=" + std::to_string(n) + "-");
  File out;
  std::optional<Echec> stopped;  // why a callback stopped the transfer
  net::Sink sink;
  sink.on_head = [&](const net::Head& h) {
    // A 200 carries the whole file even when a range was asked for, so the count, the digest and
    // the part all restart together.
    if (h.status == 200) {
      n = 0;
      sha.reset();
      out.reset(std::fopen(partial.c_str(), "wb"));
    } else if (h.status == 206 && n > 0) {
      // Appending continues right after the bytes resume_from hashed, so the digest covers the
      // whole file. A 206 without a requested range is refused.
      out.reset(std::fopen(partial.c_str(), "ab"));
    } else {
      stopped = Echec::Serveur;
      return false;
    }
    if (!out) {
      stopped = Echec::Serveur;
      return false;
    }
    progress.done.store(n);
    return true;
  };
  sink.on_piece = [&](std::string_view bytes) {
    if (progress.cancel_flag.load()) {
      stopped = Echec::Annule;
      return false;
    }
    // n never exceeds size here, so the subtraction cannot wrap. With 8 of 10 bytes written, a
    // piece of 3 is refused before it reaches the file.
    if (bytes.size() > size - n) {
      // More than the announced size: this file cannot be the right one.
      stopped = Echec::Abime;
      return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) {
      stopped = Echec::Espace;
      return false;
    }
    sha.update(bytes);
    n += bytes.size();
    progress.done.store(n);
    return true;
  };
  sink.cancelled = should_stop;
  const net::Transfer t = net::stream(get, sink);
  // Closed before any branch below removes or renames the part. A file that was never opened
  // counts as closed.
  const bool closed = !out || std::fclose(out.release()) == 0;

  if (t.outcome == net::Outcome::Cancelled || stopped == Echec::Annule) {
    if (!progress.cancel_flag.load()) return Echec::Reseau;  // the program is ending: keep the part
    remove_quietly(partial);
    return Echec::Annule;
  }
  if (stopped == Echec::Abime) {
    remove_quietly(partial);
    return Echec::Abime;
  }
  // The callback's own reason goes first, so a failed write is reported as Espace whatever outcome
  // the transfer gives.
  if (stopped) return *stopped;
  if (t.outcome != net::Outcome::Done) return Echec::Reseau;
  if (!closed) return Echec::Espace;

  const std::string digest = sha.hex();
  // A transfer that ended early, say 60 of 100 bytes, keeps its part so that the next attempt can
  // continue from it.
  if (n < size) return Echec::Reseau;
  if (n != size || digest != expected) {
    // Resuming would hash the same wrong bytes again, so this part cannot be kept.
    remove_quietly(partial);
    return Echec::Abime;
  }
  // The good file takes its place in one step; older copies under the
  // family's other extensions go only once it is there.
  fs::rename(partial, final_file, ec);
  if (ec) return Echec::Serveur;
  // Otherwise local_file, which tries "mp4" before "webm", would return an old "x.mp4" instead of
  // the new "x.webm".
  for (const std::string_view e : extensions(item))
    if (e != extension) remove_quietly(folder / (item.id + "." + std::string(e)));

  Empreinte print;
  print.sha256 = digest;
  struct stat st {};
  // Read after the rename, so the record describes the file in its final place. If that fails, the
  // download still succeeds, with the announced size and a time of 0.
  if (::stat(final_file.c_str(), &st) == 0 && st.st_mtim.tv_sec >= 0) {
    print.taille = static_cast<std::uint64_t>(st.st_size);
    print.modifie = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  } else {
    print.taille = size;
    print.modifie = 0;
  }
  return print;
}

void download(const DownloadJob& job) { job.results->push({job.item.id, download_outcome(job)}); }

}  // namespace catalogue
