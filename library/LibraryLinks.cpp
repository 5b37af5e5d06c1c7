/*
 * Holds the one shared table of links and passes the library's calls on through it. Each function
 * tests its link first, because calling an empty std::function throws.
 */
#include "library/LibraryLinks.h"

TLibraryLinks LibraryLinks;

// The link is asked again on every call and nothing is cached here, so a caller must test each
// answer for null.
TMovieLists* MovieListsInst() { return LibraryLinks.MovieLists ? LibraryLinks.MovieLists() : nullptr; }
TSerieLists* SerieListsInst() { return LibraryLinks.SerieLists ? LibraryLinks.SerieLists() : nullptr; }
TProgressShown::TProgressShown(bool withoutActivating) {
    if (LibraryLinks.ShowProgress) LibraryLinks.ShowProgress(withoutActivating);
}
TProgressShown::~TProgressShown() {
    if (LibraryLinks.HideProgress) LibraryLinks.HideProgress();
}

void SetupRefreshProgress(const QString& caption, int maxPos) {
    if (LibraryLinks.SetupProgress) LibraryLinks.SetupProgress(caption, maxPos);
}
void StepRefreshProgress() {
    if (LibraryLinks.StepProgress) LibraryLinks.StepProgress();
}
void ShowRefreshItem(const QString& name) {
    if (LibraryLinks.ShowProgressItem) LibraryLinks.ShowProgressItem(name);
}
void ShowRefreshText(const QString& text) {
    if (LibraryLinks.ShowProgressText) LibraryLinks.ShowProgressText(text);
}
