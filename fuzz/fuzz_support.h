#pragma once
// What the fuzz targets share: a property check that ends the run, inputs made
// of several parts, a program folder of their own, a web server on 127.0.0.1
// that answers with the input, and the whole program started once.
//
// Each target defines LLVMFuzzerTestOneInput; this unit defines
// LLVMFuzzerInitialize (the application object and the program folder),
// which libFuzzer and the regression driver both call first.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// Ends the run with a message when a property does not hold: libFuzzer keeps
// the input, the regression driver names it.
[[noreturn]] void FuzzFail(const char* condition, const QString& detail, const char* file, int line);
#define FUZZ_CHECK(condition, detail)                                           \
    do {                                                                        \
        if (!(condition)) FuzzFail(#condition, (detail), __FILE__, __LINE__);   \
    } while (0)

// The line that separates the parts of a seed: "\n--8<--\n".
extern const QByteArray PartSeparator;
// The input cut at its first `count - 1` separators; parts that are missing
// are empty, and the last part holds the rest (separators included).
QList<QByteArray> SplitInput(const uint8_t* data, size_t size, int count);

// The program folder of the run ($KORLUMAX_HOME), made once.
QString FuzzHome();
QString HomeFile(const QString& name);
void WriteHomeFile(const QString& name, const QByteArray& bytes);
QByteArray ReadHomeFile(const QString& name);
// Writes services.ini with these lines under [services].
void WriteServices(const QList<QPair<QString, QString>>& values);

// A web server on 127.0.0.1 that answers every GET and POST through one
// handler; by default every request gets the body set with Serve.
struct TServedReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
};
class TReplyServer {
public:
    using THandler = std::function<TServedReply(const std::string& method, const std::string& path)>;
    static TReplyServer& Instance();
    QString BaseUrl() const;
    void Serve(const QByteArray& body, const QByteArray& contentType = "application/json");
    void SetHandler(THandler handler);
    int Requests() const;  // counted since the last Serve or SetHandler

private:
    TReplyServer();
    struct TState;
    TState* state_;
};

// A free port on 127.0.0.1.
int FreePort();

// Sends the bytes on a new connection to 127.0.0.1:port, closes its sending
// side when asked (a client that sends no more) and reads the answer until
// the server closes or the time is up.
QByteArray Exchange(int port, const QByteArray& bytes, int seconds, bool closeSending);

// Starts the program (main window, handlers, an empty SQLite library) in the
// fuzz program folder, once. Write services.ini first.
void StartProgramOnce();
