#include "http/charset.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "core/utf8.hpp"

namespace quillmere::http {
namespace {

enum class Decoder { Utf8, Utf16Le, Utf16Be, Windows1252, UserDefined, Replacement, Iconv };

struct Encoding {
  Decoder decoder;
  std::string_view iconv_name;  // for Decoder::Iconv
};

struct Label {
  std::string_view label;
  Encoding encoding;
};

constexpr Encoding kUtf8{Decoder::Utf8, {}};
constexpr Encoding kUtf16Le{Decoder::Utf16Le, {}};
constexpr Encoding kUtf16Be{Decoder::Utf16Be, {}};
constexpr Encoding kWindows1252{Decoder::Windows1252, {}};
constexpr Encoding kReplacement{Decoder::Replacement, {}};
constexpr Encoding iconv_encoding(std::string_view name) { return {Decoder::Iconv, name}; }

// The encoding labels that browsers recognise, each with the decoder that serves it.
constexpr auto kLabels = std::to_array<Label>({
    {"unicode-1-1-utf-8", kUtf8}, {"unicode11utf8", kUtf8}, {"unicode20utf8", kUtf8}, {"utf-8", kUtf8},
    {"utf8", kUtf8}, {"x-unicode20utf8", kUtf8},
    {"866", iconv_encoding("IBM866")}, {"cp866", iconv_encoding("IBM866")}, {"csibm866", iconv_encoding("IBM866")},
    {"ibm866", iconv_encoding("IBM866")},
    {"csisolatin2", iconv_encoding("ISO-8859-2")}, {"iso-8859-2", iconv_encoding("ISO-8859-2")},
    {"iso-ir-101", iconv_encoding("ISO-8859-2")}, {"iso8859-2", iconv_encoding("ISO-8859-2")},
    {"iso88592", iconv_encoding("ISO-8859-2")}, {"iso_8859-2", iconv_encoding("ISO-8859-2")},
    {"iso_8859-2:1987", iconv_encoding("ISO-8859-2")}, {"l2", iconv_encoding("ISO-8859-2")},
    {"latin2", iconv_encoding("ISO-8859-2")},
    {"csisolatin3", iconv_encoding("ISO-8859-3")}, {"iso-8859-3", iconv_encoding("ISO-8859-3")},
    {"iso-ir-109", iconv_encoding("ISO-8859-3")}, {"iso8859-3", iconv_encoding("ISO-8859-3")},
    {"iso88593", iconv_encoding("ISO-8859-3")}, {"iso_8859-3", iconv_encoding("ISO-8859-3")},
    {"iso_8859-3:1988", iconv_encoding("ISO-8859-3")}, {"l3", iconv_encoding("ISO-8859-3")},
    {"latin3", iconv_encoding("ISO-8859-3")},
    {"csisolatin4", iconv_encoding("ISO-8859-4")}, {"iso-8859-4", iconv_encoding("ISO-8859-4")},
    {"iso-ir-110", iconv_encoding("ISO-8859-4")}, {"iso8859-4", iconv_encoding("ISO-8859-4")},
    {"iso88594", iconv_encoding("ISO-8859-4")}, {"iso_8859-4", iconv_encoding("ISO-8859-4")},
    {"iso_8859-4:1988", iconv_encoding("ISO-8859-4")}, {"l4", iconv_encoding("ISO-8859-4")},
    {"latin4", iconv_encoding("ISO-8859-4")},
    {"csisolatincyrillic", iconv_encoding("ISO-8859-5")}, {"cyrillic", iconv_encoding("ISO-8859-5")},
    {"iso-8859-5", iconv_encoding("ISO-8859-5")}, {"iso-ir-144", iconv_encoding("ISO-8859-5")},
    {"iso8859-5", iconv_encoding("ISO-8859-5")}, {"iso88595", iconv_encoding("ISO-8859-5")},
    {"iso_8859-5", iconv_encoding("ISO-8859-5")}, {"iso_8859-5:1988", iconv_encoding("ISO-8859-5")},
    {"arabic", iconv_encoding("ISO-8859-6")}, {"asmo-708", iconv_encoding("ISO-8859-6")},
    {"csiso88596e", iconv_encoding("ISO-8859-6")}, {"csiso88596i", iconv_encoding("ISO-8859-6")},
    {"csisolatinarabic", iconv_encoding("ISO-8859-6")}, {"ecma-114", iconv_encoding("ISO-8859-6")},
    {"iso-8859-6", iconv_encoding("ISO-8859-6")}, {"iso-8859-6-e", iconv_encoding("ISO-8859-6")},
    {"iso-8859-6-i", iconv_encoding("ISO-8859-6")}, {"iso-ir-127", iconv_encoding("ISO-8859-6")},
    {"iso8859-6", iconv_encoding("ISO-8859-6")}, {"iso88596", iconv_encoding("ISO-8859-6")},
    {"iso_8859-6", iconv_encoding("ISO-8859-6")}, {"iso_8859-6:1987", iconv_encoding("ISO-8859-6")},
    {"csisolatingreek", iconv_encoding("ISO-8859-7")}, {"ecma-118", iconv_encoding("ISO-8859-7")},
    {"elot_928", iconv_encoding("ISO-8859-7")}, {"greek", iconv_encoding("ISO-8859-7")},
    {"greek8", iconv_encoding("ISO-8859-7")}, {"iso-8859-7", iconv_encoding("ISO-8859-7")},
    {"iso-ir-126", iconv_encoding("ISO-8859-7")}, {"iso8859-7", iconv_encoding("ISO-8859-7")},
    {"iso88597", iconv_encoding("ISO-8859-7")}, {"iso_8859-7", iconv_encoding("ISO-8859-7")},
    {"iso_8859-7:1987", iconv_encoding("ISO-8859-7")}, {"sun_eu_greek", iconv_encoding("ISO-8859-7")},
    {"csiso88598e", iconv_encoding("ISO-8859-8")}, {"csisolatinhebrew", iconv_encoding("ISO-8859-8")},
    {"hebrew", iconv_encoding("ISO-8859-8")}, {"iso-8859-8", iconv_encoding("ISO-8859-8")},
    {"iso-8859-8-e", iconv_encoding("ISO-8859-8")}, {"iso-ir-138", iconv_encoding("ISO-8859-8")},
    {"iso8859-8", iconv_encoding("ISO-8859-8")}, {"iso88598", iconv_encoding("ISO-8859-8")},
    {"iso_8859-8", iconv_encoding("ISO-8859-8")}, {"iso_8859-8:1988", iconv_encoding("ISO-8859-8")},
    {"visual", iconv_encoding("ISO-8859-8")}, {"csiso88598i", iconv_encoding("ISO-8859-8")},
    {"iso-8859-8-i", iconv_encoding("ISO-8859-8")}, {"logical", iconv_encoding("ISO-8859-8")},
    {"csisolatin6", iconv_encoding("ISO-8859-10")}, {"iso-8859-10", iconv_encoding("ISO-8859-10")},
    {"iso-ir-157", iconv_encoding("ISO-8859-10")}, {"iso8859-10", iconv_encoding("ISO-8859-10")},
    {"iso885910", iconv_encoding("ISO-8859-10")}, {"l6", iconv_encoding("ISO-8859-10")},
    {"latin6", iconv_encoding("ISO-8859-10")},
    {"iso-8859-13", iconv_encoding("ISO-8859-13")}, {"iso8859-13", iconv_encoding("ISO-8859-13")},
    {"iso885913", iconv_encoding("ISO-8859-13")},
    {"iso-8859-14", iconv_encoding("ISO-8859-14")}, {"iso8859-14", iconv_encoding("ISO-8859-14")},
    {"iso885914", iconv_encoding("ISO-8859-14")},
    {"csisolatin9", iconv_encoding("ISO-8859-15")}, {"iso-8859-15", iconv_encoding("ISO-8859-15")},
    {"iso8859-15", iconv_encoding("ISO-8859-15")}, {"iso885915", iconv_encoding("ISO-8859-15")},
    {"iso_8859-15", iconv_encoding("ISO-8859-15")}, {"l9", iconv_encoding("ISO-8859-15")},
    {"iso-8859-16", iconv_encoding("ISO-8859-16")},
    {"cskoi8r", iconv_encoding("KOI8-R")}, {"koi", iconv_encoding("KOI8-R")}, {"koi8", iconv_encoding("KOI8-R")},
    {"koi8-r", iconv_encoding("KOI8-R")}, {"koi8_r", iconv_encoding("KOI8-R")},
    {"koi8-ru", iconv_encoding("KOI8-U")}, {"koi8-u", iconv_encoding("KOI8-U")},
    {"csmacintosh", iconv_encoding("MACINTOSH")}, {"mac", iconv_encoding("MACINTOSH")},
    {"macintosh", iconv_encoding("MACINTOSH")}, {"x-mac-roman", iconv_encoding("MACINTOSH")},
    {"dos-874", iconv_encoding("CP874")}, {"iso-8859-11", iconv_encoding("CP874")},
    {"iso8859-11", iconv_encoding("CP874")}, {"iso885911", iconv_encoding("CP874")},
    {"tis-620", iconv_encoding("CP874")}, {"windows-874", iconv_encoding("CP874")},
    {"cp1250", iconv_encoding("CP1250")}, {"windows-1250", iconv_encoding("CP1250")},
    {"x-cp1250", iconv_encoding("CP1250")},
    {"cp1251", iconv_encoding("CP1251")}, {"windows-1251", iconv_encoding("CP1251")},
    {"x-cp1251", iconv_encoding("CP1251")},
    {"ansi_x3.4-1968", kWindows1252}, {"ascii", kWindows1252}, {"cp1252", kWindows1252}, {"cp819", kWindows1252},
    {"csisolatin1", kWindows1252}, {"ibm819", kWindows1252}, {"iso-8859-1", kWindows1252},
    {"iso-ir-100", kWindows1252}, {"iso8859-1", kWindows1252}, {"iso88591", kWindows1252},
    {"iso_8859-1", kWindows1252}, {"iso_8859-1:1987", kWindows1252}, {"l1", kWindows1252},
    {"latin1", kWindows1252}, {"us-ascii", kWindows1252}, {"windows-1252", kWindows1252},
    {"x-cp1252", kWindows1252},
    {"cp1253", iconv_encoding("CP1253")}, {"windows-1253", iconv_encoding("CP1253")},
    {"x-cp1253", iconv_encoding("CP1253")},
    {"cp1254", iconv_encoding("CP1254")}, {"csisolatin5", iconv_encoding("CP1254")},
    {"iso-8859-9", iconv_encoding("CP1254")}, {"iso-ir-148", iconv_encoding("CP1254")},
    {"iso8859-9", iconv_encoding("CP1254")}, {"iso88599", iconv_encoding("CP1254")},
    {"iso_8859-9", iconv_encoding("CP1254")}, {"iso_8859-9:1989", iconv_encoding("CP1254")},
    {"l5", iconv_encoding("CP1254")}, {"latin5", iconv_encoding("CP1254")},
    {"windows-1254", iconv_encoding("CP1254")}, {"x-cp1254", iconv_encoding("CP1254")},
    {"cp1255", iconv_encoding("CP1255")}, {"windows-1255", iconv_encoding("CP1255")},
    {"x-cp1255", iconv_encoding("CP1255")},
    {"cp1256", iconv_encoding("CP1256")}, {"windows-1256", iconv_encoding("CP1256")},
    {"x-cp1256", iconv_encoding("CP1256")},
    {"cp1257", iconv_encoding("CP1257")}, {"windows-1257", iconv_encoding("CP1257")},
    {"x-cp1257", iconv_encoding("CP1257")},
    {"cp1258", iconv_encoding("CP1258")}, {"windows-1258", iconv_encoding("CP1258")},
    {"x-cp1258", iconv_encoding("CP1258")},
    {"x-mac-cyrillic", iconv_encoding("MAC-CYRILLIC")}, {"x-mac-ukrainian", iconv_encoding("MAC-CYRILLIC")},
    {"chinese", iconv_encoding("GB18030")}, {"csgb2312", iconv_encoding("GB18030")},
    {"csiso58gb231280", iconv_encoding("GB18030")}, {"gb2312", iconv_encoding("GB18030")},
    {"gb_2312", iconv_encoding("GB18030")}, {"gb_2312-80", iconv_encoding("GB18030")},
    {"gbk", iconv_encoding("GB18030")}, {"iso-ir-58", iconv_encoding("GB18030")},
    {"x-gbk", iconv_encoding("GB18030")}, {"gb18030", iconv_encoding("GB18030")},
    {"big5", iconv_encoding("BIG5-HKSCS")}, {"big5-hkscs", iconv_encoding("BIG5-HKSCS")},
    {"cn-big5", iconv_encoding("BIG5-HKSCS")}, {"csbig5", iconv_encoding("BIG5-HKSCS")},
    {"x-x-big5", iconv_encoding("BIG5-HKSCS")},
    {"cseucpkdfmtjapanese", iconv_encoding("EUC-JP")}, {"euc-jp", iconv_encoding("EUC-JP")},
    {"x-euc-jp", iconv_encoding("EUC-JP")},
    {"csiso2022jp", iconv_encoding("ISO-2022-JP")}, {"iso-2022-jp", iconv_encoding("ISO-2022-JP")},
    {"csshiftjis", iconv_encoding("CP932")}, {"ms932", iconv_encoding("CP932")}, {"ms_kanji", iconv_encoding("CP932")},
    {"shift-jis", iconv_encoding("CP932")}, {"shift_jis", iconv_encoding("CP932")}, {"sjis", iconv_encoding("CP932")},
    {"windows-31j", iconv_encoding("CP932")}, {"x-sjis", iconv_encoding("CP932")},
    {"cseuckr", iconv_encoding("CP949")}, {"csksc56011987", iconv_encoding("CP949")},
    {"euc-kr", iconv_encoding("CP949")}, {"iso-ir-149", iconv_encoding("CP949")}, {"korean", iconv_encoding("CP949")},
    {"ks_c_5601-1987", iconv_encoding("CP949")}, {"ks_c_5601-1989", iconv_encoding("CP949")},
    {"ksc5601", iconv_encoding("CP949")}, {"ksc_5601", iconv_encoding("CP949")},
    {"windows-949", iconv_encoding("CP949")},
    {"csiso2022kr", kReplacement}, {"hz-gb-2312", kReplacement}, {"iso-2022-cn", kReplacement},
    {"iso-2022-cn-ext", kReplacement}, {"iso-2022-kr", kReplacement}, {"replacement", kReplacement},
    {"unicodefffe", kUtf16Be}, {"utf-16be", kUtf16Be},
    {"csunicode", kUtf16Le}, {"iso-10646-ucs-2", kUtf16Le}, {"ucs-2", kUtf16Le}, {"unicode", kUtf16Le},
    {"unicodefeff", kUtf16Le}, {"utf-16", kUtf16Le}, {"utf-16le", kUtf16Le},
    {"x-user-defined", {Decoder::UserDefined, {}}},
});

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

char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

std::optional<Encoding> encoding_for_label(std::string_view label) {
  const std::string key = lowered(trim(label));
  const auto* it = std::ranges::find(kLabels, std::string_view(key), &Label::label);
  if (it == kLabels.end()) return std::nullopt;
  return it->encoding;
}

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
  if (i < bytes.size()) out += kReplacementChar;
  return out;
}

std::string decode_single_byte(std::string_view bytes, Decoder decoder) {
  std::string out;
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
  const iconv_t opened = iconv_open("UTF-8", std::string(name).c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const IconvHandle handle(opened);

  std::string out;
  std::string input(bytes);
  char* in = input.data();
  std::size_t in_left = input.size();
  std::array<char, 4096> buffer{};
  while (true) {
    char* out_ptr = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t rc = iconv(opened, in_left > 0 ? &in : nullptr, &in_left, &out_ptr, &out_left);
    out.append(buffer.data(), buffer.size() - out_left);
    if (rc != static_cast<std::size_t>(-1)) {
      if (in_left == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {
      out += kReplacementChar;
      ++in;
      --in_left;
      continue;
    }
    // EINVAL: an incomplete sequence at the end of the input.
    out += kReplacementChar;
    break;
  }
  // Flush any shift state (stateful encodings such as ISO-2022-JP).
  char* out_ptr = buffer.data();
  std::size_t out_left = buffer.size();
  iconv(opened, nullptr, nullptr, &out_ptr, &out_left);
  out.append(buffer.data(), buffer.size() - out_left);
  return utf8::to_valid_lossy(out);
}

}  // namespace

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
    if (content_type[i] == ';') {
      ++i;
      continue;
    }
    ++i;  // '='
    while (i < n && is_blank(content_type[i])) ++i;
    std::string value;
    if (i < n && content_type[i] == '"') {
      for (++i; i < n && content_type[i] != '"'; ++i) {
        if (content_type[i] == '\\' && i + 1 < n) ++i;
        value += content_type[i];
      }
    } else {
      const std::size_t value_start = i;
      while (i < n && content_type[i] != ';') ++i;
      value = std::string(trim(content_type.substr(value_start, i - value_start)));
    }
    if (lowered(name) == "charset") return value;
    while (i < n && content_type[i] != ';') ++i;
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
      return bytes.empty() ? std::string() : std::string(kReplacementChar);
    case Decoder::Iconv:
      return decode_with_iconv(bytes, encoding.iconv_name).value_or(utf8::to_valid_lossy(bytes));
  }
  return utf8::to_valid_lossy(bytes);
}

}  // namespace quillmere::http
