#pragma once

#include <string>

namespace tunvell {

// The "\\?\" form of a path, which the wide file functions take beyond
// MAX_PATH whatever the system's long-path setting: made absolute first
// (".", ".." and "/" resolved against the current directory), a network path
// as "\\?\UNC\server\share\...". A path already in a device form, or one
// that cannot be made absolute, comes back as it was. Names then reach the
// file system exactly as listed, trailing dots and blanks included.
std::wstring ExtendedLengthPath(const std::wstring& path);

}  // namespace tunvell
