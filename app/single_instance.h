#pragma once

#include <QString>

namespace tunvell {

// The name by which a running instance is marked.
inline const QString INSTANCE_MARKER_NAME = QStringLiteral("禁止多次运行");

// Marks a running instance. On Linux: an exclusive lock on a file named after
// the marker in the user's runtime directory; on Windows: a named event. Either
// way the system drops the marker when the process ends in any way, a crash or
// a kill included, so a stale marker can never lock the user out.
class SingleInstanceGuard {
public:
    SingleInstanceGuard() = default;
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another instance already holds the marker. Otherwise takes the
    // marker and returns false; a marker that cannot be taken is not reported.
    bool AcquireSingleInstance(const QString& name);
    bool HoldsMarker() const;
    // Gives the marker up so that a new instance may start.
    void Close();

#ifdef _WIN32
private:
    void* event_ = nullptr;  // HANDLE
#else
    // Where the marker of that name lives.
    static QString MarkerPath(const QString& name);

private:
    int fd_ = -1;
#endif
};

}  // namespace tunvell
