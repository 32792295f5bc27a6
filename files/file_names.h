// Rules on file names that do not depend on the locale: the bitmap
// extension, and the folder a path names its file in.
#pragma once

#include <string>
#include <string_view>

namespace pixolo {

// Whether `path` ends in ".bmp", in any case.
bool HasBmpExtension(std::string_view path);

// The folder that holds the file at `path`: the part before its last slash,
// "/" for a file at the root, "." for a bare name.
std::string FolderOf(std::string_view path);

}  // namespace pixolo
