#pragma once
// X11 test fixtures: the X server of scripts/test, a private X server, and a
// stand-in program (korlumax_test_window) started under a chosen name.
#include "platform/WindowSearch.h"
#include "tests/Fixtures.h"

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct _XDisplay;

// The X server of scripts/test ($KORLUMAX_TEST_DISPLAY); empty when none.
QString TestDisplay();

#define REQUIRE_TEST_DISPLAY()                                                             \
    do {                                                                                   \
        if (TestDisplay().isEmpty())                                                       \
            SKIP_OUTSIDE_CI("no X server: set KORLUMAX_TEST_DISPLAY (scripts/test does)"); \
    } while (0)

// A name no other program on the machine has (at most 15 characters, the
// length Linux keeps of a process name).
QString UniqueProgramName();

// The stand-in program, running for the life of the object.
class TTestProgram {
public:
    ~TTestProgram() { Stop(); }

    // Starts the stand-in, copied under `exeName` when one is given, showing
    // its windows on `display` (none when empty). Use with ASSERT_NO_FATAL_FAILURE.
    void Start(const QStringList& arguments, const QString& exeName = QString(),
               const QString& display = QString());

    qint64 Pid() const { return process_.processId(); }
    TWindowHandle Window() const { return window_; }

    void Stop();

private:
    QTemporaryDir folder_;
    QProcess process_;
    TWindowHandle window_ = NoWindow;
};

// A connection to the X server `name`, closed with the object; null when
// the server cannot be reached. (Xlib's Display is struct _XDisplay.)
class TDisplay {
public:
    explicit TDisplay(const QString& name);
    ~TDisplay();
    _XDisplay* get() const { return display_; }

private:
    _XDisplay* display_;
};

// Starts the program itself (Korlumax, beside the tests) on the X server
// `display` with its program folder `home`, unscaled by Qt. Use with
// ASSERT_NO_FATAL_FAILURE.
void StartProgramOnDisplay(QProcess& program, const QString& display, const QString& home);

// An X server of the test's own, for tests that change the root window or the focus.
class TPrivateXServer {
public:
    ~TPrivateXServer();
    // Starts Xvfb with a screen of `size` on `display`, or on a free display
    // when none is given; false when it cannot.
    bool Start(QSize size = QSize(640, 480), const QString& display = QString());
    QString Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};
