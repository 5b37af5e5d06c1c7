#include "library/AppTypes.h"

#include "platform/Processes.h"
#include "shell/Errors.h"
#include "shell/Logging.h"

#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <ctime>

namespace {
// Draws items as usual but without the focus frame.
class NoFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};
}  // namespace

TNFRListBox::TNFRListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new NoFocusFrameDelegate(this));
    setFrameShape(QFrame::NoFrame);
}

int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) throw EConvertError(QString("'%1' is not a valid integer value").arg(text));
    return value;
}

QString GetSeasonNumber(const QString& name) {
    QString copy = name;
    const qsizetype blank = copy.indexOf(' ');
    if (blank >= 0) copy.remove(0, blank + 1);
    const qsizetype dotS0 = copy.indexOf(".s0");
    if (dotS0 >= 0) copy.remove(0, dotS0 + 1);
    if (copy.size() == 2 || copy.size() == 3) {
        const QString digits = copy.toLower().contains('s') ? copy.mid(1) : copy.left(2);
        return QString::number(StrToInt(digits.trimmed()));
    }
    return copy;
}

bool IsVideoFile(const QString& name) {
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
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return unknown;
    const bool withCountry = localeName.contains('-') || localeName.contains('_');
    QString name = LocaleDisplayName(locale, withCountry);
    if (name.isEmpty()) return unknown;
    const qsizetype bracket = name.indexOf('(');
    if (bracket >= 0) name = name.left(std::max<qsizetype>(0, bracket - 1));
    return name;
}

QString GetResolutionLabel(const QString& width) {
    QString text = width;
    const int w = StrToInt(width);
    if (w >= 3800 && w <= 3840) text = "3840";
    else if (w <= 800) text = "640";
    if (text == "3840") return "2160p";
    if (text == "1920") return "1080p";
    if (text == "1280") return "720p";
    if (text == "640") return "480p";
    return {};
}

QDateTime FileTimeToLocalDateTime(TFileTime fileTime) {
    const qint64 ticks = fileTime - UnixTimeToFileTime(0, 0);
    const qint64 unixMs = ticks >= 0 ? ticks / 10000 : -((-ticks + 9999) / 10000);
    // The C library's zone offset of that moment, read without reloading the
    // zone file as a local-time QDateTime would on every call (the folder scan
    // converts two times per file, from many threads). The result shows the
    // same local date and time.
    const time_t seconds = time_t(unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000));
    struct tm local;
    if (!localtime_r(&seconds, &local)) return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

qint64 GetProcessIdByName(const QString& exeName) { return FindProcessByExeName(exeName); }

bool IsProcessRunning(const QString& exeName) { return GetProcessIdByName(exeName) != 0; }

TWindowHandle FindProcessWindow(qint64 processId) { return FindMainWindowOfProcess(processId); }

TWindowHandle FindWindowByExeName(const QString& exeName) {
    return FindProcessWindow(GetProcessIdByName(exeName));
}

TWindowHandle FindBrowserWindow() {
    // The browsers in the order they are tried, with the names their Linux
    // executables go by.
    static const QList<QStringList> browsers{
        {"firefox", "firefox-esr"},
        {"chrome", "google-chrome", "chromium"},
        {"msedge", "microsoft-edge"},
        {"brave", "brave-browser"},
        {"opera"},
    };
    for (qsizetype i = 0; i < browsers.size(); ++i) {
        for (const QString& exe : browsers[i]) {
            if (!IsProcessRunning(exe)) continue;
            if (i == 0) logging("Found firefox browser");
            return FindWindowByExeName(exe);
        }
    }
    return NoWindow;
}
