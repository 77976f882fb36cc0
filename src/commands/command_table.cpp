/*
 * Holds the fixed table of IPC commands: each entry has a name, an execution mode and a handler,
 * and the two serial key commands also have queued hooks. For lookup, the table is indexed at
 * compile time by name length. Each length from 11 to 29 has a bucket of pointers into the table,
 * so find_command checks the length and then compares only the names of that length.
 */
#include "commands/command_table.hpp"

#include <array>

#include "commands/handlers.hpp"

namespace quillmere {
namespace {

using enum CommandMode;
namespace h = handlers;

constexpr std::array<CommandEntry, 20> kCommands{{
    {"list_images", Inline, h::list_images},
    {"precheck_export_conflicts", Inline, h::precheck_export_conflicts},
    {"precheck_annotation_conflicts", Inline, h::precheck_annotation_conflicts},
    {"publish_gallery", Task, h::publish_gallery},
    {"get_account_settings", Task, h::get_account_settings},
    {"update_notification_email", Task, h::update_notification_email},
    {"list_languages", Task, h::list_languages},
    {"update_language", Task, h::update_language},
    {"upload_logo", Task, h::upload_logo},
    {"delete_account_logo", Task, h::delete_account_logo},
    {"list_galleries", Task, h::list_galleries},
    {"delete_gallery", Task, h::delete_gallery},
    {"unlock_gallery", Task, h::unlock_gallery},
    {"get_account_plan", Task, h::get_account_plan},
    {"fetch_selections", Task, h::fetch_selections},
    {"fetch_annotated_photos", Task, h::fetch_annotated_photos},
    {"export_selected", Task, h::export_selected},
    {"download_annotations", Task, h::download_annotations},
    {"load_api_key", Serial, h::load_api_key, h::load_api_key_queued},
    {"save_api_key", Serial, h::save_api_key, h::save_api_key_queued},
}};

// The bounds are the lengths of the shortest and longest names: "list_images" has 11 characters
// and "precheck_annotation_conflicts" has 29.
constexpr std::size_t kShortest = 11;
constexpr std::size_t kLongest = 29;
// Length 14 currently holds four names: list_languages, list_galleries, delete_gallery and
// unlock_gallery. A fifth name of one length would index past its bucket, and compilation of
// build_buckets would then fail.
constexpr std::size_t kMaxPerLength = 4;

struct LengthBucket {
  std::array<const CommandEntry*, kMaxPerLength> entries{};
  std::size_t count = 0;
};

// The bucket index is the name length itself, so buckets below 11 stay empty, and entries keep
// their table order.
consteval std::array<LengthBucket, kLongest + 1> build_buckets() {
  std::array<LengthBucket, kLongest + 1> buckets{};
  for (const CommandEntry& entry : kCommands) {
    LengthBucket& bucket = buckets[entry.name.size()];
    bucket.entries[bucket.count++] = &entry;
  }
  return buckets;
}

constexpr auto kBuckets = build_buckets();

// Checks at compile time that every name lies within the bounds find_command tests first, so no
// entry is out of its reach.
static_assert([] {
  for (const CommandEntry& entry : kCommands) {
    if (entry.name.size() < kShortest || entry.name.size() > kLongest) return false;
  }
  return true;
}());

}  // namespace

std::span<const CommandEntry> command_table() noexcept { return kCommands; }

const CommandEntry* find_command(std::string_view name) noexcept {
  // Rejecting lengths outside the bounds first also keeps the bucket index inside kBuckets.
  if (name.size() < kShortest || name.size() > kLongest) return nullptr;
  const LengthBucket& bucket = kBuckets[name.size()];
  for (std::size_t i = 0; i < bucket.count; ++i) {
    if (bucket.entries[i]->name == name) return bucket.entries[i];
  }
  return nullptr;
}

}  // namespace quillmere
