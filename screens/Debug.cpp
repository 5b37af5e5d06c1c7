/*
 * Shows the log in a tool window: the constructor registers a sink that appends each line it is
 * given to a read-only text box, and the destructor takes the sink away.
 */
#include "screens/Debug.h"

#include "screens/Controls.h"
#include "screens/DesignStage.h"
#include "core/Logging.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

Tfrm_debug* frm_debug = nullptr;

Tfrm_debug::Tfrm_debug(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("frm_debug");
    setWindowTitle("Korlumax Debug Window");
    resize(1001, 638);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFont(DesignFont("Tahoma", 17));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // As many lines as the log keeps in memory; the oldest go first.
    Memo1->setMaximumBlockCount(int(LogLinesKept));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(Memo1);
    SetLogSink([this](const QString& line) { Memo1->appendPlainText(line); });
}

Tfrm_debug::~Tfrm_debug() {
    // The sink holds this window's pointer, so it has to go before Memo1 does.
    SetLogSink(nullptr);
    // The constructor leaves frm_debug alone; the pointer is cleared only if it names this window.
    if (frm_debug == this) frm_debug = nullptr;
}

void ShowDebugWindow() {
    if (!frm_debug) return;
    frm_debug->show();
    RaiseWindow(frm_debug);
}
