/*
 * Decodes JSON text on demand with a single cursor, index_, moving through text_. Callers pull
 * values in document order: begin_object or begin_array opens a container, next_key with
 * read_colon or next_element walks its entries, the read_ methods or skip_value consume each
 * value, end_object or end_array closes it, and finish checks the tail. The first_ stack records,
 * per open container, whether its first entry is still to come, which decides whether a comma is
 * required. Failures come back as JsonDecodeError placed by the cursor position when the error is
 * built.
 */
#include "core/json/pull_reader.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/json/value_description.hpp"
#include "core/hex.hpp"
#include "core/utf8.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kTrailingComma = "trailing comma";

bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

bool is_whitespace(unsigned char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Whether a number token (digits, optional fraction and exponent, no sign) that does not fit
// a double is too large (true) or too small (false).
bool token_overflows(std::string_view token) noexcept {
  // Estimates the decimal magnitude as the count of integer digits from the first nonzero one, or
  // minus the leading zeros of the fraction, plus the exponent. E.g. "123e400" gives 3 + 400 =
  // 403, too large; "0.00012e-400" gives -3 - 400 = -403, too small.
  const std::size_t e_pos = token.find_first_of("eE");
  const std::string_view mantissa = token.substr(0, e_pos);
  long long exponent = 0;
  if (e_pos != std::string_view::npos) {
    std::string_view exp_text = token.substr(e_pos + 1);
    const bool negative = !exp_text.empty() && exp_text.front() == '-';
    if (!exp_text.empty() && (exp_text.front() == '-' || exp_text.front() == '+')) exp_text.remove_prefix(1);
    for (const char c : exp_text) {
      // The running exponent is capped at one billion so a long exponent text cannot overflow;
      // that far past a double's range the exact value no longer changes the verdict.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000LL);
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t dot = mantissa.find('.');
  const std::string_view int_part = mantissa.substr(0, dot);
  const std::string_view frac_part = dot == std::string_view::npos ? std::string_view{} : mantissa.substr(dot + 1);
  long long magnitude = 0;
  if (const std::size_t p = int_part.find_first_not_of('0'); p != std::string_view::npos) {
    magnitude = static_cast<long long>(int_part.size() - p) + exponent;
  } else if (const std::size_t q = frac_part.find_first_not_of('0'); q != std::string_view::npos) {
    magnitude = -static_cast<long long>(q) + exponent;
  } else {
    return false;
  }
  return magnitude > 0;
}

}  // namespace

std::optional<unsigned char> JsonPullReader::peek() const noexcept {
  if (index_ >= text_.size()) return std::nullopt;
  return static_cast<unsigned char>(text_[index_]);
}

void JsonPullReader::skip_whitespace() noexcept {
  while (index_ < text_.size() && is_whitespace(static_cast<unsigned char>(text_[index_]))) ++index_;
}

JsonDecodeError JsonPullReader::error_at(std::size_t index, std::string description) const {
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  return JsonDecodeError{std::move(description), lines + 1, index - line_start};
}

// With index_ just past the last consumed byte, this names that byte as a 1-based column.
JsonDecodeError JsonPullReader::error(std::string description) const { return error_at(index_, std::move(description)); }

JsonDecodeError JsonPullReader::peek_error(std::string description) const {
  // One byte further, so the column names the unread byte at the cursor; clamped to the text size
  // so an error at the end stays in range.
  return error_at(std::min(text_.size(), index_ + 1), std::move(description));
}

JsonKind JsonPullReader::peek_kind() noexcept {
  // Classifies by the first non-space byte only, without consuming or checking the value: "nope"
  // reports Null and any unexpected byte reports Other. Leading whitespace is consumed.
  skip_whitespace();
  const auto c = peek();
  if (!c) return JsonKind::End;
  switch (*c) {
    case 'n': return JsonKind::Null;
    case 't':
    case 'f': return JsonKind::Boolean;
    case '"': return JsonKind::String;
    case '[': return JsonKind::Array;
    case '{': return JsonKind::Object;
    default: return *c == '-' || is_digit(*c) ? JsonKind::Number : JsonKind::Other;
  }
}

DecodeStatus JsonPullReader::parse_ident(std::string_view rest) {
  // Matches the letters of a literal after its first, which the caller has consumed; each byte is
  // consumed before comparing, so a mismatch is reported at the wrong byte itself.
  for (const char expected : rest) {
    if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
    if (text_[index_++] != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

JsonDecodeError JsonPullReader::invalid_type(std::string_view expected) {
  // Parses the value actually present so the message can name it; scalars are consumed and
  // containers are not. If that value is itself malformed, its own parse error is returned
  // instead.
  skip_whitespace();
  const auto c = peek();
  if (!c) return peek_error(std::string(kEofValue));
  std::string found;
  switch (*c) {
    case 'n':
    case 't':
    case 'f': {
      ++index_;
      const std::string_view rest = *c == 'n' ? "ull" : *c == 't' ? "rue" : "alse";
      if (auto status = parse_ident(rest); !status) return status.error();
      found = *c == 'n' ? "null" : *c == 't' ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      ++index_;
      auto text = parse_string_body();
      if (!text) return text.error();
      found = describe_string(*text);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (*c != '-' && !is_digit(*c)) return peek_error("expected value");
      const bool positive = *c != '-';
      if (!positive) ++index_;
      auto number = parse_number(positive);
      if (!number) return number.error();
      if (const auto* u = std::get_if<std::uint64_t>(&*number)) {
        found = describe_unsigned(*u);
      } else if (const auto* i = std::get_if<std::int64_t>(&*number)) {
        found = describe_signed(*i);
      } else {
        found = describe_float(std::get<double>(*number));
      }
    }
  }
  return error("invalid type: " + found + ", expected " + std::string(expected));
}

Decoded<JsonPullReader::Number> JsonPullReader::parse_number(bool positive) {
  // Expects the cursor on the first digit, after any minus sign the caller consumed. Integers that
  // fit return as uint64 when positive or int64 when negative; numbers with a fraction or
  // exponent, and integers too long for 64 bits, return as double.
  if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
  const std::size_t start = index_;
  const auto first = static_cast<unsigned char>(text_[index_++]);
  std::uint64_t significand = 0;
  if (first == '0') {
    // A leading zero cannot be followed by a digit: "01" fails, while "0", "0.5" and "0e1" go on.
    if (const auto c = peek(); c && is_digit(*c)) return std::unexpected(peek_error(std::string(kInvalidNumber)));
  } else if (first >= '1' && first <= '9') {
    significand = first - '0';
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    while (const auto c = peek()) {
      if (!is_digit(*c)) break;
      const std::uint64_t digit = *c - '0';
      // Stops before significand * 10 + digit would pass the uint64 maximum. After
      // 1844674407370955161 the digit 5 still fits (18446744073709551615) but 6 does not, so
      // "18446744073709551616" is reread from start as a double.
      if (significand > (kMax - digit) / 10) {
        auto value = parse_fraction_and_exponent(positive, start);
        if (!value) return std::unexpected(std::move(value.error()));
        return Number{*value};
      }
      significand = significand * 10 + digit;
      ++index_;
    }
  } else {
    // The first byte is not a digit, e.g. a minus sign followed by a letter.
    return std::unexpected(error(std::string(kInvalidNumber)));
  }

  if (const auto c = peek(); c && (*c == '.' || *c == 'e' || *c == 'E')) {
    auto value = parse_fraction_and_exponent(positive, start);
    if (!value) return std::unexpected(std::move(value.error()));
    return Number{*value};
  }
  if (positive) return Number{significand};
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  // Negative zero has no int64 form and magnitudes above 2^63 do not fit int64, so both become
  // doubles; 2^63 exactly is the int64 minimum, which has no positive int64 counterpart to negate,
  // so it is returned directly.
  if (significand == 0 || significand > kMinMagnitude) return Number{-static_cast<double>(significand)};
  if (significand == kMinMagnitude) return Number{std::numeric_limits<std::int64_t>::min()};
  return Number{-static_cast<std::int64_t>(significand)};
}

bool JsonPullReader::skip_digits() noexcept {
  const std::size_t start = index_;
  while (const auto c = peek()) {
    if (!is_digit(*c)) break;
    ++index_;
  }
  return index_ != start;
}

// Reads the rest of a number whose digits start at `start` (after any sign) as a double.
Decoded<double> JsonPullReader::parse_fraction_and_exponent(bool positive, std::size_t start) {
  // Consumes any integer digits still left, which happens when called after a 64-bit overflow.
  skip_digits();
  if (peek() == '.') {
    ++index_;
    // A dot needs a digit after it: "1." fails, with the EOF message if the text ends right there.
    if (!skip_digits()) return std::unexpected(peek_error(std::string(peek() ? kInvalidNumber : kEofValue)));
  }
  if (const auto c = peek(); c && (*c == 'e' || *c == 'E')) {
    ++index_;
    // An exponent takes an optional sign and then at least one digit.
    if (const auto sign = peek(); sign && (*sign == '+' || *sign == '-')) ++index_;
    if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofValue)));
    if (!is_digit(static_cast<unsigned char>(text_[index_++]))) {
      return std::unexpected(error(std::string(kInvalidNumber)));
    }
    skip_digits();
  }
  const std::string_view token = text_.substr(start, index_ - start);
  double value = 0.0;
  // The token starts after any minus sign, so from_chars reads a magnitude and the sign is
  // reapplied below.
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Out of range is split by token_overflows: too large fails, too small becomes zero, and the
  // sign still applies, so "-1e-400" yields -0.0.
  if (ec == std::errc::result_out_of_range) {
    if (token_overflows(token)) return std::unexpected(error("number out of range"));
    value = 0.0;
  }
  return positive ? value : -value;
}

DecodeStatus JsonPullReader::skip_number() {
  // Checks the same number grammar as parse_number without converting, so integers of any length
  // pass; the caller has consumed any minus sign. At end of text first is empty and the
  // invalid-number branch is taken.
  const auto first = peek();
  if (first) ++index_;
  if (first == '0') {
    if (const auto c = peek(); c && is_digit(*c)) return std::unexpected(peek_error(std::string(kInvalidNumber)));
  } else if (first && *first >= '1' && *first <= '9') {
    skip_digits();
  } else {
    return std::unexpected(error(std::string(kInvalidNumber)));
  }
  if (peek() == '.') {
    ++index_;
    if (!skip_digits()) return std::unexpected(peek_error(std::string(kInvalidNumber)));
  }
  if (const auto c = peek(); c && (*c == 'e' || *c == 'E')) {
    ++index_;
    if (const auto sign = peek(); sign && (*sign == '+' || *sign == '-')) ++index_;
    const auto digit = peek();
    if (digit) ++index_;
    if (!digit || !is_digit(*digit)) return std::unexpected(error(std::string(kInvalidNumber)));
    skip_digits();
  }
  return {};
}

Decoded<std::uint16_t> JsonPullReader::read_hex4() {
  // Needs four bytes left; with fewer, the cursor moves to the end so the EOF error points there.
  // Each digit adds four bits: "00e9" gives 0x00E9.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return std::unexpected(error(std::string(kEofString)));
  }
  std::uint16_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit_value(text_[index_++]);
    if (digit < 0) return std::unexpected(error(std::string(kInvalidEscape)));
    value = static_cast<std::uint16_t>((value << 4) | digit);
  }
  return value;
}

DecodeStatus JsonPullReader::parse_escape(std::string& out) {
  if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofString)));
  switch (text_[index_++]) {
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: return std::unexpected(error(std::string(kInvalidEscape)));
  }
  auto first = read_hex4();
  if (!first) return std::unexpected(std::move(first.error()));
  const std::uint16_t n1 = *first;
  // A value from DC00 to DFFF cannot come first in a pair and is rejected.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    utf8::append_code_point(out, n1);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (const char expected : {'\\', 'u'}) {
    const auto c = peek();
    if (!c) return std::unexpected(error(std::string(kEofString)));
    ++index_;
    if (*c != static_cast<unsigned char>(expected)) return std::unexpected(error("unexpected end of hex escape"));
  }
  auto second = read_hex4();
  if (!second) return std::unexpected(std::move(second.error()));
  const std::uint16_t n2 = *second;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
  utf8::append_code_point(out, ((static_cast<char32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00U)) + 0x10000U);
  return {};
}

DecodeStatus JsonPullReader::scan_plain_run() {
  // Leaves the cursor on the next quote, backslash or control byte; running out of text first is
  // an EOF error.
  while (index_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[index_]);
    if (c == '"' || c == '\\' || c < 0x20) return {};
    ++index_;
  }
  return std::unexpected(error(std::string(kEofString)));
}

Decoded<std::string> JsonPullReader::parse_string_body() {
  // Starts after the opening quote and appends each plain run in one call, then handles the byte
  // that stopped the run.
  std::string out;
  std::size_t run_start = index_;
  for (;;) {
    if (auto status = scan_plain_run(); !status) return std::unexpected(std::move(status.error()));
    const char c = text_[index_];
    out.append(text_.substr(run_start, index_ - run_start));
    ++index_;
    if (c == '"') {
      // UTF-8 is checked once over the whole decoded text; the error then points at the closing
      // quote.
      if (!utf8::is_valid(out)) return std::unexpected(error("invalid unicode code point"));
      return out;
    }
    if (c != '\\') return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    if (auto status = parse_escape(out); !status) return std::unexpected(std::move(status.error()));
    run_start = index_;
  }
}

DecodeStatus JsonPullReader::skip_string_body() {
  for (;;) {
    if (auto status = scan_plain_run(); !status) return std::unexpected(std::move(status.error()));
    const char c = text_[index_];
    if (c == '"') {
      ++index_;
      return {};
    }
    if (c != '\\') return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    ++index_;
    if (index_ >= text_.size()) return std::unexpected(error(std::string(kEofString)));
    switch (text_[index_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': break;
      case 'u':
        if (auto hex = read_hex4(); !hex) return std::unexpected(std::move(hex.error()));
        break;
      default: return std::unexpected(error(std::string(kInvalidEscape)));
    }
  }
}

Decoded<std::string> JsonPullReader::read_string(std::string_view expected) {
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*c != '"') return std::unexpected(invalid_type(expected));
  ++index_;
  return parse_string_body();
}

Decoded<bool> JsonPullReader::read_bool(std::string_view expected) {
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*c != 't' && *c != 'f') return std::unexpected(invalid_type(expected));
  ++index_;
  if (auto status = parse_ident(*c == 't' ? "rue" : "alse"); !status) return std::unexpected(std::move(status.error()));
  return *c == 't';
}

Decoded<bool> JsonPullReader::read_null() {
  // Consumes a null and returns true; for any other value only whitespace is consumed and false is
  // returned, so a caller can test for null before reading the real value.
  skip_whitespace();
  if (peek() != 'n') return false;
  ++index_;
  if (auto status = parse_ident("ull"); !status) return std::unexpected(std::move(status.error()));
  return true;
}

Decoded<std::uint64_t> JsonPullReader::read_unsigned(std::uint64_t max, std::string_view expected) {
  // Negative integers and integers above max are reported as an invalid value, fractions and
  // exponents as an invalid type; values of other kinds go through invalid_type.
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*c != '-' && !is_digit(*c)) return std::unexpected(invalid_type(expected));
  const bool positive = *c != '-';
  if (!positive) ++index_;
  auto number = parse_number(positive);
  if (!number) return std::unexpected(std::move(number.error()));
  if (const auto* u = std::get_if<std::uint64_t>(&*number)) {
    if (*u <= max) return *u;
    return std::unexpected(error("invalid value: " + describe_unsigned(*u) + ", expected " + std::string(expected)));
  }
  if (const auto* i = std::get_if<std::int64_t>(&*number)) {
    return std::unexpected(error("invalid value: " + describe_signed(*i) + ", expected " + std::string(expected)));
  }
  return std::unexpected(
      error("invalid type: " + describe_float(std::get<double>(*number)) + ", expected " + std::string(expected)));
}

Decoded<std::uint64_t> JsonPullReader::read_u64() {
  return read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64");
}

Decoded<std::uint32_t> JsonPullReader::read_u32() {
  auto value = read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!value) return std::unexpected(std::move(value.error()));
  return static_cast<std::uint32_t>(*value);
}

DecodeStatus JsonPullReader::begin_container(char open, std::string_view expected) {
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*c != open) return std::unexpected(invalid_type(expected));
  ++index_;
  first_.push_back(true);
  return {};
}

DecodeStatus JsonPullReader::begin_object(std::string_view expected) { return begin_container('{', expected); }

// Returns false at the closing byte, left unread for end_object or end_array, and true with the
// cursor on the next entry. Only entries after the first need a comma: in "[1 2]" the second
// element fails with separator_fault, and in "[1,]" the comma is consumed and the close then
// reports a trailing comma.
Decoded<bool> JsonPullReader::advance_to_entry(char close, std::string_view eof_text,
                                               std::string_view separator_fault) {
  skip_whitespace();
  auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(eof_text)));
  if (*c == close) return false;
  if (*c == ',' && !first_.back()) {
    ++index_;
    skip_whitespace();
    c = peek();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    return std::unexpected(peek_error(std::string(separator_fault)));
  }
  if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
  if (*c == close) return std::unexpected(peek_error(std::string(kTrailingComma)));
  return true;
}

Decoded<std::optional<std::string>> JsonPullReader::next_key() {
  // Returns no key at the closing brace; otherwise the key is read and the cursor stays before the
  // colon, which read_colon must consume next.
  const auto more = advance_to_entry('}', kEofObject, "expected `,` or `}`");
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<std::string>{};
  if (peek() != '"') return std::unexpected(peek_error("key must be a string"));
  ++index_;
  auto key = parse_string_body();
  if (!key) return std::unexpected(std::move(key.error()));
  return std::optional<std::string>(std::move(*key));
}

DecodeStatus JsonPullReader::read_colon() {
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofObject)));
  if (*c != ':') return std::unexpected(peek_error("expected `:`"));
  ++index_;
  return {};
}

DecodeStatus JsonPullReader::end_object() {
  // Closes an object whose entries the caller has finished; a comma here is reported as a trailing
  // comma and anything else but the brace as trailing characters.
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofObject)));
  if (*c == ',') return std::unexpected(peek_error(std::string(kTrailingComma)));
  if (*c != '}') return std::unexpected(peek_error(std::string(kTrailingCharacters)));
  ++index_;
  first_.pop_back();
  return {};
}

DecodeStatus JsonPullReader::begin_array(std::string_view expected) { return begin_container('[', expected); }

Decoded<bool> JsonPullReader::next_element() { return advance_to_entry(']', kEofList, "expected `,` or `]`"); }

DecodeStatus JsonPullReader::end_array() {
  // A comma means entries remain unread: it is a trailing comma if only ']' follows, and trailing
  // characters otherwise.
  skip_whitespace();
  const auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(kEofList)));
  if (*c == ',') {
    ++index_;
    skip_whitespace();
    return std::unexpected(peek_error(std::string(peek() == ']' ? kTrailingComma : kTrailingCharacters)));
  }
  if (*c != ']') return std::unexpected(peek_error(std::string(kTrailingCharacters)));
  ++index_;
  first_.pop_back();
  return {};
}

JsonDecodeError JsonPullReader::object_fault(std::string description) {
  // Builds an error with the caller's description after consuming a closing brace at the cursor,
  // so the position names that brace.
  skip_whitespace();
  if (peek() == '}') ++index_;
  return error(std::move(description));
}

JsonDecodeError JsonPullReader::array_fault(std::string description) {
  // Like object_fault, but also steps over a comma and the whitespace after it, so the position
  // lies past them.
  skip_whitespace();
  if (peek() == ']') {
    ++index_;
  } else if (peek() == ',') {
    ++index_;
    skip_whitespace();
  }
  return error(std::move(description));
}

DecodeStatus JsonPullReader::finish() {
  skip_whitespace();
  if (index_ < text_.size()) return std::unexpected(peek_error(std::string(kTrailingCharacters)));
  return {};
}

DecodeStatus JsonPullReader::skip_value() {
  // Iterative, so deeply nested input cannot exhaust the stack. `open` holds the containers
  // entered and not yet closed, innermost last.
  std::vector<char> open;
  for (;;) {
    skip_whitespace();
    const auto c = peek();
    if (!c) return std::unexpected(peek_error(std::string(kEofValue)));
    // opened marks a container just entered: its next byte may close it but may not be a comma.
    bool opened = false;
    switch (*c) {
      case 'n':
      case 't':
      case 'f': {
        ++index_;
        if (auto status = parse_ident(*c == 'n' ? "ull" : *c == 't' ? "rue" : "alse"); !status) return status;
        break;
      }
      case '"':
        ++index_;
        if (auto status = skip_string_body(); !status) return status;
        break;
      case '[':
      case '{':
        ++index_;
        open.push_back(static_cast<char>(*c));
        opened = true;
        break;
      default:
        if (*c == '-') {
          ++index_;
        } else if (!is_digit(*c)) {
          return std::unexpected(peek_error("expected value"));
        }
        if (auto status = skip_number(); !status) return status;
    }
    if (open.empty()) return {};

    // After a value: a comma, or the closing of one or more containers.
    bool accept_comma = !opened;
    // Each pass closes one container or accepts one comma. For "[[1],2]", after 1 the inner ']'
    // closes, the comma is then accepted and the loop goes back to read 2.
    for (;;) {
      skip_whitespace();
      const auto next = peek();
      const char frame = open.back();
      if (!next) return std::unexpected(peek_error(std::string(frame == '[' ? kEofList : kEofObject)));
      if (*next == ',' && accept_comma) {
        ++index_;
        break;
      }
      if ((*next == ']' && frame == '[') || (*next == '}' && frame == '{')) {
        ++index_;
        open.pop_back();
        if (open.empty()) return {};
        accept_comma = true;
        continue;
      }
      // After a value only a comma or the matching close may follow; right after an opening
      // bracket, any other byte starts the first entry.
      if (accept_comma) return std::unexpected(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
      break;
    }
    // Inside an object each entry begins with a key string and a colon, consumed here so the next
    // pass reads the value.
    if (open.back() == '{') {
      skip_whitespace();
      const auto quote = peek();
      if (!quote) return std::unexpected(peek_error(std::string(kEofObject)));
      if (*quote != '"') return std::unexpected(peek_error("key must be a string"));
      ++index_;
      if (auto status = skip_string_body(); !status) return status;
      if (auto status = read_colon(); !status) return status;
    }
  }
}

}  // namespace quillmere
