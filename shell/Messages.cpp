/*
 * Pumps the Qt event queue from inside running code, either once or for a given time.
 */
#include "shell/Messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void LetMessagesRun() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void WaitLettingMessagesRun(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
