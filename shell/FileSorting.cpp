#include "shell/FileSorting.h"

#include "screens/MovieHandler.h"
#include "shell/Main.h"
#include "shell/Messages.h"
#include "shell/NavigationHandler.h"
#include "shell/SplashScreen.h"

#include <QLocale>

QList<int> MovieSearchResults;

bool MoviePassesSearchMode(const TMovie& movie, TMovieSearchMode mode) {
    switch (mode) {
    case TMovieSearchMode::All: return true;
    case TMovieSearchMode::Unplayed: return movie.lastplayed == "Never";
    case TMovieSearchMode::UHD: return movie.formats.contains("2160p");
    case TMovieSearchMode::SDTSX: return movie.sound.contains("DTS") && movie.sound.contains("X");
    case TMovieSearchMode::SAtmos: return movie.sound.contains("Atmos");
    }
    return false;
}

namespace {
bool SearchPanelVisible() { return NavigationHandlerInst && NavigationHandlerInst->SearchPanel.IsVisible(); }

// The mode pass: every movie of the list, its details loaded first when some
// are missing. Window messages run after each movie, so the list may change
// underneath: positions are read afresh each time.
QList<int> FilterByMode(TMovieHandler& handler) {
    QList<int> results;
    for (int i = 0; i < int(handler.movieList.size()); ++i) {
        if (frm_splash && !frm_splash->isHidden()) frm_splash->progress->setValue(i);
        LetMessagesRun();
        if (i >= int(handler.movieList.size())) break;
        const TMoviePtr movie = handler.movieList[i];
        if (movie->lastplayed.isEmpty() || movie->formats.isEmpty() || movie->sound.isEmpty()) {
            handler.LoadMovieInfo(movie);
        }
        if (MoviePassesSearchMode(*movie, handler.SearchMode)) results << i;
    }
    return results;
}

QList<int> StartingWithDigit(const TMovieHandler& handler) {
    QList<int> results;
    for (int i = 0; i < int(handler.movieList.size()); ++i) {
        const QString& name = handler.movieList[i]->listname;
        if (!name.isEmpty() && name.at(0).isDigit()) results << i;
    }
    return results;
}

// Names beginning with the text first (leaving out those that begin with
// "the"), then, for two or more characters, the other names holding it.
QList<int> MatchingText(const TMovieHandler& handler, const QString& query) {
    const QLocale locale;
    const QString q = locale.toLower(query);
    const int count = int(handler.movieList.size());
    std::vector<bool> added(count, false);
    QList<int> results;
    for (int i = 0; i < count; ++i) {
        const TMovie& movie = *handler.movieList[i];
        if (!MoviePassesSearchMode(movie, handler.SearchMode)) continue;
        const QString name = locale.toLower(movie.moviestr);
        if (name.startsWith(q) && !name.startsWith("the")) {
            results << i;
            added[i] = true;
        }
    }
    if (query.size() > 1) {
        for (int i = 0; i < count; ++i) {
            const TMovie& movie = *handler.movieList[i];
            if (added[i] || !MoviePassesSearchMode(movie, handler.SearchMode)) continue;
            if (locale.toLower(movie.moviestr).contains(q)) results << i;
        }
    }
    return results;
}

// After a mode change the grid is made anew; the highlight goes back to the
// slot it had, or to the last tile with a picture when the results end before it.
void HighlightSlot(TMovieHandler& handler, int slot) {
    TNavigationHandler* grid = NavigationHandlerInst;
    if (!grid) return;
    int target = qMax(0, slot);
    while (target > 0 && grid->IsTileEmpty(target)) --target;
    for (int i = 0; i < TNavigationHandler::SlotCount; ++i) {
        const TNavigationItemPtr tile = grid->Tile(i);
        if (tile && tile->Border) tile->Border->setVisible(i == target);
    }
    if (grid->NavigationMode == TNavigationMode::Movies) handler.SelectMovieItem(grid->Tile(target));
}
}  // namespace

void SearchMovie(const QString& query) {
    TMovieHandler* handler = MovieHandlerInst;
    if (!handler || query == "<") return;
    TNavigationHandler* grid = NavigationHandlerInst;
    const bool modeChange = handler->SearchMode != TMovieSearchMode::All && query == "mc";
    int rememberedSlot = -1;
    QList<int> results;
    if (modeChange) {
        const bool panelHidden = !SearchPanelVisible();
        if (panelHidden) rememberedSlot = qMax(0, handler->GetSelectedVisMovie());
        if (grid) grid->RemoveVisItems();
        if (frm_main) frm_main->LoadGif->show();
        results = FilterByMode(*handler);
    } else if (query == "#") {
        results = StartingWithDigit(*handler);
    } else if (query.endsWith('<')) {
        SearchMovie(query.chopped(qMin<qsizetype>(2, query.size())));
        return;
    } else {
        results = MatchingText(*handler, query);
    }
    MovieSearchResults = results;
    if (grid) grid->LoadItemBanners(TNavigation::First, handler->GetMovieCount());
    if (modeChange) {
        if (frm_main) frm_main->LoadGif->hide();
        if (grid) grid->Load(handler->VisMovies);
        if (rememberedSlot >= 0) HighlightSlot(*handler, rememberedSlot);
    }
}
