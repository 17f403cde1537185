// Written PDF files must be visible to the user even when the folder's file system gave them the
// hidden attribute (a FAT volume that kept it from an earlier file of the same name).
#pragma once

#include <string>

namespace mervane::pdf {

// Removes the hidden attribute from the file, with an info line when it was set. Never fails.
void clear_hidden_attribute(const std::string& path);

}  // namespace mervane::pdf
