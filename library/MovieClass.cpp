/*
 * Picks a movie's best file from its resolution map and matches names against the files in it.
 */
#include "library/MovieClass.h"

QString TMovie::GetHighestFormatFilename() const {
    for (const char* tag : {"2160p", "1080p", "720p", "480p"}) {
        const auto it = formats.constFind(tag);
        if (it != formats.cend()) return it.value();
    }
    // Also reached when only "360p" or "0" files exist.
    return moviestr;
}

bool TMovie::HasFilename(const QString& filename) const {
    for (const QString& file : formats) {
        if (file == filename) return true;
    }
    return false;
}
