// The tray companion; its behaviour comes with its own unit.
#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName("KorlumaxTray");
    return 0;
}
