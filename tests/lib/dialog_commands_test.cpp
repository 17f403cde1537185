/*
 * Checks how an item picked in a file dialog, given as a path or as a URL, becomes path text.
 */
#include "lib/dialog_commands.hpp"

#include <gtest/gtest.h>

namespace {

using mervane::lib::dialog_item_path_text;
using mervane::shell::FileDialogItem;

// File URLs are percent-decoded, so "a%20b" becomes "a b", and their host may be empty or
// localhost. Another host, another scheme or a relative path gives the empty text.
TEST(DialogItemPathText, PathsAndUrlsBecomeText) {
  struct Case {
    FileDialogItem item;
    std::string text;
  };
  const Case cases[] = {
      {{"/home/u/図面/a.pdf", std::nullopt}, "/home/u/図面/a.pdf"},
      // File names are bytes here; those that are not UTF-8 are shown with U+FFFD.
      {{"/tmp/bad\xFF.pdf", std::nullopt}, "/tmp/bad\xEF\xBF\xBD.pdf"},
      {{std::nullopt, "file:///tmp/a%20b.pdf"}, "/tmp/a b.pdf"},
      {{std::nullopt, "file://localhost/tmp/x.pdf"}, "/tmp/x.pdf"},
      {{std::nullopt, "FILE:///tmp/x.pdf"}, "/tmp/x.pdf"},
      {{std::nullopt, "file://server/share/x.pdf"}, ""},
      {{std::nullopt, "sftp://host/x.pdf"}, ""},
      {{std::nullopt, "file:relative.pdf"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog_item_path_text(c.item), c.text)
        << c.item.path.value_or("") << c.item.url.value_or("");
  }
}

}  // namespace
