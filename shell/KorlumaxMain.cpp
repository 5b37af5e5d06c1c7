// The program block of the media centre.
#include "platform/Display.h"
#include "shell/Main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The screens are designed at 1920x1080 and scaled as a whole to the TV.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        const double scale = DesignScaleFactor(1920, 1080);
        if (scale > 0) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale, 'f', 4));
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    RunProgramBlock();
    return app.exec();
}
