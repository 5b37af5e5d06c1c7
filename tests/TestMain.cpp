// Test program: one application object for all suites, offscreen by default.
#include "core/BundledPlayer.h"
#include "screens/Controls.h"
#include "app/Main.h"
#include "app/ProgramLinks.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Offscreen by default, on a screen of the TV's size.
    QTemporaryDir offscreen;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screens(offscreen.filePath("screens.json"));
        if (screens.open(QIODevice::WriteOnly)) {
            screens.write(R"({"screens": [{"name": "TV", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                          R"( "logicalDpi": 96, "dpr": 1}]})");
            screens.close();
            qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens.fileName()));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    InitKorlumaxResources();
    InstallFontSubstitutes();
    // As the main window does at start-up: suites that use the library without one see the same program.
    ConnectLibraryLinks();
    // The bundled player's mpc-hc.ini is written when resume is switched on:
    // never the one in the build folder. Tests that start the player copy it here.
    QTemporaryDir bundledPlayer;
    SetBundledPlayerFolder(bundledPlayer.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
