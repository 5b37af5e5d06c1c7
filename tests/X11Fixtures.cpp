#include "tests/X11Fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <X11/Xlib.h>

QString TestDisplay() { return qEnvironmentVariable("KORLUMAX_TEST_DISPLAY"); }

QString UniqueProgramName() {
    // Six zero-padded hex digits cover the whole range below 2^24: 255 gives "korlu0000ff", 11
    // characters.
    return QString("korlu%1").arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QChar('0'));
}

void TTestProgram::Start(const QStringList& arguments, const QString& exeName, const QString& display) {
    QString program = QCoreApplication::applicationDirPath() + "/korlumax_test_window";
    if (!exeName.isEmpty()) {
        const QString copy = folder_.filePath(exeName);
        ASSERT_TRUE(QFile::copy(program, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther);
        program = copy;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the removal the child would inherit the display of the test's own environment.
    if (display.isEmpty()) env.remove("DISPLAY");
    else env.insert("DISPLAY", display);
    process_.setProcessEnvironment(env);
    process_.start(program, arguments);
    ASSERT_TRUE(process_.waitForStarted(10000)) << process_.errorString().toStdString();
    // The line may arrive in pieces, so reading goes on until the newline; ten seconds of silence
    // or an early exit ends the loop and fails the check below.
    QByteArray line;
    while (!line.endsWith('\n') && process_.waitForReadyRead(10000)) line += process_.readLine();
    ASSERT_TRUE(line.startsWith("ready ")) << line.toStdString() << process_.readAllStandardError().toStdString();
    window_ = line.mid(6).trimmed().toULongLong();
}

void TTestProgram::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // End of input comes first; the kill follows only if the process outlasts five seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

void StartProgramOnDisplay(QProcess& program, const QString& display, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORLUMAX_HOME", home);
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KORLUMAX_NODB_MESSAGE_MS", "0");
    env.remove("QT_SCALE_FACTOR");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/Korlumax", {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
}

TPrivateXServer::~TPrivateXServer() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished();
}

bool TPrivateXServer::Start(QSize size, const QString& display) {
    const QString screen = QString("%1x%2x24").arg(size.width()).arg(size.height());
    // With -displayfd 1 the server writes its display number to standard output; -noreset keeps
    // its state when the last client disconnects.
    QStringList arguments{"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", screen};
    if (!display.isEmpty()) arguments.prepend(display);
    server_.start("Xvfb", arguments);
    if (!server_.waitForStarted(10000)) return false;
    QByteArray line;
    while (!line.endsWith('\n') && server_.waitForReadyRead(10000)) line += server_.readAllStandardOutput();
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (ok) display_ = QString(":%1").arg(number);
    return ok;
}

TDisplay::TDisplay(const QString& name) : display_(XOpenDisplay(name.toLocal8Bit().constData())) {}

TDisplay::~TDisplay() {
    if (display_) XCloseDisplay(display_);
}
