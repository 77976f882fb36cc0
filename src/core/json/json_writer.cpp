/*
 * Builds compact JSON text in one string. Each value method first calls before_value, which
 * decides on a comma from a stack holding one first-entry flag per open object or array, plus an
 * after-key flag so the value after a key gets none. Strings are escaped by append_json_string.
 * Callers must pair each begin with its end and alternate key and value in objects; nothing here
 * checks that.
 */
#include "core/json/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "core/hex.hpp"
#include "core/utf8.hpp"

namespace quillmere {
namespace {

// Appends text in unescaped runs, flushing a run only when a byte needs escaping; bytes from 0x80
// up pass through unchanged, so the text must already be valid UTF-8.
void append_escaped_valid(std::string& out, std::string_view text) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run_start, i - run_start));
    run_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(lower_hex_digit(static_cast<unsigned>(c) >> 4U));
        out.push_back(lower_hex_digit(c));
    }
  }
  out.append(text.substr(run_start));
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // Invalid input is escaped from the copy that utf8::to_valid_lossy returns, not from the
  // original bytes.
  if (utf8::is_valid(text)) {
    append_escaped_valid(out, text);
  } else {
    append_escaped_valid(out, utf8::to_valid_lossy(text));
  }
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_in_scope_.empty()) {
    if (!first_in_scope_.back()) out_.push_back(',');
    first_in_scope_.back() = false;
  }
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  first_in_scope_.push_back(true);
  return *this;
}

// No separator is needed on close; popping restores the enclosing scope, where this container
// already counted as an entry.
JsonWriter& JsonWriter::end_object() {
  out_.push_back('}');
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_in_scope_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_.push_back(']');
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  before_value();
  // 24 bytes fit any 64-bit integer: at most 20 digits, or 19 digits and a minus sign.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
  before_value();
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  before_value();
  // NaN and infinities have no JSON form, so they become null.
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

}  // namespace quillmere
