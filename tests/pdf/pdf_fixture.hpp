// Small PDF files written by the tests themselves, and the outside programs that check what the
// engine wrote.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mervane::pdf::testing {

// A stream object's text with its /Length.
inline std::string stream_object(const std::string& content, const std::string& extra = "") {
  return "<< /Length " + std::to_string(content.size()) + extra + " >>\nstream\n" + content +
         "\nendstream";
}

// A content stream that prints `mark`, so a page can be recognised in bytes and in pictures.
inline std::string text_content(const std::string& mark) {
  return stream_object("BT /F1 24 Tf 72 700 Td (" + mark + ") Tj ET 0 0 1 rg 72 72 200 100 re f");
}

// The same, carrying a comment of `padding` bytes: a page that takes room on the disk.
inline std::string padded_content(const std::string& mark, std::size_t padding) {
  return stream_object("% " + std::string(padding, 'x') + "\nBT /F1 24 Tf 72 700 Td (" + mark +
                       ") Tj ET");
}

// objects[i] is the body of object i + 1. The cross-reference section is a classic table, or a
// cross-reference stream when `xref_stream` is set; `trailer_extra` goes into the trailer.
inline std::string build_pdf(const std::vector<std::string>& objects,
                             const std::string& trailer_extra = "", bool xref_stream = false) {
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref_at = out.size();
  const std::size_t size = objects.size() + 1 + (xref_stream ? 1 : 0);
  if (!xref_stream) {
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" + trailer_extra + " >>\n";
  } else {
    offsets.push_back(xref_at);
    std::string entries;
    auto add = [&](int type, std::size_t field2, int field3) {
      entries.push_back(static_cast<char>(type));
      for (int shift = 24; shift >= 0; shift -= 8)
        entries.push_back(char((field2 >> shift) & 0xFF));
      entries.push_back(char((field3 >> 8) & 0xFF));
      entries.push_back(char(field3 & 0xFF));
    };
    add(0, 0, 0xFFFF);
    for (auto offset : offsets) add(1, offset, 0);
    out += std::to_string(objects.size() + 1) + " 0 obj\n<< /Type /XRef /Size " +
           std::to_string(size) + " /W [1 4 2] /Root 1 0 R" + trailer_extra + " /Length " +
           std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\n";
  }
  out += "startxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

// A flat file of `count` pages printing "PAGE-<n>-MARK"; objects 1 catalog, 2 page tree, 3 font,
// then per page its page object and its content.
inline std::vector<std::string> flat_document(int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int n = 1; n <= count; ++n) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
        "<< /F1 3 0 R >> >> /Contents " +
        std::to_string(page + 1) + " 0 R >>");
    objects.push_back(text_content("PAGE-" + std::to_string(n) + "-MARK"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return objects;
}

// A file of `count` pages like flat_document's whose first page carries `padding` bytes more.
inline std::string padded_document(int count, std::size_t padding) {
  auto objects = flat_document(count);
  objects[4] = padded_content("PAGE-1-MARK", padding);
  return build_pdf(objects);
}

// The names in `folder`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};

inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string shell_quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// A fresh folder for one test, removed with the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mervane-pdf-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace mervane::pdf::testing
