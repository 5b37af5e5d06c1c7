// Test program: one application object for all suites, offscreen by default.
#include "shell/BundledPlayer.h"
#include "shell/Controls.h"
#include "shell/Main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitKorlumaxResources();
    InstallFontSubstitutes();
    // The bundled player's mpc-hc.ini is written when resume is switched on:
    // never the one in the build folder. Tests that start the player copy it here.
    QTemporaryDir bundledPlayer;
    SetBundledPlayerFolder(bundledPlayer.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
