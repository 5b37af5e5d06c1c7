// The program block of the media centre.
#include "app/Main.h"
#include "platform/Display.h"
#include "screens/DesignStage.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>

int main(int argc, char* argv[]) {
    // The screens are designed at 1920x1080 and scaled as a whole to the TV:
    // up by Qt, down by the program's own stages (Qt's scale factor below 1
    // leaves parts of its paints off the screen).
    const bool scaledByUser = !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR");
    const double fit = scaledByUser ? 0 : DesignScaleFactor(1920, 1080);
    if (fit > 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(fit, 'f', 4));
    QApplication app(argc, argv);
    if (fit > 0 && fit < 1) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            SetDesignStageScale(StageScaleForScreen(screen->size().width(), screen->size().height()));
        }
    }
    app.setQuitOnLastWindowClosed(false);
    // Ended during start-up (Alt+F4 or a close of the window): no loop to run.
    if (!RunProgramBlock()) return 0;
    // KORLUMAX_QUIT_AFTER_START=1: the program ends by itself once start-up
    // has finished and the first screen is drawn, and prints the counts of the
    // bottom bar and the steady clock's time then, in nanoseconds (the
    // start-up benchmark runs it this way).
    if (qEnvironmentVariable("KORLUMAX_QUIT_AFTER_START") == "1") {
        QTimer::singleShot(0, [] {
            QCoreApplication::processEvents();
            const auto shown = std::chrono::steady_clock::now().time_since_epoch();
            if (frm_main) {
                std::printf("TV-Shows: %s Movies: %s Shown: %lld\n", qPrintable(frm_main->lbl_showcount->text()),
                            qPrintable(frm_main->lbl_moviecount->text()),
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(shown).count()));
            }
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
