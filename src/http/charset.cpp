/*
 * Turns HTTP body bytes into UTF-8 text, choosing the decoder as browsers do. decode_body_text
 * maps the Content-Type charset label through kEncodings and lets a leading byte-order mark
 * override it. It then uses a built-in decoder for UTF-8, UTF-16, windows-1252, x-user-defined and
 * the replacement encoding, or iconv for the rest. A missing or unknown label, or an iconv that
 * cannot open the encoding, ends in lossy UTF-8, and bad input becomes U+FFFD rather than an
 * error.
 */
#include "http/charset.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace quillmere::http {
namespace {

// Iconv hands decoding to the system iconv under Encoding::iconv_name; each other decoder is
// written out in this file.
enum class Decoder { Utf8, Utf16Le, Utf16Be, Windows1252, UserDefined, Replacement, Iconv };

struct Encoding {
  Decoder decoder;
  std::string_view iconv_name;  // for Decoder::Iconv
};

// An encoding and the labels that browsers recognise for it, separated by blanks.
struct EncodingLabels {
  Encoding encoding;
  std::string_view labels;
};

constexpr Encoding kUtf8{Decoder::Utf8, {}};
constexpr Encoding kUtf16Le{Decoder::Utf16Le, {}};
constexpr Encoding kUtf16Be{Decoder::Utf16Be, {}};
constexpr Encoding kWindows1252{Decoder::Windows1252, {}};
constexpr Encoding kReplacement{Decoder::Replacement, {}};
// Builds the Iconv entries of kEncodings from the name that iconv_open is given.
constexpr Encoding iconv_encoding(std::string_view name) { return {Decoder::Iconv, name}; }
constexpr Encoding kUserDefined{Decoder::UserDefined, {}};

// The encoding labels that browsers recognise, with the decoder that serves each.
constexpr EncodingLabels kEncodings[] = {
    {kUtf8,
     "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 "
     "x-unicode20utf8"},
    {iconv_encoding("IBM866"), "866 cp866 csibm866 ibm866"},
    {iconv_encoding("ISO-8859-2"),
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 "
     "iso_8859-2:1987 l2 latin2"},
    {iconv_encoding("ISO-8859-3"),
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 "
     "iso_8859-3:1988 l3 latin3"},
    {iconv_encoding("ISO-8859-4"),
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 "
     "iso_8859-4:1988 l4 latin4"},
    {iconv_encoding("ISO-8859-5"),
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 "
     "iso_8859-5 iso_8859-5:1988"},
    {iconv_encoding("ISO-8859-6"),
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 "
     "iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 "
     "iso_8859-6 iso_8859-6:1987"},
    {iconv_encoding("ISO-8859-7"),
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 "
     "iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {iconv_encoding("ISO-8859-8"),
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
     "iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual csiso88598i "
     "iso-8859-8-i logical"},
    {iconv_encoding("ISO-8859-10"), "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {iconv_encoding("ISO-8859-13"), "iso-8859-13 iso8859-13 iso885913"},
    {iconv_encoding("ISO-8859-14"), "iso-8859-14 iso8859-14 iso885914"},
    {iconv_encoding("ISO-8859-15"), "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {iconv_encoding("ISO-8859-16"), "iso-8859-16"},
    {iconv_encoding("KOI8-R"), "cskoi8r koi koi8 koi8-r koi8_r"},
    {iconv_encoding("KOI8-U"), "koi8-ru koi8-u"},
    {iconv_encoding("MACINTOSH"), "csmacintosh mac macintosh x-mac-roman"},
    {iconv_encoding("CP874"), "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {iconv_encoding("CP1250"), "cp1250 windows-1250 x-cp1250"},
    {iconv_encoding("CP1251"), "cp1251 windows-1251 x-cp1251"},
    {kWindows1252,
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 "
     "iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 "
     "us-ascii windows-1252 x-cp1252"},
    {iconv_encoding("CP1253"), "cp1253 windows-1253 x-cp1253"},
    {iconv_encoding("CP1254"),
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
     "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {iconv_encoding("CP1255"), "cp1255 windows-1255 x-cp1255"},
    {iconv_encoding("CP1256"), "cp1256 windows-1256 x-cp1256"},
    {iconv_encoding("CP1257"), "cp1257 windows-1257 x-cp1257"},
    {iconv_encoding("CP1258"), "cp1258 windows-1258 x-cp1258"},
    {iconv_encoding("MAC-CYRILLIC"), "x-mac-cyrillic x-mac-ukrainian"},
    {iconv_encoding("GB18030"),
     "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk "
     "iso-ir-58 x-gbk gb18030"},
    {iconv_encoding("BIG5-HKSCS"), "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {iconv_encoding("EUC-JP"), "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {iconv_encoding("ISO-2022-JP"), "csiso2022jp iso-2022-jp"},
    {iconv_encoding("CP932"), "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {iconv_encoding("CP949"),
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 "
     "ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {kReplacement,
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr "
     "replacement"},
    {kUtf16Be, "unicodefffe utf-16be"},
    {kUtf16Le, "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {kUserDefined, "x-user-defined"},
};

// U+FFFD encoded as UTF-8, written in place of each undecodable piece.
constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// windows-1252 code points of the bytes 0x80 to 0x9F; the rest map to the same code point.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Matching is case-insensitive and ignores surrounding blanks, so "  UTF8 " finds kUtf8. Labels
// are scanned linearly and split at single spaces, and the first entry that lists the key wins.
std::optional<Encoding> encoding_for_label(std::string_view label) {
  const std::string key = ascii_lower(trim(label));
  for (const EncodingLabels& entry : kEncodings) {
    std::string_view rest = entry.labels;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      if (rest.substr(0, blank) == key) return entry.encoding;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  }
  return std::nullopt;
}

// Reads two bytes per code unit in the chosen order and joins a high surrogate with a following
// low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit_at = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t unit = unit_at(i);
    i += 2;
    // An unpaired high surrogate yields one U+FFFD, and the unit after it is not consumed, so that
    // unit is decoded on its own in the next pass.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        const char32_t next = unit_at(i);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 2;
          utf8::append_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
          continue;
        }
      }
      out += kReplacementChar;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += kReplacementChar;
    } else {
      utf8::append_code_point(out, unit);
    }
  }
  // A trailing odd byte becomes one more U+FFFD.
  if (i < bytes.size()) out += kReplacementChar;
  return out;
}

// Bytes below 0x80 pass through unchanged. x-user-defined maps 0x80-0xFF to U+F780-U+F7FF, so 0x80
// gives U+F780. windows-1252 looks up 0x80-0x9F in kWindows1252High and keeps 0xA0-0xFF as the
// same code point.
std::string decode_single_byte(std::string_view bytes, Decoder decoder) {
  std::string out;
  // Non-ASCII bytes take two or three UTF-8 bytes, so twice the input size is a first guess.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (decoder == Decoder::UserDefined) {
      utf8::append_code_point(out, 0xF700 + byte);
    } else if (byte < 0xA0) {
      utf8::append_code_point(out, kWindows1252High[byte - 0x80]);
    } else {
      utf8::append_code_point(out, byte);
    }
  }
  return out;
}

struct IconvDeleter {
  void operator()(void* handle) const noexcept { iconv_close(static_cast<iconv_t>(handle)); }
};
using IconvHandle = std::unique_ptr<void, IconvDeleter>;

// Decodes with iconv, writing U+FFFD for each byte that starts no valid sequence.
std::optional<std::string> decode_with_iconv(std::string_view bytes, std::string_view name) {
  // An encoding the local iconv does not know returns nullopt, and decode_body_text then falls
  // back to lossy UTF-8.
  const iconv_t opened = iconv_open("UTF-8", std::string(name).c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const IconvHandle handle(opened);

  std::string out;
  // iconv takes a non-const char**, so the input is copied into a writable string.
  std::string input(bytes);
  char* in = input.data();
  std::size_t in_left = input.size();
  std::array<char, 4096> buffer{};
  while (true) {
    char* out_ptr = buffer.data();
    std::size_t out_left = buffer.size();
    // Once no input is left, a null input pointer is passed, which iconv treats as a state reset
    // that may emit output; this covers both empty input and an illegal final byte.
    const std::size_t rc = iconv(opened, in_left > 0 ? &in : nullptr, &in_left, &out_ptr, &out_left);
    out.append(buffer.data(), buffer.size() - out_left);
    if (rc != static_cast<std::size_t>(-1)) {
      if (in_left == 0) break;
      continue;
    }
    // The buffer filled up; its contents are already in out, so the loop continues with a fresh
    // buffer.
    if (errno == E2BIG) continue;
    // An illegal sequence costs one U+FFFD and one skipped byte, and decoding resumes at the next
    // byte.
    if (errno == EILSEQ) {
      out += kReplacementChar;
      ++in;
      --in_left;
      continue;
    }
    // EINVAL: an incomplete sequence at the end of the input.
    out += kReplacementChar;
    // Any other errno also ends here, and the bytes still unread are dropped.
    break;
  }
  // Flush any shift state (stateful encodings such as ISO-2022-JP).
  char* out_ptr = buffer.data();
  std::size_t out_left = buffer.size();
  iconv(opened, nullptr, nullptr, &out_ptr, &out_left);
  out.append(buffer.data(), buffer.size() - out_left);
  // The whole result goes through the same utf8::to_valid_lossy step that the UTF-8 path uses.
  return utf8::to_valid_lossy(out);
}

}  // namespace

// Scans the parameters after the first ';' as name=value pairs and returns the first one named
// charset in any letter case, with the value kept as written: text/html; Charset="utf-8" gives
// utf-8. Quoted values honour backslash escapes and run to the closing quote or the end; unquoted
// values run to the next ';' and are trimmed. With no ';' or no charset parameter, the result is
// nullopt.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::size_t i = content_type.find(';');
  if (i == std::string_view::npos) return std::nullopt;
  ++i;
  const std::size_t n = content_type.size();
  while (i < n) {
    const std::size_t name_start = i;
    while (i < n && content_type[i] != '=' && content_type[i] != ';') ++i;
    const std::string_view name = trim(content_type.substr(name_start, i - name_start));
    if (i >= n) break;
    // A parameter without '=' is skipped whole.
    if (content_type[i] == ';') {
      ++i;
      continue;
    }
    ++i;  // '='
    while (i < n && is_blank(content_type[i])) ++i;
    std::string value;
    if (i < n && content_type[i] == '"') {
      for (++i; i < n && content_type[i] != '"'; ++i) {
        // A backslash makes the character after it literal, including a quote.
        if (content_type[i] == '\\' && i + 1 < n) ++i;
        value += content_type[i];
      }
    } else {
      const std::size_t value_start = i;
      while (i < n && content_type[i] != ';') ++i;
      value = std::string(trim(content_type.substr(value_start, i - value_start)));
    }
    if (ascii_lower(name) == "charset") return value;
    while (i < n && content_type[i] != ';') ++i;
    // Steps past the ';'; at the end this moves i beyond n, which also ends the loop.
    ++i;
  }
  return std::nullopt;
}

std::string decode_body_text(std::string_view bytes, std::optional<std::string_view> content_type) {
  Encoding encoding = kUtf8;
  if (content_type) {
    if (const std::optional<std::string> label = charset_parameter(*content_type)) {
      encoding = encoding_for_label(*label).value_or(kUtf8);
    }
  }

  // A leading byte-order mark beats the label and is stripped, so a body labelled windows-1252
  // that starts with FF FE is read as UTF-16LE.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = kUtf8;
    bytes.remove_prefix(3);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = kUtf16Be;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = kUtf16Le;
    bytes.remove_prefix(2);
  }

  switch (encoding.decoder) {
    case Decoder::Utf8:
      return utf8::to_valid_lossy(bytes);
    case Decoder::Utf16Le:
      return decode_utf16(bytes, true);
    case Decoder::Utf16Be:
      return decode_utf16(bytes, false);
    case Decoder::Windows1252:
    case Decoder::UserDefined:
      return decode_single_byte(bytes, encoding.decoder);
    case Decoder::Replacement:
      // The replacement encoding turns any non-empty body into a single U+FFFD and an empty one
      // into empty text.
      return bytes.empty() ? std::string() : std::string(kReplacementChar);
    case Decoder::Iconv:
      return decode_with_iconv(bytes, encoding.iconv_name).value_or(utf8::to_valid_lossy(bytes));
  }
  // Reached only if decoder holds a value outside the named enumerators.
  return utf8::to_valid_lossy(bytes);
}

}  // namespace quillmere::http
