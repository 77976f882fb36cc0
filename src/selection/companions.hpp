#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::selection {

// Extensions without a leading dot, lower-cased; iterated in ascending byte order.
using ExtensionSet = std::set<std::string, std::less<>>;

// Trims Unicode white space, strips leading dots, lower-cases (full mapping) and drops
// entries that end up empty.
ExtensionSet build_extension_set(const std::vector<std::string>& entries);

// The regular files directly in one folder whose lower-cased extension is in a set, keyed by
// (stem as written, lower-cased extension). Files whose extensions differ only in letter case
// share a key and are all kept.
class CompanionIndex {
 public:
  struct Entry {
    std::string name;  // the file's own name
    std::filesystem::path path;
  };

  bool empty() const noexcept { return entries_.empty(); }
  void add(std::string stem, std::string lowered_extension, Entry entry);
  const std::vector<Entry>* find(std::string_view stem, std::string_view lowered_extension) const;

 private:
  std::map<std::pair<std::string, std::string>, std::vector<Entry>, std::less<>> entries_;
};

// Scans the folder once. A folder that cannot be listed, and entries that cannot be read,
// are left out without error.
CompanionIndex index_companion_files(std::string_view source_folder, const ExtensionSet& extensions);

// The companion files of one selected photo: files with the photo's exact stem and an
// extension of the set, never the photo itself. Ordered by lower-cased extension, then by
// the extension's bytes as written, so the result does not depend on the listing order.
// Empty when the photo's name is not one plain file name.
std::vector<std::filesystem::path> find_companion_files(const CompanionIndex& index, std::string_view file_name,
                                                        const ExtensionSet& extensions);

}  // namespace quillmere::selection
