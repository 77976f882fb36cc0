/*
 * Indexes a source folder's companion files once, then looks up, for each selected photo, the
 * indexed files that share its stem. index_companion_files files each regular file under (stem,
 * lower-cased extension), and find_companion_files probes that map with the photo's stem and each
 * extension of the set, so both calls need the same ExtensionSet.
 */
#include "selection/companions.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "core/os_path.hpp"
#include "core/utf8.hpp"
#include "selection/file_names.hpp"
#include "selection/unicode_text.hpp"

namespace quillmere::selection {
namespace fs = std::filesystem;

ExtensionSet build_extension_set(const std::vector<std::string>& entries) {
  ExtensionSet set;
  for (const std::string& entry : entries) {
    std::string_view text = trim_white_space(entry);
    // Strips every leading dot: in "..JPG" the first non-dot is at 2, giving "JPG"; for "..." npos
    // is clamped to the size, leaving an empty text that is dropped below.
    text.remove_prefix(std::min(text.find_first_not_of('.'), text.size()));
    std::string lowered = to_lower(text);
    if (!lowered.empty()) set.insert(std::move(lowered));
  }
  return set;
}

void CompanionIndex::add(std::string stem, std::string lowered_extension, Entry entry) {
  entries_[{std::move(stem), std::move(lowered_extension)}].push_back(std::move(entry));
}

const std::vector<CompanionIndex::Entry>* CompanionIndex::find(std::string_view stem,
                                                               std::string_view lowered_extension) const {
  const auto found = entries_.find(std::pair{std::string(stem), std::string(lowered_extension)});
  return found == entries_.end() ? nullptr : &found->second;
}

CompanionIndex index_companion_files(std::string_view source_folder, const ExtensionSet& extensions) {
  CompanionIndex index;
  const auto folder = os_path(source_folder);
  if (!folder) return index;
  std::error_code error;
  fs::directory_iterator it(*folder, error);
  if (error) return index;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().string();
    const auto extension = file_extension(name);
    const std::string_view stem = file_stem(name);
    // Names without an extension, and names whose stem or extension is not valid UTF-8, are never
    // indexed.
    if (!extension || !utf8::is_valid(stem) || !utf8::is_valid(*extension)) continue;
    std::string lowered = to_lower(*extension);
    if (!extensions.contains(lowered)) continue;
    fs::path path = *folder / name;
    struct stat info {};
    // stat follows links, so a link to a regular file is indexed, while folders and dangling links
    // are not.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::string stem_text(stem);
    index.add(std::move(stem_text), std::move(lowered), CompanionIndex::Entry{std::move(name), std::move(path)});
  }
  return index;
}

std::vector<fs::path> find_companion_files(const CompanionIndex& index, std::string_view file_name,
                                           const ExtensionSet& extensions) {
  std::vector<fs::path> found;
  const auto component = plain_file_name(file_name);
  if (!component) return found;
  const std::string_view stem = file_stem(*component);
  for (const std::string& extension : extensions) {
    const auto* entries = index.find(stem, extension);
    if (entries == nullptr) continue;
    std::vector<const CompanionIndex::Entry*> matches;
    for (const auto& entry : *entries) {
      // The photo itself shares its stem and may carry an indexed extension, so it is excluded by
      // its exact name.
      if (entry.name != *component) matches.push_back(&entry);
    }
    // Entries under one key differ only in letter case, e.g. "a.XMP" and "a.xmp"; byte order puts
    // "a.XMP" first whatever order the folder listing gave.
    std::ranges::sort(matches, [](const auto* a, const auto* b) {
      return std::pair(file_extension(a->name), a->name) < std::pair(file_extension(b->name), b->name);
    });
    for (const auto* match : matches) found.push_back(match->path);
  }
  return found;
}

}  // namespace quillmere::selection
