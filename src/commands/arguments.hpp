#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands/invoke_call.hpp"
#include "commands/reply.hpp"
#include "core/json/value_description.hpp"
#include "core/records/selection_records.hpp"
#include "core/records/watermark_preset.hpp"

namespace quillmere {

// The rejection of a call whose argument is missing or ill-typed: a JSON string
// "invalid args `{key}` for command `{command}`: {reason}".
struct ArgumentError {
  std::string message;
  Reply reply() const;
};

template <typename T>
using ArgResult = std::expected<T, ArgumentError>;

// Pulls named arguments of one call by exact key.
class Arguments {
 public:
  Arguments(std::string_view command, const InvokeArgs& args) : command_(command), args_(args) {}

  ArgResult<std::string> text(std::string_view key) const;
  ArgResult<std::vector<std::string>> text_list(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::vector<SelectedPhoto>> selections(std::string_view key) const;
  ArgResult<WatermarkPreset> preset(std::string_view key) const;
  // The raw value, for arguments whose owning command reads them itself.
  ArgResult<const nlohmann::json*> value(std::string_view key) const;

  ArgumentError error(std::string_view key, std::string_view reason) const;
  std::string_view command() const noexcept { return command_; }

 private:
  std::string_view command_;
  const InvokeArgs& args_;
};

}  // namespace quillmere
