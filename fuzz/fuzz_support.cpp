/*
 * Gives the fuzz targets a process they can run the program in: an offscreen Qt application,
 * temporary folders, a local web server and raw socket helpers. LLVMFuzzerInitialize comes first,
 * since the home file functions build on the folder it creates. A target typically splits its
 * input, serves a part through TReplyServer, points the services there with WriteServices and then
 * calls StartProgramOnce. The application, the server and the windows stay alive from one input to
 * the next.
 */
#include "fuzz/fuzz_support.h"

#include "app/Main.h"
#include "core/Services.h"
#include "platform/Launcher.h"
#include "screens/Controls.h"
#include "screens/SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

const QByteArray PartSeparator("\n--8<--\n");

namespace {
QTemporaryDir* HomeDir = nullptr;
QTemporaryDir* ConfigDir = nullptr;

// Runs from the exit handlers registered below. The abort in FuzzFail skips those handlers, so
// after a failed property the folders remain on disk.
void RemoveFolders() {
    if (HomeDir) HomeDir->remove();
    if (ConfigDir) ConfigDir->remove();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The environment must be set before QApplication is constructed, because Qt chooses its
    // platform plugin there. A platform already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's messages would fill the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
    // QApplication keeps a reference to argc and the argv pointer, so both must outlive it. Only
    // the program name is passed on; the fuzzer's own flags do not reach Qt.
    static int appArgc = 1;
    static char* appArgv[] = {(*argv)[0], nullptr};
    static QApplication* app = new QApplication(appArgc, appArgv);
    (void)app;
    (void)argc;
    HomeDir = new QTemporaryDir(QDir::tempPath() + "/korlumax-fuzz-XXXXXX");
    ConfigDir = new QTemporaryDir(QDir::tempPath() + "/korlumax-fuzz-config-XXXXXX");
    qputenv("KORLUMAX_HOME", QFile::encodeName(HomeDir->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigDir->path()));
    // libFuzzer ends with exit, the regression driver with quick_exit (the
    // program's windows and servers are not torn down one by one).
    std::atexit(RemoveFolders);
    std::at_quick_exit(RemoveFolders);
    // No input may start a program (a browser for a sign-in, a player).
    SetLauncherHook([](const QString&, const QStringList&) {
        TLaunchResult result;
        result.Error = "not started while fuzzing";
        result.ErrorCode = "EACCES";
        return result;
    });
    return 0;
}

void FuzzFail(const char* condition, const QString& detail, const char* file, int line) {
    std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n  %s\n", file, line, condition,
                 detail.toLocal8Bit().constData());
    std::fflush(stderr);
    // An abort cannot be swallowed, whereas an exception thrown inside an event handler would be
    // logged and dropped by Guarded.
    std::abort();
}

// With count 3, "ab", a separator and "c" give "ab", "c" and an empty part: the separator is found
// at 2 and is 8 bytes long, so the next search starts at 10. The result has `count` parts for any
// count of 1 or more.
QList<QByteArray> SplitInput(const uint8_t* data, size_t size, int count) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (parts.size() < count - 1) {
        const qsizetype at = input.indexOf(PartSeparator, start);
        if (at < 0) break;
        parts.append(input.mid(start, at - start));
        start = at + PartSeparator.size();
    }
    parts.append(input.mid(start));
    while (parts.size() < count) parts.append(QByteArray());
    return parts;
}

QString FuzzHome() { return HomeDir ? HomeDir->path() : QString(); }

QString HomeFile(const QString& name) { return FuzzHome() + '/' + name; }

void WriteHomeFile(const QString& name, const QByteArray& bytes) {
    QFile file(HomeFile(name));
    // A short write counts as a failure too. The file is closed on return, which flushes it before
    // a reader opens it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        FuzzFail("write", "cannot write " + file.fileName(), __FILE__, __LINE__);
    }
}

QByteArray ReadHomeFile(const QString& name) {
    QFile file(HomeFile(name));
    // A missing file and an empty one look the same to the caller.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteServices(const QList<QPair<QString, QString>>& values) {
    QByteArray text = "[services]\n";
    for (const auto& [key, value] : values) text += key.toUtf8() + '=' + value.toUtf8() + '\n';
    WriteHomeFile("services.ini", text);
    // The path of services.ini stays the same between inputs, so without this call the cached
    // values of the previous input would remain in use.
    ReloadServiceSettings();
}

// --- The reply server ---------------------------------------------------------------

struct TReplyServer::TState {
    // Requests are answered on the server's threads while the target changes the handler on its
    // own: `mutex` guards `handler`, and `requests` is atomic so that it can be read without the
    // lock.
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable QMutex mutex;
    THandler handler;
    std::atomic<int> requests{0};
};

TReplyServer::TReplyServer() : state_(new TState) {
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        ++state_->requests;
        THandler handler;
        {
            // The handler is copied under the lock and called outside it, so a slow handler does
            // not block SetHandler, and one that calls SetHandler does not deadlock.
            QMutexLocker lock(&state_->mutex);
            handler = state_->handler;
        }
        // Until the first Serve or SetHandler there is no handler, and requests get a 404.
        const TServedReply reply = handler ? handler(request.method, request.path) : TServedReply{404, {}, "text/plain"};
        response.status = reply.Status;
        response.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
    };
    state_->server.Get(".*", answer);
    state_->server.Post(".*", answer);
    // A reply goes out as two writes (head, body): without this the body
    // waits for the client's delayed acknowledgement, 40 ms a request.
    state_->server.set_tcp_nodelay(true);
    // Binding before the thread starts makes the port known here at once. The wait further down
    // then holds the constructor back until the server is running, so Instance does not return one
    // that is not yet listening.
    state_->port = state_->server.bind_to_any_port("127.0.0.1");
    state_->thread = std::thread([this] { state_->server.listen_after_bind(); });
    while (!state_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lives for the whole run: the server thread ends with the process.
    state_->thread.detach();
}

TReplyServer& TReplyServer::Instance() {
    // Deliberately a pointer that is never deleted: the detached thread goes on using the state
    // while the process exits.
    static TReplyServer* server = new TReplyServer;
    return *server;
}

QString TReplyServer::BaseUrl() const { return QString("http://127.0.0.1:%1").arg(state_->port); }

void TReplyServer::Serve(const QByteArray& body, const QByteArray& contentType) {
    // Body and type are captured by value because replies are made after Serve has returned.
    SetHandler([body, contentType](const std::string&, const std::string&) {
        return TServedReply{200, body, contentType};
    });
}

void TReplyServer::SetHandler(THandler handler) {
    QMutexLocker lock(&state_->mutex);
    state_->handler = std::move(handler);
    state_->requests = 0;
}

int TReplyServer::Requests() const { return state_->requests; }

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then tells which port it took. The socket is
    // closed again so that the caller can bind the port itself, and a failure gives 0.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

QByteArray Exchange(int port, const QByteArray& bytes, int seconds, bool closeSending) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0,
               QString("the server on port %1 takes no connection").arg(port));
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, sending to a connection the server has closed would raise SIGPIPE
        // and end the process.
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may close early on a request it refuses
        sent += n;
    }
    // Only the sending half closes: the server sees the end of the request and can still answer.
    if (closeSending) shutdown(fd, SHUT_WR);
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd poller{fd, POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop check the deadline while the server is silent.
        // When time runs out, what has arrived so far is returned.
        if (poll(&poller, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        answer.append(buffer, n);
    }
    close(fd);
    return answer;
}

// --- The program --------------------------------------------------------------------

void StartProgramOnce() {
    static bool started = false;
    if (started) return;
    // Set before the work begins, so a nested call during start-up returns instead of creating a
    // second set of windows.
    started = true;
    InitKorlumaxResources();
    InstallFontSubstitutes();
    frm_splash = new Tfrm_splash();
    frm_splash->show();
    CreateProgramForms();
    frm_main->show();
    frm_main->FormShow();
    // Delivers the events queued by showing the windows, so that they are not left over for the
    // first input.
    QApplication::processEvents();
}
