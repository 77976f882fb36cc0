// quillmere-embed-assets --ui-dir DIR --out-dir DIR --name SYMBOL [--script-digest FILE]...
// Compresses every file under the built UI folder with Brotli and writes a constant asset
// table as C++ (<SYMBOL>.hpp and <SYMBOL>.cpp): entries sorted by URL path, equal contents
// stored once, the SHA-256 policy digests of the given scripts, and an empty digest list for
// every HTML page.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path ui_dir;
  fs::path out_dir;
  std::string name;
  std::vector<fs::path> script_digests;
};

struct Asset {
  std::string key;
  std::size_t blob = 0;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_if_changed(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  if (fs::exists(path, ignored) && read_file(path) == text) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> brotli_compress(const std::string& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  const auto* input = reinterpret_cast<const std::uint8_t*>(plain.data());
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(), input, &size,
                            out.data()) == BROTLI_FALSE) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// "'sha256-<base64>'" of the file's bytes.
std::string script_digest(const fs::path& path) {
  const std::string content = read_file(path);
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(content.data()),
                    static_cast<gssize>(content.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--ui-dir") {
      options.ui_dir = value;
    } else if (flag == "--out-dir") {
      options.out_dir = value;
    } else if (flag == "--name") {
      options.name = value;
    } else if (flag == "--script-digest") {
      options.script_digests.emplace_back(value);
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (argc % 2 == 0 || options.ui_dir.empty() || options.out_dir.empty() || options.name.empty()) {
    throw std::runtime_error(
        "usage: quillmere-embed-assets --ui-dir DIR --out-dir DIR --name SYMBOL [--script-digest FILE]...");
  }
  return options;
}

std::string header_text(const std::string& name) {
  return "#pragma once\n\n#include \"shell/assets/asset_table.hpp\"\n\nnamespace quillmere::generated {\n"
         "const shell::AssetTable& " +
         name + "() noexcept;\n}\n";
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse_options(argc, argv);
  if (!fs::is_regular_file(options.ui_dir / "index.html")) {
    throw std::runtime_error("built UI folder has no index.html: " + options.ui_dir.string());
  }

  std::vector<std::string> blobs_plain;
  std::map<std::string, std::size_t> blob_of_content;
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(options.ui_dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(entry.path(), options.ui_dir).generic_string();
    std::string content = read_file(entry.path());
    auto [it, inserted] = blob_of_content.try_emplace(content, blobs_plain.size());
    if (inserted) blobs_plain.push_back(std::move(content));
    assets.push_back({key, it->second});
  }
  std::ranges::sort(assets, {}, &Asset::key);

  std::ostringstream cpp;
  cpp << "// Generated by quillmere-embed-assets from " << options.ui_dir.generic_string() << "; do not edit.\n"
      << "#include \"" << options.name << ".hpp\"\n\n#include <cstdint>\n\nnamespace {\n\n"
      << "using quillmere::shell::AssetEntry;\nusing quillmere::shell::DigestKind;\n"
      << "using quillmere::shell::PageDigests;\nusing quillmere::shell::PolicyDigest;\n\n";
  for (std::size_t i = 0; i < blobs_plain.size(); ++i) {
    const std::vector<std::uint8_t> stored = brotli_compress(blobs_plain[i]);
    cpp << "constexpr std::uint8_t kBlob" << i << "[] = {";
    for (std::size_t j = 0; j < stored.size(); ++j) {
      cpp << (j % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(stored[j]) << ',';
    }
    cpp << "\n};\n";
  }
  cpp << "\nconstexpr AssetEntry kEntries[] = {\n";
  for (const Asset& asset : assets) cpp << "    {" << cpp_string(asset.key) << ", kBlob" << asset.blob << "},\n";
  cpp << "};\n\n";

  if (options.script_digests.empty()) {
    cpp << "constexpr std::span<const PolicyDigest> kGlobalDigests{};\n";
  } else {
    cpp << "constexpr PolicyDigest kGlobalDigests[] = {\n";
    for (const fs::path& script : options.script_digests) {
      cpp << "    {DigestKind::Script, " << cpp_string(script_digest(script)) << "},\n";
    }
    cpp << "};\n";
  }
  cpp << "\nconstexpr PageDigests kPageDigests[] = {\n";
  bool any_page = false;
  for (const Asset& asset : assets) {
    if (!asset.key.ends_with(".html")) continue;
    cpp << "    {" << cpp_string(asset.key) << ", {}},\n";
    any_page = true;
  }
  if (!any_page) throw std::runtime_error("no HTML page in " + options.ui_dir.string());
  cpp << "};\n\n}  // namespace\n\nnamespace quillmere::generated {\n\n"
      << "const shell::AssetTable& " << options.name << "() noexcept {\n"
      << "  static constexpr shell::AssetTable kTable{kEntries, kGlobalDigests, kPageDigests};\n"
      << "  return kTable;\n}\n\n}  // namespace quillmere::generated\n";

  fs::create_directories(options.out_dir);
  write_if_changed(options.out_dir / (options.name + ".hpp"), header_text(options.name));
  write_if_changed(options.out_dir / (options.name + ".cpp"), cpp.str());
  return 0;
} catch (const std::exception& error) {
  std::cerr << "quillmere-embed-assets: " << error.what() << '\n';
  return 1;
}
