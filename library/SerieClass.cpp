/*
 * Copies the library's series tree and resolves which season and episode the series screens have
 * selected. A registered function supplies the selected series; the routines without arguments
 * fetch it and pass it to the overloads that take a series. From there SeasonSelected picks the
 * season and that season's EpisodeSelected the episode, while in a series without seasons
 * SeasonSelected indexes the loose episodes directly. Cloning runs top down, so a copied series
 * has its own season, episode and update objects. SetSelectedSerieSource has to run before the
 * first routine without arguments, which otherwise throws.
 */
#include "library/SerieClass.h"

#include "platform/AppFolder.h"

#include <stdexcept>

namespace {
TSelectedSerieSource& SelectedSource() {
    static TSelectedSerieSource source = nullptr;
    return source;
}

TSeriePtr SelectedSerie() {
    TSeriePtr serie = SelectedSource() ? SelectedSource()() : nullptr;
    // An unset source and a source that returns null both end here, so callers can dereference the
    // result untested.
    if (!serie) throw std::logic_error("no series selected");
    return serie;
}

template <typename List>
auto At(const List& list, int index) {
    // The sign is tested before the cast, because -1 turned into size_t would be a huge index.
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw std::out_of_range("Argument out of range");
    return list[static_cast<size_t>(index)];
}

bool ListContains(const TEpisodeList& episodes, const QString& filename) {
    for (const auto& episode : episodes) {
        if (episode->Filename == filename) return true;
    }
    return false;
}

TEpisodeList CloneEpisodes(const TEpisodeList& source) {
    TEpisodeList result;
    result.reserve(source.size());
    for (const auto& episode : source) result.push_back(episode->Clone());
    return result;
}
}  // namespace

TUpdatePtr TUpdate::Clone() const {
    auto copy = std::make_shared<TUpdate>(*this);
    // The member-wise copy shares an existing JSON object. Only a null one is replaced, and only
    // in the copy, so a clone starts with SerieJSON set.
    if (!copy->SerieJSON) copy->SerieJSON = std::make_shared<QJsonObject>();
    return copy;
}

TEpisode::TEpisode() : Banner(NewPicture()), Update(std::make_shared<TUpdate>()) {}

QString TEpisode::GetEpisodeLabel() const {
    const QString base = Name.isEmpty() ? Filename : Name;
    return LastPlayed.isEmpty() ? base : base + " <" + LastPlayed + ">";
}

QString TEpisode::GetNewestEpisodeLabel() const {
    QString base = Name.isEmpty() ? Filename : Name;
    // A name of 31 characters becomes 30 plus two dots, one of 30 stays whole. The play date is
    // added after the cut and so is kept in full.
    if (base.size() > 30) base = base.left(30) + "..";
    return LastPlayed.isEmpty() ? base : base + " <" + LastPlayed + ">";
}

// Fields are copied one by one into a fresh object, so a new member must be added here too or
// clones lose it. The season and series clones work alike.
TEpisodePtr TEpisode::Clone() const {
    auto copy = std::make_shared<TEpisode>();
    copy->Id = Id;
    copy->Name = Name;
    copy->Filename = Filename;
    copy->Airdate = Airdate;
    copy->LastPlayed = LastPlayed;
    copy->SeasonID = SeasonID;
    copy->SerieID = SerieID;
    copy->InfoLoaded = InfoLoaded;
    copy->Banner = Banner;
    copy->Update = Update->Clone();
    return copy;
}

TSeason::TSeason() : Banner(NewPicture()), Update(std::make_shared<TUpdate>()) {}

bool TSeason::ContainsEpisode(const QString& Filename) const { return ListContains(Episodes, Filename); }

TSeasonPtr TSeason::Clone() const {
    auto copy = std::make_shared<TSeason>();
    copy->Name = Name;
    copy->EpisodeSelected = EpisodeSelected;
    copy->SeasonId = SeasonId;
    copy->BannerName = BannerName;
    copy->Banner = Banner;
    copy->SeasonLabel = SeasonLabel;
    copy->Episodes = CloneEpisodes(Episodes);
    copy->Update = Update->Clone();
    return copy;
}

TSerie::TSerie() : Banner(NewPicture()), Update(std::make_shared<TUpdate>()) {}

QString TSerie::GetLocation() const { return PathJoin(Path, FolderOnDisk.isEmpty() ? Folder : FolderOnDisk); }

bool TSerie::ContainsEpisode(const QString& Filename) const { return ListContains(Episodes, Filename); }

TSeriePtr TSerie::Clone() const {
    auto copy = std::make_shared<TSerie>();
    copy->Id = Id;
    copy->Path = Path;
    copy->Folder = Folder;
    copy->FolderOnDisk = FolderOnDisk;
    copy->Ended = Ended;
    copy->UnwatchedEps = UnwatchedEps;
    copy->BannerName = BannerName;
    copy->SeasonSelected = SeasonSelected;
    copy->SeasonIndex = SeasonIndex;
    copy->DbId = DbId;
    copy->LastWatchedEpi = LastWatchedEpi;
    copy->LastWatchedDate = LastWatchedDate;
    copy->Banner = Banner;
    copy->Update = Update->Clone();
    for (const auto& season : Seasons) copy->Seasons.push_back(season->Clone());
    copy->Episodes = CloneEpisodes(Episodes);
    return copy;
}

void SetSelectedSerieSource(TSelectedSerieSource source) { SelectedSource() = source; }

TSeasonPtr GetCurrentSeason(const TSerie& serie) {
    if (serie.Seasons.empty()) return nullptr;
    return At(serie.Seasons, serie.SeasonSelected);
}

int GetCurrentEpisodeCount(const TSerie& serie) {
    const TSeasonPtr season = GetCurrentSeason(serie);
    return static_cast<int>(season ? season->Episodes.size() : serie.Episodes.size());
}

TEpisodePtr GetCurrentEpisode(const TSerie& serie) {
    const TSeasonPtr season = GetCurrentSeason(serie);
    if (season && !season->Episodes.empty()) return At(season->Episodes, season->EpisodeSelected);
    if (serie.Episodes.empty()) return nullptr;
    // Here SeasonSelected counts episodes: a value of 3 yields the fourth loose episode.
    return At(serie.Episodes, serie.SeasonSelected);
}

int GetCurrentEpisodeIndex(const TSerie& serie) {
    const TSeasonPtr season = GetCurrentSeason(serie);
    return season ? season->EpisodeSelected : serie.SeasonSelected;
}

TSeasonPtr GetCurrentSeason() { return GetCurrentSeason(*SelectedSerie()); }
int GetCurrentEpisodeCount() { return GetCurrentEpisodeCount(*SelectedSerie()); }
TEpisodePtr GetCurrentEpisode() { return GetCurrentEpisode(*SelectedSerie()); }
int GetCurrentEpisodeIndex() { return GetCurrentEpisodeIndex(*SelectedSerie()); }
