// korlumax-player FILE [/fullscreen] [/start MS]
// Plays one file full-screen with libmpv and ends when it ends, speaking
// MPC-HC's player interface: its window class, its web interface (when
// mpc-hc.ini beside the program turns it on) and its command ids.
#include "player/PlayerArguments.h"
#include "player/PlayerCore.h"
#include "player/PlayerWindow.h"
#include "player/WebInterface.h"
#include "player/WebSettings.h"
#include "platform/PlayerCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {
void PrintError(const QString& message) {
    std::fprintf(stderr, "korlumax-player: %s\n", message.toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<TPlayerArguments> parsed = ParsePlayerArguments(arguments, error);
    if (!parsed) {
        PrintError(error + "\nusage: korlumax-player FILE [/fullscreen] [/start MS]");
        return 2;
    }
    if (!QFileInfo(parsed->File).isFile()) {
        PrintError("file not found: " + parsed->File);
        return 2;
    }

    // mpv draws into the window and commands arrive as X11 messages: the
    // window is an X11 one whatever platform the caller's Qt programs use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt reads no switch of ours: a file name starting with "-" stays a file name.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // The class name MPC-HC's window has; Qt takes WM_CLASS from it.
    QGuiApplication::setApplicationName(PlayerWindowClass);
    // mpv reads numbers in the C locale only.
    std::setlocale(LC_NUMERIC, "C");

    TPlayerCore core;
    TPlayerWindow window([&core](int id) { core.Execute(id); });
    window.setTitle(QFileInfo(parsed->File).fileName());
    window.resize(1280, 720);
    if (parsed->FullScreen) {
        // Without a window manager nothing acts on the full-screen state: the
        // window takes the whole screen itself.
        window.setGeometry(window.screen()->geometry());
        window.showFullScreen();
    } else {
        window.show();
    }

    QObject::connect(&core, &TPlayerCore::Finished, &app, [](int code, const QString& message) {
        if (!message.isEmpty()) PrintError(message);
        // Not quit(): it would ask the window to close, which only asks
        // for the end of playing again.
        QCoreApplication::exit(code);
    });
    if (!core.Start(*parsed, window.winId(), QString::fromLocal8Bit(qgetenv("KORLUMAX_PLAYER_MPV_OPTIONS")),
                    error)) {
        PrintError(error);
        return 1;
    }

    std::unique_ptr<TWebInterface> web;
    const TWebSettings settings = ReadWebSettings(QDir(QCoreApplication::applicationDirPath()).filePath("mpc-hc.ini"));
    if (settings.Enabled) {
        web = std::make_unique<TWebInterface>([&core] { return core.Status(); },
                                              [&core](int id) { return core.Execute(id); },
                                              QStringLiteral(KORLUMAX_VERSION));
        if (!web->Start(settings.Port, error)) {
            PrintError(error);
            web.reset();
        }
    }
    const int exitCode = app.exec();
    web.reset();
    // mpv draws into the window: it ends before the window goes.
    core.Shutdown();
    return exitCode;
}
