/*
 * Fills the library's table of callbacks, through which library code reaches the handlers,
 * progress box, splash and main window. The lambdas read the global pointers at each call, not
 * when connected, so ConnectLibraryLinks can run before those objects exist.
 */
#include "app/ProgramLinks.h"

#include "app/Main.h"
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Messages.h"
#include "library/LibraryLinks.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

#include <QLabel>

namespace {
void ShowLoadingStepOnSplash(const QString& text) {
    if (!frm_splash || frm_splash->isHidden()) return;
    frm_splash->StepProgress();
    frm_splash->SetText(text);
    // Lets the splash repaint with the new text before loading goes on.
    LetMessagesRun();
}

// Without a main window the handler's own list is rebuilt directly; with neither, nothing happens.
void RebuildMovieList() {
    if (frm_main) {
        frm_main->ReloadMovieList();
    } else if (MovieHandlerInst) {
        MovieHandlerInst->ClearMovieList();
        MovieHandlerInst->BuildMovieList();
    }
}
}  // namespace

void ConnectLibraryLinks() {
    // Gives null while there is no handler.
    LibraryLinks.MovieLists = []() -> TMovieLists* { return MovieHandlerInst; };
    LibraryLinks.SerieLists = []() -> TSerieLists* { return SerieHandlerInst; };
    LibraryLinks.ShowProgress = ShowProgressBox;
    LibraryLinks.HideProgress = HideProgressBox;
    LibraryLinks.SetupProgress = [](const QString& caption, int maxPos) {
        if (prog) prog->SetupProgress(caption, maxPos);
    };
    LibraryLinks.StepProgress = [] {
        if (prog) prog->StepProgress();
    };
    LibraryLinks.ShowProgressItem = [](const QString& name) {
        if (prog) prog->ShowItem(name);
    };
    LibraryLinks.ShowProgressText = [](const QString& text) {
        if (prog) prog->lbl_show->setText(text);
    };
    LibraryLinks.ShowLoadingStep = ShowLoadingStepOnSplash;
    LibraryLinks.MoviesChanged = RebuildMovieList;
    // Unlike a movie change, this is dropped when there is no main window.
    LibraryLinks.SeriesChanged = [] {
        if (frm_main) frm_main->ReloadTVList();
    };
}
