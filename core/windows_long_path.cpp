#include "core/windows_long_path.h"

#include <windows.h>

namespace tunvell {

namespace {

const std::wstring DEVICE_PREFIX = L"\\\\?\\";
const std::wstring LOCAL_DEVICE_PREFIX = L"\\\\.\\";
const std::wstring NETWORK_PREFIX = L"\\\\?\\UNC\\";

std::wstring FullPath(const std::wstring& path) {
    // The first call gives the size with the terminator, the second the path
    // without it; a path that changes between the two is not chased.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) {
        return {};
    }
    full.resize(written);
    return full;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos ||
        path.rfind(DEVICE_PREFIX, 0) == 0 || path.rfind(LOCAL_DEVICE_PREFIX, 0) == 0) {
        return path;
    }
    const std::wstring full = FullPath(path);
    if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') {
        return NETWORK_PREFIX + full.substr(2);
    }
    if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') {
        return DEVICE_PREFIX + full;
    }
    return path;
}

}  // namespace tunvell
