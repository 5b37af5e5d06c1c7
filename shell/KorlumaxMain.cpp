// The program block of the media centre.
#include "platform/Display.h"
#include "shell/Main.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    // The screens are designed at 1920x1080 and scaled as a whole to the TV.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        const double scale = DesignScaleFactor(1920, 1080);
        if (scale > 0) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale, 'f', 4));
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    RunProgramBlock();
    // KORLUMAX_QUIT_AFTER_START=1: the program ends by itself once start-up
    // has finished and the first screen is drawn, and prints the counts of the
    // bottom bar (the start-up benchmark runs it this way).
    if (qEnvironmentVariable("KORLUMAX_QUIT_AFTER_START") == "1") {
        QTimer::singleShot(0, [] {
            QCoreApplication::processEvents();
            if (frm_main) {
                std::printf("TV-Shows: %s Movies: %s\n", qPrintable(frm_main->lbl_showcount->text()),
                            qPrintable(frm_main->lbl_moviecount->text()));
            }
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
