/*
 * Lists the names an export or an annotation write would collide with, without changing any file.
 * Both functions first require the source folder to be a directory. The export check probes the
 * output folder for each selection's own name, for its companion files (only when the extension
 * set is not empty), and optionally for its annotation sidecar names; the annotation check probes
 * the source folder for the sidecar names. FolderProbe converts the folder text once and then
 * answers false for every name when that conversion failed.
 */
#include "selection/prechecks.hpp"

#include <filesystem>

#include "core/os_path.hpp"
#include "selection/companions.hpp"
#include "selection/file_names.hpp"
#include "selection/folders.hpp"
#include "selection/file_placement.hpp"
#include "selection/sidecar_plan.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;

// Tests names inside one folder; a folder text that no path can hold has no entries.
class FolderProbe {
 public:
  // The result of os_path is stored as it is; its error is never reported and only makes exists
  // return false.
  explicit FolderProbe(std::string_view folder) : folder_(os_path(folder)) {}

  // target_exists uses stat, so a dangling link in the folder is not listed.
  bool exists(std::string_view name) const { return folder_ && target_exists(*folder_ / std::string(name)); }

 private:
  std::expected<fs::path, std::string> folder_;
};

}  // namespace

Result<std::vector<std::string>> precheck_export_conflicts(std::string_view source_folder,
                                                           std::string_view output_folder,
                                                           const std::vector<SelectedPhoto>& selections,
                                                           const std::vector<std::string>& additional_extensions,
                                                           bool include_annotations) {
  if (auto checked = require_directory(source_folder); !checked) return fail(std::move(checked.error()));
  const ExtensionSet extensions = build_extension_set(additional_extensions);
  // An empty extension set skips indexing the source folder, and find_companion_files then gets an
  // empty index.
  const CompanionIndex companions =
      extensions.empty() ? CompanionIndex{} : index_companion_files(source_folder, extensions);
  const FolderProbe output(output_folder);

  std::vector<std::string> existing;
  for (const SelectedPhoto& photo : selections) {
    const auto component = plain_file_name(photo.file_name);
    // A selection whose name plain_file_name rejects is skipped without being listed.
    if (!component) continue;
    // The name listed is the selection's file_name as given, not the component that was probed;
    // nothing is deduplicated, so two selections with the same name list it twice.
    if (output.exists(*component)) existing.push_back(photo.file_name);
    for (const fs::path& companion : find_companion_files(companions, photo.file_name, extensions)) {
      // Companions are probed and listed by their file name alone, since they go into the output
      // folder under that name.
      std::string name = companion.filename().string();
      if (output.exists(name)) existing.push_back(std::move(name));
    }
    if (include_annotations) {
      for (std::string& name : annotation_sidecar_names(photo.file_name, photo.annotation)) {
        if (output.exists(name)) existing.push_back(std::move(name));
      }
    }
  }
  return existing;
}

Result<std::vector<std::string>> precheck_annotation_conflicts(std::string_view source_folder,
                                                               const std::vector<SelectedPhoto>& selections) {
  if (auto checked = require_directory(source_folder); !checked) return fail(std::move(checked.error()));
  const FolderProbe source(source_folder);
  std::vector<std::string> existing;
  for (const SelectedPhoto& photo : selections) {
    for (std::string& name : annotation_sidecar_names(photo.file_name, photo.annotation)) {
      if (source.exists(name)) existing.push_back(std::move(name));
    }
  }
  return existing;
}

}  // namespace quillmere::selection
