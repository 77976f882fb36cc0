/*
 * Looks up, tests for and removes header fields by name, all three through one ASCII
 * case-insensitive predicate, so "content-type" matches "Content-Type".
 */
#include "http/header.hpp"

#include <algorithm>

#include "core/ascii.hpp"

namespace quillmere::http {
namespace {

auto named(std::string_view name) {
  return [name](const Header& h) { return ascii_equals_ignore_case(h.name, name); };
}

}  // namespace

std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
  const auto found = std::ranges::find_if(headers, named(name));
  if (found == headers.end()) return std::nullopt;
  return std::string_view(found->value);
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
  return std::ranges::any_of(headers, named(name));
}

// Removes every field of that name, not only the first; an absent name leaves the vector
// unchanged.
void erase_header(std::vector<Header>& headers, std::string_view name) { std::erase_if(headers, named(name)); }

}  // namespace quillmere::http
