/*
 * Gives tests their surroundings: reruns of the current test in a child process, a temporary
 * program folder, a local web server, raw client sockets and a host that leaves connections
 * hanging. A request to FakeWebServer runs through Answer on a server thread: it is recorded, held
 * if a hold covers its path and matched to a handler, whose reply may then wait at a gate or for a
 * delay. mutex_ guards the records, routes and hold shared with the test's thread and is not held
 * while a request waits at a gate. A rerun child recognises itself by its user id or an
 * environment variable, so it runs the test instead of starting another child.
 */
#include "tests/Fixtures.h"

#include "core/BundledPlayer.h"
#include "core/Services.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Used for the folder as well as the program: on a folder the execute bit lets others enter, which
// the owner-only mode of a temporary folder does not.
constexpr QFile::Permissions EveryoneRuns = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// A copy of the test program in `folder`, which everyone may enter; empty
// when it cannot be made.
QString CopyOfTheTestsEveryoneRuns(const QTemporaryDir& folder) {
    const QString program = QCoreApplication::applicationFilePath();
    const QString copy = folder.filePath(QFileInfo(program).fileName());
    if (!folder.isValid() || !QFile::setPermissions(folder.path(), EveryoneRuns) || !QFile::copy(program, copy) ||
        !QFile::setPermissions(copy, EveryoneRuns)) {
        return QString();
    }
    return copy;
}
}  // namespace

namespace {
// The current test, as --gtest_filter names it.
QString CurrentTestName() {
    // There is a current test only while one runs, so this must be called from within a test.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString("%1.%2").arg(test->test_suite_name(), test->name());
}

// Runs the current test again in a child process of `program` with `env`;
// `modifier` runs in the child before the program starts and ends it with
// 77 when the child cannot be set up. The parent checks the child's result.
TRerun RunTestInChild(const QString& program, const QProcessEnvironment& env, const std::function<void()>& modifier,
                      const QString& what) {
    QProcess child;
    child.setProgram(program);
    // The filter picks exactly one test, which is why the checks below look for "1 test" in the
    // output.
    child.setArguments({"--gtest_filter=" + CurrentTestName()});
    child.setProcessEnvironment(env);
    // The child's user may have no right to enter the folder the tests were started in.
    child.setWorkingDirectory(QDir::tempPath());
    child.setChildProcessModifier(modifier);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    // Only a program that cannot be started counts as impossible here; after another false return
    // the result is judged by the exit checks below.
    if (!child.waitForStarted() && child.error() == QProcess::FailedToStart) return TRerun::Impossible;
    // After four minutes the child is killed, and the second wait collects it before the QProcess
    // goes away.
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the " << what.toStdString() << " did not finish";
        return TRerun::Done;
    }
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    // 77 comes from the modifier, before the test program ran, so it is sorted out before the
    // output is judged as a test result.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77) return TRerun::Impossible;
    // The child skips only where a skip is allowed (outside CI): so does the parent.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
        output.find("[  SKIPPED ] 1 test") != std::string::npos) {
        return TRerun::Skipped;
    }
    // Exit code 0 alone is not enough, because googletest also ends with 0 when the filter matches
    // no test; the "1 test" line proves that the test ran.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return TRerun::Done;
}

// Both the mark of the child and its data: the value is the folder where the disk is mounted.
const char* const SmallDiskVariable = "KORLUMAX_TEST_SMALL_DISK";
}  // namespace

// Only root can change to another user. The child comes here with user id 65534, gets NotNeeded
// and so runs the test itself.
TRerun RerunAsUnprivilegedUser() {
    if (geteuid() != 0) return TRerun::NotNeeded;
    // The checkout may lie in a folder that user cannot enter (a private home).
    const QTemporaryDir folder;
    const QString program = CopyOfTheTestsEveryoneRuns(folder);
    if (program.isEmpty()) {
        ADD_FAILURE() << "the test program cannot be copied to " << folder.path().toStdString();
        return TRerun::Done;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The child gets a home it can enter, and the variables removed below would lead it to folders
    // of the calling user.
    env.insert("HOME", QDir::tempPath());
    env.remove("KORLUMAX_HOME");
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_RUNTIME_DIR");
    const auto asNobody = [] {
        const gid_t nogroup = 65534;
        // The user id must go last: once it is given up, the process may no longer change its
        // groups. _exit leaves the exit handlers and buffers copied from the parent alone.
        if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    };
    // Returns only after the child has ended, so the folder with the copied program lasts as long
    // as it is needed.
    return RunTestInChild(program, env, asNobody, "unprivileged run");
}

// The folder of the small disk in the child, empty in a normal run.
QString SmallDisk() { return qEnvironmentVariable(SmallDiskVariable); }

TRerun RerunOnASmallDisk(int kilobytes) {
    if (!SmallDisk().isEmpty()) return TRerun::NotNeeded;
    // The folder stays an empty folder out here; the child mounts its disk on it.
    const QTemporaryDir mountPoint;
    if (!mountPoint.isValid()) {
        ADD_FAILURE() << "no folder for the small disk";
        return TRerun::Done;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(SmallDiskVariable, mountPoint.path());
    // Both texts are made before the fork, so that the child's modifier has only system calls left
    // to make.
    const QByteArray target = QFile::encodeName(mountPoint.path());
    // 512 kilobytes give "size=512k,mode=0755".
    const QByteArray options = QString("size=%1k,mode=0755").arg(kilobytes).toLatin1();
    // A mount namespace of the child's own: the disk is seen by the child and
    // its children only, and goes with them.
    const auto onASmallDisk = [target, options] {
        // The mounts are made private first; with shared propagation the new disk would also
        // appear outside the child. Without the right to do this the child ends with 77, and the
        // rerun counts as impossible.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("korlumax-small-disk", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            _exit(77);
        }
    };
    return RunTestInChild(QCoreApplication::applicationFilePath(), env, onASmallDisk, "run on a small disk");
}

// Connects to the loopback at once and keeps the outcome in connected_. SOCK_CLOEXEC keeps
// programs started by the test from inheriting the socket and holding the connection open.
TClientSocket::TClientSocket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TClientSocket::~TClientSocket() {
    if (fd_ >= 0) ::close(fd_);
}

TClientSocket::TClientSocket(TClientSocket&& other) noexcept
    : fd_(other.fd_), connected_(other.connected_), closedByServer_(other.closedByServer_) {
    // The moved-from object must not close the descriptor that now belongs to this one.
    other.fd_ = -1;
}

bool TClientSocket::Send(const QByteArray& data) const {
    // True only when a single call took all the data. MSG_NOSIGNAL turns a connection closed by
    // the other side into an error instead of a signal that ends the test program.
    return ::send(fd_, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == ssize_t(data.size());
}

// With a full send buffer this returns at once, so part or all of the data may stay unsent; the
// caller is not told.
void TClientSocket::SendWithoutWaiting(const QByteArray& data) const {
    ::send(fd_, data.constData(), size_t(data.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
}

QByteArray TClientSocket::ReadUntilClosed(int waitMs) const {
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs) {
        pollfd polled{fd_, POLLIN, 0};
        // poll gets only the time that is left, so a server sending many small pieces cannot
        // stretch the wait beyond waitMs.
        if (::poll(&polled, 1, int(waitMs - timer.elapsed())) <= 0) break;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // 0 is an orderly end and a negative value an error such as a reset; both count as closed
        // by the server. Running out of time does not set the mark.
        if (got <= 0) {
            closedByServer_ = true;
            break;
        }
        answer.append(buffer, got);
    }
    return answer;
}

// The old folder is read in the initializer, before the body sets the new one; the destructor puts
// it back.
TBundledPlayerFolder::TBundledPlayerFolder(const QString& folder) : saved_(QFileInfo(BundledPlayer()).path()) {
    SetBundledPlayerFolder(folder);
}

TBundledPlayerFolder::~TBundledPlayerFolder() { SetBundledPlayerFolder(saved_); }

TempAppFolder::TempAppFolder(const QString& parentFolder)
    : dir_((parentFolder.isEmpty() ? QDir::tempPath() : parentFolder) + "/korlumax-home-XXXXXX") {
    // The old values are kept for the destructor. Nested folders must end in reverse order, or the
    // environment is left pointing at a folder that is gone.
    oldHome_ = qgetenv("KORLUMAX_HOME");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("KORLUMAX_HOME", QFile::encodeName(dir_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

TempAppFolder::~TempAppFolder() {
    qputenv("KORLUMAX_HOME", oldHome_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

// The name may contain subfolders, which are created when missing. Existing content is replaced.
void TempAppFolder::WriteFile(const QString& name, const QByteArray& content) const {
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    // The program reads services.ini once per run; a test that writes it
    // starts a new run of the services.
    if (name == "services.ini") ReloadServiceSettings();
}

QByteArray TempAppFolder::ReadFile(const QString& name) const {
    QFile file(File(name));
    // A file that cannot be opened reads as empty, so a test cannot tell a missing file from an
    // empty one here.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Replaces the whole file: a key that is not in values is gone afterwards. Keys and values are
// written as they are, without escaping.
void TempAppFolder::WriteSettings(const QMap<QString, QString>& values) const {
    QByteArray text = "[settings]\n";
    for (auto it = values.begin(); it != values.end(); ++it) text += (it.key() + "=" + it.value() + "\n").toUtf8();
    WriteFile("settings.ini", text);
}

void TempAppFolder::WriteServices(const QMap<QString, QString>& values) const {
    QByteArray text = "[services]\n";
    for (auto it = values.begin(); it != values.end(); ++it) text += (it.key() + "=" + it.value() + "\n").toUtf8();
    // Written through WriteFile under exactly this name, which also makes the services read their
    // settings again.
    WriteFile("services.ini", text);
}

// Shared by a gate and the requests waiting at it, so it outlives the gate while a thread is still
// inside Pass. open never goes back to false: later requests are counted but pass without waiting.
struct TGateState {
    // Called on the server's thread: waits until the gate opens.
    void Pass() {
        std::unique_lock lock(mutex);
        ++reached;
        // The condition covers a gate opened before the wait began as well as a wake-up without
        // cause.
        opened.wait(lock, [this] { return open; });
        ++passed;
    }
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int reached = 0;
    int passed = 0;
};

FakeWebServer::FakeWebServer() : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // The program's client keeps connections open for the run; one request per
    // connection lets the server stop without waiting for them to time out.
    server_->set_keep_alive_max_count(1);
    // A reply goes out as two writes (head, body): without this the body
    // waits for the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // The port is bound before the thread starts, so BaseUrl can use it. The loop after it waits
    // until the server runs, so a stop right after construction finds a running server.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeWebServer::~FakeWebServer() {
    // Held requests must go first, because the server's thread ends only after its requests do. A
    // gate that a test put on a reply must be opened by then too.
    Release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

QString FakeWebServer::BaseUrl() const { return QString("http://127.0.0.1:%1").arg(port_); }

// May be called while the server runs. A second handler for the same path replaces the first.
void FakeWebServer::Route(const QString& path, Handler handler) {
    QMutexLocker lock(&mutex_);
    routes_.insert(path, std::move(handler));
}

void FakeWebServer::Route(const QString& path, const TFakeReply& reply) {
    Route(path, [reply](const TRecordedRequest&) { return reply; });
}

void FakeWebServer::RoutePrefix(const QString& prefix, Handler handler) {
    QMutexLocker lock(&mutex_);
    prefixes_.insert(prefix, std::move(handler));
}

std::vector<TRecordedRequest> FakeWebServer::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

TRecordedRequest FakeWebServer::OnlyRequest() const {
    const auto requests = Requests();
    EXPECT_EQ(requests.size(), 1u);
    // On failure the test gets an empty request, so its next checks can fail normally instead of
    // reading from an empty list.
    return requests.empty() ? TRecordedRequest() : requests.front();
}

// Compares the path without its query string, so requests with different parameters count
// together.
int FakeWebServer::RequestCount(const QString& path) const {
    QMutexLocker lock(&mutex_);
    int count = 0;
    for (const auto& r : requests_) count += r.Path == path ? 1 : 0;
    return count;
}

void FakeWebServer::ClearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

void FakeWebServer::Hold(const QString& prefix) {
    QMutexLocker lock(&mutex_);
    holdPrefix_ = prefix;
    // Replacing an earlier gate destroys it, which opens it and lets the requests held there go
    // on.
    holdGate_ = std::make_unique<TReplyGate>();
}

void FakeWebServer::Release() {
    QMutexLocker lock(&mutex_);
    holdPrefix_.clear();
    // The gate's destructor opens it; requests waiting in Answer keep its state alive and go on
    // from there.
    holdGate_.reset();
}

int FakeWebServer::Held() const {
    QMutexLocker lock(&mutex_);
    // Three requests that reached the gate with one already through give 2.
    return holdGate_ ? holdGate_->Reached() - holdGate_->Passed() : 0;
}

void FakeWebServer::Answer(const httplib::Request& req, httplib::Response& res) {
    TRecordedRequest recorded;
    recorded.Method = QString::fromStdString(req.method);
    recorded.Path = QString::fromStdString(req.path);
    const std::string& target = req.target;
    recorded.Target = QString::fromStdString(target);
    const auto question = target.find('?');
    // Query keeps the text as it was sent, with its percent signs, while Params holds the decoded
    // values.
    if (question != std::string::npos) recorded.Query = QString::fromStdString(target.substr(question + 1));
    for (const auto& [key, value] : req.params) {
        recorded.Params.insert(QString::fromStdString(key), QString::fromStdString(value));
    }
    for (const auto& [key, value] : req.headers) {
        // Lower case gives handlers one spelling to look up, however the client writes the header
        // name.
        recorded.Headers.insert(QString::fromStdString(key).toLower(), QString::fromStdString(value));
    }
    recorded.Body = QByteArray::fromStdString(req.body);

    std::shared_ptr<TGateState> hold;
    {
        QMutexLocker lock(&mutex_);
        // Recorded before the wait, so a test can already see a request that is still held.
        requests_.push_back(recorded);
        if (holdGate_ && recorded.Path.startsWith(holdPrefix_)) hold = holdGate_->Key();
    }
    // Waits without mutex_: Release needs that lock to open the gate and would otherwise block for
    // good.
    if (hold) hold->Pass();
    Handler handler;
    {
        QMutexLocker lock(&mutex_);
        // Looked up only after the hold, so a route set in the meantime counts. The handler is
        // copied, because it runs without the lock and may be replaced while it does.
        handler = routes_.value(recorded.Path);
        if (!handler) {
            // An exact route comes before the prefixes. The loop does not stop at a match, so the
            // last matching prefix in the map's order decides.
            for (auto it = prefixes_.begin(); it != prefixes_.end(); ++it) {
                if (recorded.Path.startsWith(it.key())) handler = it.value();
            }
        }
    }
    if (!handler) {
        res.status = 404;
        res.set_content("{\"status_code\":34,\"status_message\":\"The resource you requested could not be found.\"}",
                        "application/json");
        return;
    }
    // Runs without mutex_, so a handler may itself call methods such as Requests.
    const TFakeReply reply = handler(recorded);
    // The delay starts only once the gate is open.
    if (reply.Gate) reply.Gate->Pass();
    if (reply.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
    res.status = reply.Status;
    for (const auto& [name, value] : reply.Headers) res.set_header(name.toStdString(), value.toStdString());
    // A negative value means a single reply; 0 repeats the body without a pause.
    if (reply.RepeatEveryMs >= 0) {
        // Ends only when the client goes away.
        const std::string chunk = reply.Body.toStdString();
        const auto pause = std::chrono::milliseconds(reply.RepeatEveryMs);
        // The provider runs after Answer has returned, so it captures copies of the chunk and the
        // pause.
        res.set_chunked_content_provider(reply.ContentType.toStdString(), [chunk, pause](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(pause);
            return sink.write(chunk.data(), chunk.size());
        });
        return;
    }
    // A body of 3 bytes with an announced length of 10 sends 3 bytes; the next call returns false
    // and the connection ends 7 bytes short.
    if (reply.AnnouncedLength > reply.Body.size()) {
        const std::string body = reply.Body.toStdString();
        res.set_content_provider(size_t(reply.AnnouncedLength), reply.ContentType.toStdString(),
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The body, then the end of the connection.
                                     return offset < body.size() && sink.write(body.data() + offset, body.size() - offset);
                                 });
        return;
    }
    res.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
}

TReplyGate::TReplyGate() : state_(std::make_shared<TGateState>()) {}

// A test that ends early at a failed check thus leaves no server thread waiting at the gate.
TReplyGate::~TReplyGate() { Open(); }

// Works on a copy of the reply. Several replies may share one gate, and a single Open frees them
// together.
TFakeReply TReplyGate::Held(TFakeReply reply) const {
    reply.Gate = state_;
    return reply;
}

void TReplyGate::Open() const {
    {
        // Set under the mutex, so a thread that has just found the gate closed cannot miss the
        // notification.
        const std::lock_guard lock(state_->mutex);
        state_->open = true;
    }
    state_->opened.notify_all();
}

int TReplyGate::Reached() const {
    const std::lock_guard lock(state_->mutex);
    return state_->reached;
}

int TReplyGate::Passed() const {
    const std::lock_guard lock(state_->mutex);
    return state_->passed;
}

// Looks at the state every 5 ms from a timer, so the test must run an event loop meanwhile. The
// connection holds this, so the object must stay in place.
TWhen::TWhen(std::function<bool()> state, std::function<void()> action, int limitMs)
    : state_(std::move(state)), action_(std::move(action)), limitMs_(limitMs), timer_(std::make_unique<QTimer>()),
      clock_(std::make_unique<QElapsedTimer>()) {
    clock_->start();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Check(); });
    timer_->start(5);
}

TWhen::~TWhen() = default;

void TWhen::Check() {
    // The state is looked at before the time, so one that comes just at the limit still counts.
    // The timer stops before the action, which may run an event loop of its own and would
    // otherwise be started again from there.
    if (state_()) {
        timer_->stop();
        done_ = true;
        action_();
    } else if (clock_->elapsed() > limitMs_) {
        timer_->stop();
        ADD_FAILURE() << "the state the test waits for did not come within " << limitMs_ << " ms";
    }
}

namespace {
// A port of the loopback that takes a listener now, or 0.
int BindablePort(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Lets a port count as bindable although old connections on it are still in their closing
    // wait.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    int found = 0;
    // For port 0 the kernel picks one, so the number is read back from the socket; for another
    // port it is the same number again.
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        socklen_t size = sizeof(address);
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size);
        found = ntohs(address.sin_port);
    }
    close(sock);
    return found;
}
}  // namespace

// Picked below the kernel's own range for port 0, so that a server another
// test process binds to port 0 in the meantime never takes it.
int FreePort() {
    // Seeded once per process from random_device, so test programs running side by side try
    // different ports.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (const int port = BindablePort(pick(random))) return port;
    }
    // After 200 taken ports the kernel chooses; 0 comes back only if that fails too.
    return BindablePort(0);
}

QByteArray MakeJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Blue with a yellow top left quarter. JPEG is lossy, so a test should compare decoded pixels
    // with some tolerance.
    image.fill(QColor(30, 60, 120));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 180, 40));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

TFakeReply JpegReply(int width, int height) { return TFakeReply{200, MakeJpeg(width, height), "image/jpeg"}; }

TFakeReply JsonReply(const QJsonObject& object, int status) {
    return TFakeReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json;charset=utf-8"};
}

// The variable holds a URL with user, password, host and port; without a port it is 3306. When it
// is not set, the server keeps its default values, which tells a test that there is none.
TMySqlServer TestMySqlServer() {
    TMySqlServer server;
    const QUrl url(qEnvironmentVariable("KORLUMAX_TEST_MYSQL"));
    if (url.isEmpty()) return server;
    server.Host = url.host();
    server.Port = url.port(3306);
    server.User = url.userName();
    server.Password = url.password();
    return server;
}

// Listens but never accepts. The fillers take up the short queue of waiting connections, so a
// later client gets no answer and hangs until its own time limit.
THangingHost::THangingHost() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
        filler = socket(AF_INET, SOCK_STREAM, 0);
        // Non-blocking, because a filler that finds the queue already full would otherwise hang
        // here itself.
        fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Gives the fillers' connections time to settle in the queue before a test connects.
    usleep(100000);
}

THangingHost::~THangingHost() {
    // The fillers stay open until here; closed earlier, they would no longer be sure to keep the
    // queue full.
    for (int filler : fillers_) close(filler);
    close(listener_);
}
