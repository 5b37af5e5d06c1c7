/*
 * Reads the sound, picture and subtitle details of a video file through MediaInfo and words them
 * for display. GetMovieInfoFromFile opens the file, and the three readers it calls query it
 * through the shared MediaInfoHandle, so they need that file still open. SoundStreamText and
 * VideoFormatText do the wording from plain strings and need no open file. The last two functions
 * lead from a sound text to a picture name and its image.
 */
#include "library/MediaDetails.h"

#include "core/Errors.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "library/AppTypes.h"
#include "library/Picture.h"

#include <optional>

namespace {
// At most this many streams are listed before "and more...".
const int ListedStreams = 5;

QString Get(TMIStreamKind kind, int stream, const QString& parameter) {
    return MediaInfo_Get(MediaInfoHandle, kind, static_cast<size_t>(stream), parameter, Info_Text, Info_Name);
}

// Asked of stream 0 of the kind. An answer that is not a number, an empty one included, gives no
// value, which the callers log; a count of 0 just gives an empty list.
std::optional<int> StreamCount(TMIStreamKind kind) {
    bool ok = false;
    const int count = Get(kind, 0, "StreamCount").trimmed().toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

// The leading number of a "Channels" value; some tracks give more than one
// ("8 / 6"), of which the first counts.
std::optional<int> ChannelCount(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed[digits] >= '0' && trimmed[digits] <= '9') ++digits;
    // Text that does not start with a digit gives no count, so the callers leave the channels out
    // instead of showing 0.
    if (digits == 0) return std::nullopt;
    return trimmed.left(digits).toInt();
}

// One channel is taken as the ".1": 6 gives "5.1" and 8 gives "7.1".
QString SurroundText(int channels) { return QString::number(channels - 1) + ".1"; }

QString LanguageOf(TMIStreamKind kind, int stream) {
    const QString language = Get(kind, stream, "Language");
    // A stream that names no language is looked up as "EN".
    return GetLanguageName(language.isEmpty() ? "EN" : language);
}

// Creates the instance of the file being read; closes and deletes it however
// the reading ends.
class TOpenMediaFile {
public:
    // The handle is shared, so two of these must not be alive at once: the second would overwrite
    // the handle of the first.
    TOpenMediaFile() { MediaInfoHandle = MediaInfo_New(); }
    ~TOpenMediaFile() {
        if (opened_) MediaInfo_Close(MediaInfoHandle);
        MediaInfo_Delete(MediaInfoHandle);
        MediaInfoHandle = nullptr;
    }
    TOpenMediaFile(const TOpenMediaFile&) = delete;
    TOpenMediaFile& operator=(const TOpenMediaFile&) = delete;
    // True when the file was opened and its container recognised.
    bool Open(const QString& path) {
        opened_ = MediaInfoHandle && MediaInfo_Open(MediaInfoHandle, path) != 0;
        // A file that opens but has no format counts as a failure, yet opened_ stays true so that
        // the destructor still closes it.
        return opened_ && !Get(Stream_General, 0, "Format").isEmpty();
    }

private:
    bool opened_ = false;
};
}  // namespace

void GetMovieInfoFromFile(const QString& moviepath, QString& soundStr, QString& videoStr, QString& subStr) {
    soundStr.clear();
    videoStr.clear();
    subStr.clear();
    // Tested before TOpenMediaFile is created, because its constructor already calls into the
    // library. The texts are cleared above, so an early return leaves no old values with the
    // caller.
    if (!MediaInfoDLL_Loaded()) return;
    TOpenMediaFile file;
    if (!file.Open(moviepath)) {
        logging("Error getting audio format for " + moviepath);
        return;
    }
    soundStr = GetMovieAudioFormat(moviepath);
    videoStr = GetMovieVideoFormat();
    subStr = GetMovieSubtitles(moviepath);
}

// The streams come from the file open in MediaInfoHandle; path is used for the log line only.
QString GetMovieAudioFormat(const QString& path) {
    const std::optional<int> count = StreamCount(Stream_Audio);
    if (!count) {
        logging("Error getting audio format for " + path);
        return {};
    }
    QString result;
    for (int i = 0; i < *count; ++i) {
        if (i > 0) result += CrLf;
        result += LanguageOf(Stream_Audio, i) + " - " +
                  SoundStreamText(Get(Stream_Audio, i, "Format_Commercial"), Get(Stream_Audio, i, "Format_Profile"),
                                  Get(Stream_Audio, i, "Channels"));
        if (i >= ListedStreams - 1 && *count > ListedStreams - 1) {
            result += CrLf + "and more...";
            break;
        }
    }
    return result;
}

QString GetMovieVideoFormat() {
    return VideoFormatText(Get(Stream_Video, 0, "Width"), Get(Stream_Video, 0, "HDR_Format"),
                           Get(Stream_Video, 0, "HDR_Format_Compatibility"));
}

QString GetMovieSubtitles(const QString& path) {
    const std::optional<int> count = StreamCount(Stream_Text);
    if (!count) {
        logging("Error getting subtitles for " + path);
        return {};
    }
    QString result;
    for (int i = 0; i < *count; ++i) {
        QString format = Get(Stream_Text, i, "Format");
        if (format == "UTF-8") format = "SRT";
        // All four texts go in with a single arg call, so a "%1" inside one of them is not taken
        // for a placeholder. A first stream reads like "English (SRT)".
        result = QString("%1%2%3 (%4)").arg(result, i > 0 ? CrLf : QString(), LanguageOf(Stream_Text, i), format);
        if (i >= ListedStreams - 1 && *count > ListedStreams - 1) {
            result += CrLf + "and more...";
            break;
        }
    }
    return result;
}

// The first matching branch wins, so the Atmos tests must stay ahead of the general one. "Dolby
// Digital Plus with Dolby Atmos" with "6" gives "Dolby Atmos (DDP 5.1)", while "Dolby Digital"
// with "2" falls to the last branch and gives "Dolby Digital 2.0". Without a readable channel
// count the number is left out.
QString SoundStreamText(const QString& formatCommercial, const QString& formatProfile, const QString& channelsText) {
    QString format = formatCommercial;
    const std::optional<int> channels = ChannelCount(channelsText);
    if (format.contains("DTS")) {
        format += " " + formatProfile;
        if (channels && *channels > 2) format += SurroundText(*channels);
    } else if (format.contains("Atmos") && format.toLower().contains("plus")) {
        format = channels ? "Dolby Atmos (DDP " + SurroundText(*channels) + ")" : "Dolby Atmos (DDP)";
    } else if (format.contains("Atmos") && format.toLower().contains("truehd")) {
        format = channels ? "Dolby Atmos (TrueHD " + SurroundText(*channels) + ")" : "Dolby Atmos (TrueHD)";
    } else if (channels) {
        format += " " + (*channels < 3 ? QString::number(*channels) + ".0" : SurroundText(*channels));
    }
    return format;
}

QString VideoFormatText(const QString& width, const QString& hdrFormat, const QString& hdrCompatibility) {
    QString label;
    try {
        label = GetResolutionLabel(width);
    } catch (const EConvertError&) {
        return {};  // no video stream
    }
    const QString hdr = hdrFormat.contains("Dolby") ? "Dolby Vision" + CrLf : QString();
    QString compat = hdrCompatibility;
    // "HDR10 / HDR10" is cut to "HDR10 ". A text with "HDR10+" is left whole, since the removal
    // would also match its start and leave a lone "+".
    if (compat.contains("/ HDR10") && !compat.contains("HDR10+") && !compat.contains("HDR10Plus")) {
        compat.remove("/ HDR10");
    }
    // The line break after the label is added even when no HDR text follows.
    return label + " " + CrLf + hdr + compat;
}

QString GetMovieSoundImageName(const QString& soundStr) {
    if (soundStr.contains("AAC")) return "AAC";
    if (soundStr == "PCM") return "PCM";
    if (soundStr == "DD 2.0") return "DD20";
    if (soundStr == "DD 5.1") return "DD51";
    if (soundStr == "DD Plus") return "DDP";
    if (soundStr == "TrueHD") return "TRUEHD";
    if (soundStr.contains("Atmos")) return "ATMOS";
    if (!soundStr.contains("DTS")) return {};
    if (soundStr.contains("X")) return "DTSX";
    if (soundStr.contains("MA") || soundStr.contains("DTS-HD")) return "DTSHD";
    return "DTS";
}

QImage GetMovieSoundImage(const QString& soundStr) {
    const QString name = GetMovieSoundImageName(soundStr);
    // Without a name no resource is asked for and the caller gets a null image.
    return name.isEmpty() ? QImage() : ResourceImage(name);
}
