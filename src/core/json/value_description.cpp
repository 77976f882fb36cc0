#include "core/json/value_description.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/hex.hpp"
#include "core/utf8.hpp"

namespace quillmere {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Characters that a debug rendering of text shows as \u{...}: controls, format characters,
// separators other than the space, private use, noncharacters and combining marks.
constexpr CodeRange kEscapedRanges[] = {
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0300, 0x036F},
    {0x0483, 0x0489},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},   {0x20D0, 0x20FF},
    {0x3000, 0x3000},   {0xD800, 0xF8FF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0x1F3FB, 0x1F3FF}, {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}, {0xEFFFE, 0xEFFFF},
    {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF},
};

// Linear scan over the ranges; both bounds are inclusive.
bool shown_escaped(char32_t c) noexcept {
  for (const auto& range : kEscapedRanges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// Decodes one scalar value of valid UTF-8 at `i` and advances `i`.
char32_t next_scalar(std::string_view text, std::size_t& i) noexcept {
  // The lead byte sets how many continuation bytes follow, and their low six bits are shifted in
  // without any checks, so the text must already be valid UTF-8. Example: 0xC3 0xA9 gives extra 1,
  // c = 0x03, then (0x03 << 6) | 0x29 = 0xE9. The loop also stops at the end of the text, so a
  // truncated sequence never reads past it.
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t extra = 0;
  char32_t c = b0;
  if (b0 >= 0xF0) {
    extra = 3;
    c = b0 & 0x07U;
  } else if (b0 >= 0xE0) {
    extra = 2;
    c = b0 & 0x0FU;
  } else if (b0 >= 0xC0) {
    extra = 1;
    c = b0 & 0x1FU;
  }
  ++i;
  for (std::size_t k = 0; k < extra && i < text.size(); ++k, ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3FU);
  }
  return c;
}

void append_debug_text(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next_scalar(text, i);
    switch (c) {
      case U'\0': out += "\\0"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      default: break;
    }
    // A scalar shown as itself is copied as its original bytes, not re-encoded.
    if (!shown_escaped(c)) {
      out.append(text.substr(start, i - start));
      continue;
    }
    out += "\\u{";
    bool leading = true;
    // Six nibbles from bit 20 down cover every scalar up to 0x10FFFF; leading zero nibbles are
    // skipped, but the last one always prints. Example: 0x200B yields the digits 2, 0, 0, B.
    for (int shift = 20; shift >= 0; shift -= 4) {
      const auto nibble = static_cast<unsigned>((c >> shift) & 0xFU);
      if (leading && nibble == 0 && shift != 0) continue;
      leading = false;
      out.push_back(lower_hex_digit(nibble));
    }
    out.push_back('}');
  }
  out.push_back('"');
}

}  // namespace

std::string format_shortest_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  // The sign is taken from signbit so that -0.0 comes out as "-0.0".
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0.0) return out + "0.0";

  // Shortest round-trip digits, then laid out without an exponent where that stays short.
  char buf[48];
  // Scientific format with no precision gives the shortest digits that round-trip, e.g. 1500.0
  // becomes "1.5e+03": digits "15", exp10 3.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  int exp10 = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);

  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // 10^(kk-1) <= value < 10^kk
  // kk counts the digits before the decimal point and k the zeros to pad. Example: 1500 has length
  // 2 and kk 4, so k is 2 and the first branch writes "15" + "00" + ".0" = "1500.0".
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string describe_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_signed(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_float(double value) { return "floating point `" + format_shortest_float(value) + "`"; }

std::string describe_string(std::string_view text) {
  std::string out = "string ";
  // next_scalar assumes valid UTF-8, so invalid text is replaced lossily first.
  if (utf8::is_valid(text)) {
    append_debug_text(out, text);
  } else {
    append_debug_text(out, utf8::to_valid_lossy(text));
  }
  return out;
}

bool is_minus_zero(const nlohmann::json& value) noexcept {
  return value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == 0;
}

std::string describe_json_value(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_unsigned: return describe_unsigned(value.get<std::uint64_t>());
    case T::number_integer:
      return is_minus_zero(value) ? describe_float(-0.0) : describe_signed(value.get<std::int64_t>());
    case T::number_float: return describe_float(value.get<double>());
    case T::string: return describe_string(value.get_ref<const std::string&>());
    case T::array: return "sequence";
    case T::object: return "map";
    case T::binary:
    // Binary and discarded values fall through to "unknown".
    case T::discarded: break;
  }
  return "unknown";
}

}  // namespace quillmere
