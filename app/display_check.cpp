#include "app/display_check.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

namespace tunvell {

namespace {

enum class Answer { Yes, No, NotADisplayServer };

struct Attempt {
    Answer answer;
    QString tried;  // the variable and the value it had, for the message
};

QByteArray ArgumentAfter(int argc, const char* const* argv, const char* name) {
    // Qt takes both "-name value" and "--name value".
    for (int i = 1; i + 1 < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] == '-') {
            ++argument;
        }
        if (argument[0] == '-' && std::strcmp(argument + 1, name) == 0) {
            return argv[i + 1];
        }
    }
    return {};
}

QString Shown(const char* variable, const QByteArray& value) {
    return QString::fromLatin1(variable) + QLatin1Char('=') +
           (value.isEmpty() ? QStringLiteral("（未设置）") : QString::fromLocal8Bit(value));
}

// libxcb writes a refusing server's reason straight to the error stream; it
// is caught here so that it goes out as part of the player's one line.
class CaughtErrorStream {
public:
    CaughtErrorStream() {
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        saved_ = dup(STDERR_FILENO);
        if (saved_ >= 0) {
            dup2(pipe_[1], STDERR_FILENO);
        }
    }
    ~CaughtErrorStream() {
        Restore();
        for (const int fd : pipe_) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    CaughtErrorStream(const CaughtErrorStream&) = delete;
    CaughtErrorStream& operator=(const CaughtErrorStream&) = delete;

    // The first line written meanwhile, trimmed.
    QString FirstLine() {
        Restore();
        if (pipe_[0] < 0) {
            return {};
        }
        char text[512];
        const ssize_t length = read(pipe_[0], text, sizeof(text));
        if (length <= 0) {
            return {};
        }
        return QString::fromLocal8Bit(text, length).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

private:
    void Restore() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

Attempt TryX11(const QByteArray& displayArgument) {
    const QByteArray name = displayArgument.isEmpty() ? qgetenv("DISPLAY") : displayArgument;
    const char* variable = displayArgument.isEmpty() ? "DISPLAY" : "-display";
    CaughtErrorStream errors;
    xcb_connection_t* connection =
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also frees a connection in error
    QString tried = Shown(variable, name);
    if (const QString reason = errors.FirstLine(); !reason.isEmpty()) {
        tried += QStringLiteral("：") + reason;
    }
    return {connected ? Answer::Yes : Answer::No, tried};
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

// A compositor listens on a socket in the runtime directory (or at an
// absolute path); a connection that is accepted is enough to know it is there.
Attempt TryWayland() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    const QString tried = Shown("WAYLAND_DISPLAY", name);
    if (!WaylandPluginInstalled()) {
        return {Answer::No, tried};
    }
    const QByteArray socketName = name.isEmpty() ? QByteArrayLiteral("wayland-0") : name;
    const QByteArray path =
        socketName.startsWith('/') ? socketName : qgetenv("XDG_RUNTIME_DIR") + '/' + socketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        return {Answer::No, tried};
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {Answer::No, tried};
    }
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return {connected ? Answer::Yes : Answer::No, tried};
}

// The platforms Qt tries, in its order: the one named by the user, or else
// Wayland in a Wayland session, then X11.
QList<QByteArray> Platforms(int argc, const char* const* argv) {
    QByteArray named = ArgumentAfter(argc, argv, "platform");
    if (named.isEmpty()) {
        named = qgetenv("QT_QPA_PLATFORM");
    }
    if (!named.isEmpty()) {
        return named.split(';');
    }
    QList<QByteArray> platforms;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland")) {
        platforms << QByteArrayLiteral("wayland");
    }
    platforms << QByteArrayLiteral("xcb");
    return platforms;
}

}  // namespace

std::optional<QString> DisplayProblem(int argc, const char* const* argv) {
    QStringList tried;
    for (const QByteArray& platform : Platforms(argc, argv)) {
        Attempt attempt{Answer::NotADisplayServer, {}};
        if (platform == "xcb") {
            attempt = TryX11(ArgumentAfter(argc, argv, "display"));
        } else if (platform.startsWith("wayland") && !platform.contains(':')) {
            attempt = TryWayland();
        }
        if (attempt.answer != Answer::No) {
            return std::nullopt;
        }
        if (!tried.contains(attempt.tried)) {
            tried << attempt.tried;
        }
    }
    return QStringLiteral("无法连接到显示器（%1）").arg(tried.join(QStringLiteral("，")));
}

}  // namespace tunvell
