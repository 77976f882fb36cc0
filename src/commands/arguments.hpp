#pragma once

#include <cstdint>
#include <expected>
#include <optional>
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
  // Optional arguments: an absent key and null both give none.
  ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
  ArgResult<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
  // The raw value, for arguments whose owning command reads them itself.
  ArgResult<const nlohmann::json*> value(std::string_view key) const;

  ArgumentError error(std::string_view key, std::string_view reason) const;
  std::string_view command() const noexcept { return command_; }

 private:
  std::string_view command_;
  const InvokeArgs& args_;
};

// Pulls several arguments in order and stops at the first failure; later ones are not read.
//   ArgumentPuller pull(args);
//   pull(r.name, &Arguments::text, "name");
//   pull(r.count, &Arguments::optional_u32, "count");
//   if (pull.failed()) return pull.error().reply();
class ArgumentPuller {
 public:
  explicit ArgumentPuller(const Arguments& args) : args_(args) {}

  template <typename T, typename U>
  void operator()(T& target, ArgResult<U> (Arguments::*read)(std::string_view) const,
                             std::string_view key) {
    if (error_) return;
    auto value = (args_.*read)(key);
    if (value) {
      target = std::move(*value);
    } else {
      error_ = std::move(value.error());
    }
  }

  bool failed() const noexcept { return error_.has_value(); }
  const ArgumentError& error() const { return *error_; }

 private:
  const Arguments& args_;
  std::optional<ArgumentError> error_;
};

}  // namespace quillmere
