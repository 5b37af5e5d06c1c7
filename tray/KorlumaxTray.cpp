// The program block of the tray companion.
#include "tray/main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName("KorlumaxTray");
    app.setWindowIcon(tray::TrayProgramIcon());
    tray::frm_main = new tray::Tfrm_main();
    tray::frm_main->show();  // shown as created, minimised; it hides itself right after
    const int result = app.exec();
    delete tray::frm_main;
    return result;
}
