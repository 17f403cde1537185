// The native file dialogs as the commands see them: one request (filters, proposed name, kind),
// one blocking call that answers the chosen item or nothing. The window shows GTK's dialogs; the
// test host answers from a queue that tests fill.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mervane::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "pdf"
};

enum class FileDialogKind { pick_file, save_file };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::pick_file;
  std::vector<FileFilter> filters;
  std::optional<std::string> file_name;  // proposed name of a save dialog
  std::optional<std::string> folder;     // where a save dialog starts (the open file's folder)
};

// What the user chose: a local path (bytes as the file system has them) or a URL.
struct FileDialogItem {
  std::optional<std::string> path;
  std::optional<std::string> url;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Shows the dialog and waits until it closes. Never call it on the main thread: the dialog
  // itself runs there.
  virtual std::optional<FileDialogItem> show(const FileDialogRequest& request) = 0;
};

}  // namespace mervane::shell
