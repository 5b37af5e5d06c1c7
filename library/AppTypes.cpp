/*
 * Reads facts out of file names, locale names, widths and file times for the library, and finds
 * the windows of running programs. Nearly everything here works from its arguments alone; the
 * process table inside FindBrowserWindow is the state that lives on between calls. Failure shows
 * in different ways: StrToInt throws, and GetSeasonNumber and GetResolutionLabel pass that on,
 * while GetEpisodeString answers with the text "null" and the window searches with NoWindow. The
 * process and window helpers build on each other, from name to process id to window.
 */
#include "library/AppTypes.h"

#include "core/Errors.h"
#include "core/Logging.h"
#include "platform/Processes.h"

#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <ctime>
#include <limits>

namespace {
// Draws items as usual but without the focus frame.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The option is const, so the focus flag is cleared in a copy; the other state flags, such
        // as selection, still reach the base class.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};
}  // namespace

TNFRListBox::TNFRListBox(QWidget* parent) : QListWidget(parent) {
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
    setItemDelegate(new NoFocusFrameDelegate(this));
    setFrameShape(QFrame::NoFrame);
}

int StrToInt(const QString& text) {
    bool ok = false;
    // Blanks around the number are dropped first; a value outside the range of int also leaves ok
    // false and throws.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) throw EConvertError(QString("'%1' is not a valid integer value").arg(text));
    return value;
}

QString GetSeasonNumber(const QString& name) {
    QString copy = name;
    // Cuts are made from the left: "Season 01" loses everything up to the first blank and leaves
    // "01", while "Show.s02" loses "Show." and leaves "s02".
    const qsizetype blank = copy.indexOf(' ');
    if (blank >= 0) copy.remove(0, blank + 1);
    const qsizetype dotS0 = copy.indexOf(".s0");
    if (dotS0 >= 0) copy.remove(0, dotS0 + 1);
    // Two or three characters are taken as a number, with or without its "s": "s02" gives "02",
    // then "2". Other lengths are returned as they stand, so "Season 1" gives "1" without passing
    // StrToInt.
    if (copy.size() == 2 || copy.size() == 3) {
        const QString digits = copy.toLower().contains('s') ? copy.mid(1) : copy.left(2);
        return QString::number(StrToInt(digits.trimmed()));
    }
    return copy;
}

bool IsVideoFile(const QString& name) {
    // Three characters are enough to compare: ".ts" keeps its dot because the ending is short, and
    // "2ts" stands for .m2ts.
    QString ending = name.right(3);
    for (QChar& c : ending) {
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    }
    static const QStringList endings{"mkv", "avi", "mp4", "mov", ".ts", "wmv", "m4v", "2ts"};
    return endings.contains(ending);
}

namespace {
// The language and, when the name gives one, the country: "English (United States)".
QString LocaleDisplayName(const QLocale& locale, bool withCountry) {
    const QString language = QLocale::languageToString(locale.language());
    if (!withCountry || locale.territory() == QLocale::AnyTerritory) return language;
    return language + " (" + QLocale::territoryToString(locale.territory()) + ")";
}
}  // namespace

QString GetLanguageName(const QString& localeName) {
    static const QString unknown = "Unknown Language";
    const QLocale locale(localeName);
    // QLocale falls back to the C locale for a name it cannot parse, so that counts as unknown.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return unknown;
    const bool withCountry = localeName.contains('-') || localeName.contains('_');
    QString name = LocaleDisplayName(locale, withCountry);
    if (name.isEmpty()) return unknown;
    const qsizetype bracket = name.indexOf('(');
    // Cuts the blank before the bracket too: in "English (United States)" the bracket is at 8, so
    // the first 7 characters stay. The max guards a name that begins with the bracket.
    if (bracket >= 0) name = name.left(std::max<qsizetype>(0, bracket - 1));
    return name;
}

QString GetResolutionLabel(const QString& width) {
    QString text = width;
    const int w = StrToInt(width);
    // Widths slightly under 3840 count as 3840, so 3836 gives "2160p", and whatever is at most 800
    // counts as 640, so 720 gives "480p". The widths between must match exactly.
    if (w >= 3800 && w <= 3840) text = "3840";
    else if (w <= 800) text = "640";
    if (text == "3840") return "2160p";
    if (text == "1920") return "1080p";
    if (text == "1280") return "720p";
    if (text == "640") return "480p";
    return {};
}

namespace {
// Division rounding towards minus infinity, for any numerator.
qint64 FloorDiv(qint64 value, qint64 divisor) {
    // C++ division cuts towards zero, so a negative remainder means the quotient is one too high:
    // -1 by 10000 gives 0 with remainder -1, hence -1. The divisor must be positive.
    const qint64 quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}
}  // namespace

QDateTime FileTimeToLocalDateTime(TFileTime fileTime) {
    // Far below 1601 a file time names no moment (and would overflow here).
    const qint64 epoch = UnixTimeToFileTime(0, 0);
    if (fileTime <= std::numeric_limits<qint64>::min() + epoch) return {};
    const qint64 ticks = fileTime - epoch;
    // 10000 ticks make a millisecond. Rounding down keeps moments before 1970 in order; cutting
    // towards zero would move them later.
    const qint64 unixMs = FloorDiv(ticks, 10000);
    // The C library's zone offset of that moment, read without reloading the
    // zone file as a local-time QDateTime would on every call (the folder scan
    // converts two times per file, from many threads). The result shows the
    // same local date and time.
    const time_t seconds = time_t(FloorDiv(unixMs, 1000));
    struct tm local;
    // When the C library cannot represent the moment, Qt does the zone conversion itself, slower
    // but with the same meaning.
    if (!localtime_r(&seconds, &local)) return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

qint64 GetProcessIdByName(const QString& exeName) { return FindProcessByExeName(exeName); }

bool IsProcessRunning(const QString& exeName) { return GetProcessIdByName(exeName) != 0; }

TWindowHandle FindProcessWindow(qint64 processId) { return FindMainWindowOfProcess(processId); }

TWindowHandle FindWindowByExeName(const QString& exeName) {
    return FindProcessWindow(GetProcessIdByName(exeName));
}

const QList<QStringList>& BrowserExeNames() {
    // Built once on the first call and handed out by reference. The order matters:
    // FindBrowserWindow tries the entries from the top and takes index 0 to be Firefox.
    static const QList<QStringList> browsers{
        {"firefox", "firefox-esr"},
        {"chrome", "google-chrome", "chromium"},
        {"msedge", "microsoft-edge"},
        {"brave", "brave-browser"},
        {"opera"},
    };
    return browsers;
}

TWindowHandle FindBrowserWindow() {
    const QList<QStringList>& browsers = BrowserExeNames();
    // Asked every second: one walk of the process list per call, which reads
    // the names of a process when it comes and now and then after.
    static TProcessTable processes;
    processes.Refresh();
    for (qsizetype i = 0; i < browsers.size(); ++i) {
        for (const QString& exe : browsers[i]) {
            const qint64 pid = processes.Find(exe);
            // Zero means no process goes by this name, so the next name is tried. The first one
            // found ends the search, even if it has no window.
            if (pid == 0) continue;
            if (i == 0) logging("Found firefox browser");
            return FindProcessWindow(pid);
        }
    }
    return NoWindow;
}

namespace {
// Whether the text is one or more decimal digits.
bool IsDigits(const QString& text) {
    // Empty text must fail here, since GetEpisodeString uses this test to tell that no number was
    // found.
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A number text without its leading zeros ("05" gives "5").
QString WithoutLeadingZeros(const QString& digits) {
    // Stops before the last character, so "00" becomes "0" and not an empty text.
    int i = 0;
    while (i < digits.size() - 1 && digits[i] == '0') ++i;
    return digits.mid(i);
}

// Copy(text, position, count) with positions counted from 1.
QString Copy(const QString& text, qsizetype position, qsizetype count) {
    // A position outside the text gives an empty result, and a count running past the end is cut
    // short, so callers need no length checks.
    if (position < 1 || position > text.size()) return {};
    return text.mid(position - 1, count);
}
}  // namespace

QString GetEpisodeString(const QString& EpiName, const QString& season) {
    const QString name = EpiName.toLower();
    if (!season.isEmpty()) {
        struct TPattern {
            QString Text;
            int Offset;
            int Count;
        };
        // The first pattern that occurs decides, so the season forms come before the general ones.
        // Offset counts from the start of the match: for season "5", "show.s05e07.mkv" matches
        // "s05" at index 5, and Copy reads two characters from position 10, "07", which ends as
        // "7".
        const TPattern patterns[] = {{"s0" + season, 4, 2}, {"s" + season, 4, 2}, {season + "x", 2, 2},
                                     {"episode", 8, 2},     {"ep-", 3, 1},        {"ep.", 3, 2}};
        QString e;
        for (const TPattern& pattern : patterns) {
            const qsizetype at = name.indexOf(pattern.Text);
            if (at < 0) continue;
            e = Copy(name, at + 1 + pattern.Offset, pattern.Count);
            break;
        }
        // Two characters may catch a neighbour of a one-digit number: "7." is cut to "7", and " 7"
        // likewise.
        if (!IsDigits(e) && e.size() == 2) {
            if (e[1] == '.') {
                e = e.left(1);
            } else if (e[0] == ' ') {
                e = e.mid(1);
            }
        }
        return IsDigits(e) ? WithoutLeadingZeros(e) : QString("null");
    }

    if (!IsVideoFile(EpiName)) return "null";
    static const char* const tokens[] = {"s0", "s1", "s2", "s3", "s4", "x0", "x1",
                                         "x2", "x3", "x4", "episode", "ep-", "ep."};
    QString seasonText;
    QString episodeText;
    QString rest = name;
    while (rest.contains(' ') || rest.contains('.')) {
        // As long as a blank remains the text is split at blanks, and only then at dots. The piece
        // after the last separator, normally the file ending, is not examined.
        const qsizetype cut = rest.contains(' ') ? rest.indexOf(' ') : rest.indexOf('.');
        const QString word = rest.left(cut);
        rest = rest.mid(cut + 1);
        for (const char* token : tokens) {
            const QString t = QString::fromLatin1(token);
            if (!word.contains(t)) continue;
            if (t.startsWith('s')) {
                // Positions count from the start of the word, not from the token: "s01e05" gives
                // "01" and "05", returned as "1,5".
                seasonText = Copy(word, 2, 2);
                episodeText = Copy(word, 5, 2);
            } else if (t.startsWith('x')) {
                // Here the season has one digit: "1x05" gives "1" and "05".
                seasonText = Copy(word, 1, 1);
                episodeText = Copy(word, 3, 2);
            } else if (t == "episode") {
                // These names carry no season, so season 1 is assumed.
                seasonText = "1";
                if (word == "episode") {
                    // The word stands alone, so the number is at the start of the remaining text:
                    // "episode 12.mkv" gives "12".
                    episodeText = rest.left(2);
                } else if (word.size() >= 11) {
                    episodeText = Copy(word, 9, 2);
                } else {
                    episodeText = rest.left(1);
                }
            } else {
                seasonText = "1";
                episodeText = Copy(word, 4, 1);
            }
        }
        // The first word that yields an episode text ends the search, whether or not that text
        // turns out to be digits.
        if (!episodeText.isEmpty()) break;
    }
    if (!IsDigits(seasonText) || !IsDigits(episodeText)) return "null";
    return WithoutLeadingZeros(seasonText) + "," + WithoutLeadingZeros(episodeText);
}

const QString CrLf = QStringLiteral("\r\n");
QString ListFileName(const QString& fileName) {
    if (fileName.left(4).compare("the.", Qt::CaseInsensitive) == 0) return "The." + fileName.mid(4);
    return fileName;
}
