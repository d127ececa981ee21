#include <windows.h>

#include "app/single_instance.h"

namespace tunvell {

namespace {

// Every access right of an event object.
constexpr DWORD ALL_EVENT_ACCESS = 0x1F0003;

}  // namespace

SingleInstanceGuard::~SingleInstanceGuard() {
    Close();
}

bool SingleInstanceGuard::AcquireSingleInstance(const QString& name) {
    Close();
    // The name in the system code page, as every earlier version used it.
    const QByteArray systemName = name.toLocal8Bit();
    if (HANDLE existing = OpenEventA(ALL_EVENT_ACCESS, FALSE, systemName.constData())) {
        CloseHandle(existing);
        return true;
    }
    HANDLE created = CreateEventA(nullptr, FALSE, FALSE, systemName.constData());
    // Two starts at the same moment: the one that created the event second runs
    // too unless it looks at what the creation found.
    if (created != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(created);
        return true;
    }
    event_ = created;
    return false;
}

bool SingleInstanceGuard::HoldsMarker() const {
    return event_ != nullptr;
}

void SingleInstanceGuard::Close() {
    if (event_ != nullptr) {
        CloseHandle(event_);
        event_ = nullptr;
    }
}

}  // namespace tunvell
