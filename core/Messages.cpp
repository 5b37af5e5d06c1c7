/*
 * Hands control back to Qt's event handling during longer work and shows modal texts, which a
 * process-wide hook can take over from the real box.
 */
#include "core/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {
TMessageBoxHook& MessageBoxHook() {
    static TMessageBoxHook hook;
    return hook;
}
int messagesRunning = 0;
}  // namespace

void LetMessagesRun() {
    if (!QCoreApplication::instance()) return;
    ++messagesRunning;
    QCoreApplication::processEvents();
    --messagesRunning;
}

// processEvents does not raise loopLevel, hence the separate count: a LetMessagesRun called from a
// handler of the main loop gives 1 + 1 = 2.
int MessageLoopDepth() { return messagesRunning + QThread::currentThread()->loopLevel(); }

void WaitLettingMessagesRun(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ShowMessage(const QString& text) {
    if (const TMessageBoxHook& hook = MessageBoxHook()) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void SetMessageBoxHook(TMessageBoxHook hook) { MessageBoxHook() = std::move(hook); }
