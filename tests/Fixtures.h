#pragma once
// Shared test fixtures: a temporary program folder, a fake web server on
// 127.0.0.1 and the private MariaDB server of scripts/test.
#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

class QElapsedTimer;
class QTimer;

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// CI runs the tests with CI=true: there every test must run.
inline bool UnderCi() { return qgetenv("CI") == "true"; }

// A test that cannot run here skips, and under CI fails.
#define SKIP_OUTSIDE_CI(reason)            \
    do {                                   \
        if (UnderCi()) FAIL() << (reason); \
        GTEST_SKIP() << (reason);          \
    } while (0)

// Root reads and writes every folder whatever its mode. A test about a folder
// the program may not use runs itself again in a child process as the
// unprivileged user "nobody" (RUN_AS_UNPRIVILEGED_USER at its start): the
// parent's run only checks the child's result. The child runs a copy of the
// test program in a fresh folder that user can enter, wherever the checkout lies.
enum class TRerun { NotNeeded, Done, Skipped, Impossible };
TRerun RerunAsUnprivilegedUser();
#define RUN_AS_UNPRIVILEGED_USER()                                                                  \
    do {                                                                                            \
        const TRerun rerun = RerunAsUnprivilegedUser();                                             \
        if (rerun == TRerun::Impossible) SKIP_OUTSIDE_CI("root cannot switch to the user nobody"); \
        if (rerun == TRerun::Skipped) SKIP_OUTSIDE_CI("the test skipped in its child run");         \
        if (rerun == TRerun::Done) return;                                                          \
    } while (0)

// A test about a full disk runs itself again in a child process that has a
// small disk of its own: a tmpfs of `kilobytes` mounted in a private mount
// namespace (nobody outside the child and its children sees it, and it goes
// with them). RUN_ON_A_SMALL_DISK(kilobytes) at the test's start: the
// parent's run only checks the child's result; in the child, SmallDisk() is
// the disk's folder (empty in any other run).
TRerun RerunOnASmallDisk(int kilobytes);
QString SmallDisk();
#define RUN_ON_A_SMALL_DISK(kilobytes)                                                                          \
    do {                                                                                                         \
        const TRerun rerun = RerunOnASmallDisk(kilobytes);                                                       \
        if (rerun == TRerun::Impossible) SKIP_OUTSIDE_CI("no private mount namespace with a tmpfs (needs root)"); \
        if (rerun == TRerun::Skipped) SKIP_OUTSIDE_CI("the test skipped in its child run");                      \
        if (rerun == TRerun::Done) return;                                                                       \
    } while (0)

// A plain TCP connection to 127.0.0.1:port, for requests no HTTP client would
// send; closed with the object.
class TClientSocket {
public:
    explicit TClientSocket(int port);
    ~TClientSocket();
    TClientSocket(TClientSocket&& other) noexcept;
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const QByteArray& data) const;
    // Sends what the peer takes without blocking; the rest is dropped.
    void SendWithoutWaiting(const QByteArray& data) const;
    // What the server sends until it closes the connection (or waitMs pass).
    QByteArray ReadUntilClosed(int waitMs = 10000) const;
    bool ClosedByServer() const { return closedByServer_; }
    int Fd() const { return fd_; }

private:
    int fd_;
    bool connected_ = false;
    mutable bool closedByServer_ = false;
};

// The bundled player looked for in `folder` for the life of the object; the
// folder before comes back however the test ends.
class TBundledPlayerFolder {
public:
    explicit TBundledPlayerFolder(const QString& folder);
    ~TBundledPlayerFolder();
    TBundledPlayerFolder(const TBundledPlayerFolder&) = delete;
    TBundledPlayerFolder& operator=(const TBundledPlayerFolder&) = delete;

private:
    QString saved_;
};

// A fresh program folder in $KORLUMAX_HOME (and a private key folder in
// $XDG_CONFIG_HOME) for the life of the object; made in the system's
// temporary folder, or in `parentFolder`.
class TempAppFolder {
public:
    explicit TempAppFolder(const QString& parentFolder = QString());
    ~TempAppFolder();
    QString Path() const { return dir_.path() + '/'; }
    QString File(const QString& name) const { return dir_.filePath(name); }
    void WriteFile(const QString& name, const QByteArray& content) const;
    QByteArray ReadFile(const QString& name) const;
    void WriteSettings(const QMap<QString, QString>& values) const;
    // Points the services at a base URL (the fake server).
    void WriteServices(const QMap<QString, QString>& values) const;

private:
    QTemporaryDir dir_;
    QTemporaryDir config_;
    QByteArray oldHome_, oldConfig_;
};

struct TRecordedRequest {
    QString Method;
    QString Path;    // decoded
    QString Target;  // path and query exactly as sent
    QString Query;  // as sent, without "?"
    QMap<QString, QString> Params;
    QMap<QString, QString> Headers;  // names lower-cased
    QByteArray Body;
};

struct TGateState;

struct TFakeReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    int DelayMs = 0;
    QList<QPair<QByteArray, QByteArray>> Headers;
    // A reply that never ends: the body sent again and again as chunks, each
    // after this pause in milliseconds. -1: the body once, as usual.
    int RepeatEveryMs = -1;
    // A reply cut off mid-transfer: it announces this length, sends its body
    // (shorter) and closes the connection. -1: the body's own length.
    qsizetype AnnouncedLength = -1;
    // The reply waits at this gate (TReplyGate::Key) until the test opens it.
    std::shared_ptr<TGateState> Gate;
};

// A gate a fake server's reply waits at: the server sends it once the test
// opens the gate, so the test acts while the program is still waiting for
// that reply, however slow the run. The gate opens with the object at the
// latest: no server thread waits past the test.
class TReplyGate {
public:
    TReplyGate();
    ~TReplyGate();
    TReplyGate(const TReplyGate&) = delete;
    TReplyGate& operator=(const TReplyGate&) = delete;
    // For TFakeReply::Gate; a route's handler keeps a copy of its own.
    std::shared_ptr<TGateState> Key() const { return state_; }
    // `reply` waiting at this gate.
    TFakeReply Held(TFakeReply reply) const;
    void Open() const;
    // How many replies came to the gate (waiting there, or let through).
    int Reached() const;
    // How many replies the gate has let through.
    int Passed() const;

private:
    std::shared_ptr<TGateState> state_;
};

// Runs `action` once, on the event loop, as soon as `state` holds: the state
// is checked every few milliseconds while events run, the program's own nested
// loops included. A test acts on the state it waits for rather than at a
// time. A state that does not come within `limitMs` (a stuck run) fails the
// test, and the action does not run.
class TWhen {
public:
    TWhen(std::function<bool()> state, std::function<void()> action, int limitMs = 60000);
    ~TWhen();
    TWhen(const TWhen&) = delete;
    TWhen& operator=(const TWhen&) = delete;
    bool Done() const { return done_; }

private:
    void Check();
    std::function<bool()> state_;
    std::function<void()> action_;
    int limitMs_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<QElapsedTimer> clock_;
    bool done_ = false;
};

// A web server on 127.0.0.1 with a free port. Routes are matched on the path;
// every request is recorded. Unrouted paths answer 404.
class FakeWebServer {
public:
    using Handler = std::function<TFakeReply(const TRecordedRequest&)>;
    FakeWebServer();
    ~FakeWebServer();
    QString BaseUrl() const;
    int Port() const { return port_; }
    void Route(const QString& path, Handler handler);
    void Route(const QString& path, const TFakeReply& reply);
    // Routes every path that starts with the prefix.
    void RoutePrefix(const QString& prefix, Handler handler);
    std::vector<TRecordedRequest> Requests() const;
    // The one request the server has had; a test failure when it had none or more.
    TRecordedRequest OnlyRequest() const;
    int RequestCount(const QString& path) const;
    void ClearRequests();
    // Requests whose path starts with `prefix` are recorded and then wait,
    // unanswered, until Release: a service that hangs until the test lets it
    // answer. The server's end releases them too.
    void Hold(const QString& prefix);
    void Release();
    // How many held requests wait now.
    int Held() const;

private:
    void Answer(const httplib::Request& req, httplib::Response& res);
    QString holdPrefix_;
    std::unique_ptr<TReplyGate> holdGate_;  // the gate of the held requests; none while nothing is held
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable QMutex mutex_;
    QMap<QString, Handler> routes_;
    QMap<QString, Handler> prefixes_;
    std::vector<TRecordedRequest> requests_;
};

// A port on 127.0.0.1 that nothing listens on.
int FreePort();

// A host that never completes a connection: a listening socket on 127.0.0.1
// whose queue is full, so a new connection is never accepted and a connect
// waits until the client gives up.
class THangingHost {
public:
    THangingHost();
    ~THangingHost();
    THangingHost(const THangingHost&) = delete;
    THangingHost& operator=(const THangingHost&) = delete;
    QString BaseUrl() const { return QString("http://127.0.0.1:%1").arg(port_); }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    int port_ = 0;
};

// A JPEG picture of the given size drawn with QImage, and a reply serving it as
// an image host would.
QByteArray MakeJpeg(int width, int height);
TFakeReply JpegReply(int width, int height);
// A JSON reply as the web APIs give it.
TFakeReply JsonReply(const QJsonObject& object, int status = 200);

// The private MariaDB of scripts/test, from $KORLUMAX_TEST_MYSQL
// ("mysql://user:password@host:port"). Empty when not set.
struct TMySqlServer {
    QString Host;
    int Port = 0;
    QString User;
    QString Password;
    bool Available() const { return Port > 0; }
};
TMySqlServer TestMySqlServer();
// Skips the calling test when no server is given, or fails it under CI=true.
#define REQUIRE_MYSQL(server)                                                                   \
    do {                                                                                        \
        if (!(server).Available())                                                              \
            SKIP_OUTSIDE_CI("no MariaDB server: set KORLUMAX_TEST_MYSQL (scripts/test does)");   \
    } while (0)

// Names a case of a table test after its Name field in the test's name.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.Name);
    }
};
