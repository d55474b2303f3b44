#pragma once
// The bodies of the catalogue's worker threads. Each owns copies of what it
// needs and references to the shared list it posts its one result into; none
// touches the resource.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"

namespace catalogue {

// GET of the base address, "/catalogue" and the query; the items of the
// answer, or an error text (the client's or the JSON reader's), into the slot.
void fetch_list(const std::string& query, const Service& service, std::shared_ptr<ListSlot> slot);
// The same, giving the answer back (what fetch_list stores).
ListAnswer list_answer(const std::string& url, const Service& service);

struct DownloadJob {
  Contenu item;
  Service service;
  std::string content_root;   // absolute, "/" separators
  std::string family_folder;  // "Videos", "3D" ...
  std::shared_ptr<Progress> progress;
  std::shared_ptr<Shared<DownloadResult>> results;
};
// Asks the service for the file's address, resumes a partial file, checks
// size and digest, and moves the file in place; posts (id, outcome).
void download(const DownloadJob& job);
// The outcome alone (what download posts).
DownloadOutcome download_outcome(const DownloadJob& job);

// The fingerprint of a file (none when it cannot be read), posted as (path, result).
void hash_file(const std::string& path, std::shared_ptr<Shared<HashResult>> results);
std::optional<Empreinte> fingerprint_of(const std::string& path);

// GET of a preview file into its target (through "<target>.part"); posts (target, success).
void fetch_preview(const std::string& address, const std::string& target, const Service& service,
                   std::shared_ptr<Shared<PreviewResult>> results);
bool preview_to(const std::string& address, const std::string& target, const Service& service);

// Whole seconds since 1970 of a file's modification time; none before 1970
// or when it cannot be read.
std::optional<std::uint64_t> modified_seconds(const std::filesystem::path& p);

}  // namespace catalogue
