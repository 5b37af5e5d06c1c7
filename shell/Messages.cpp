#include "shell/Messages.h"

#include <QCoreApplication>

void LetMessagesRun() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
