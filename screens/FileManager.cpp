/*
 * Carries out what Enter or a double click on the main window's file list asks for. Both end in
 * EnterFolder, which picks the action by the image index of the selected row, except for "..",
 * which steps up and hands over to the folder list or the start layout. The helpers build and open
 * a Twitch channel's page and strip the played mark from a caption.
 */
#include "screens/FileManager.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "platform/Launcher.h"
#include "screens/FolderManager.h"
#include "screens/LayoutClassic.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

TFileManager* FileManagerInst = nullptr;

QString TwitchChannelUrl(const QString& chName) {
    const QString relay = ServiceSetting("twitch_relay");
    if (relay.isEmpty()) return QString();
    // Percent encoding keeps the name inside the one query value: "a&b" goes out as "a%26b". Its
    // result is plain ASCII, so Latin-1 loses nothing.
    return relay + "/twitch/index.php?ch=" + QString::fromLatin1(QUrl::toPercentEncoding(chName));
}

void OpenTwitchChannel(const QString& url) {
    const QString firefox = QStandardPaths::findExecutable("firefox");
    if (!firefox.isEmpty()) {
        LaunchProgram(firefox, {url});
    } else {
        OpenWithDesktop(url);
    }
}

void TFileManager::fileListKeyDown(TKey& Key, TShiftState Shift) {
    if (!ScreenHostInst) return;
    ScreenHostInst->ListKeyDown(Key, Shift, [this](bool alternate) { EnterFolder(alternate); });
}

void TFileManager::fileListKeyUp(TKey& Key, TShiftState) { Key = 0; }

void TFileManager::fileListDblClick() { EnterFolder(false); }

void TFileManager::EnterFolder(bool Alternate) {
    if (!ScreenHostInst) return;
    TKorluList* files = ScreenHostInst->fileList;
    const int row = files->LastSelectedRow();
    if (row < 0) return;
    if (files->item(row)->text() != "..") {
        switch (files->ImageIndex(row)) {
        case imgVideo:
            ScreenHostInst->PlayMediaFile(TScreenHost::PlayerProgram(Alternate), row);
            break;
        case imgHome:
            ScreenHostInst->ReturnHome();
            break;
        case imgTwitchChannel: {
            // The first channel is on row 1, so row 3 opens TwitchChannels[2]; row 0 gives -1 and
            // is turned away below.
            const int channel = row - 1;
            if (channel < 0 || channel >= int(TwitchChannels.size())) break;
            const QString url = TwitchChannelUrl(TwitchChannels[size_t(channel)].chName);
            if (url.isEmpty()) {
                logging("No Twitch relay page is set (twitch_relay in services.ini).");
                break;
            }
            OpenTwitchChannel(url);
            break;
        }
        default:
            break;
        }
        return;
    }
    StepUpFolder();
    // With a folder still entered the folder list takes over; with none left the file list and its
    // targets are emptied and the start layout comes back.
    if (!LastEnteredName.isEmpty()) {
        files->hide();
        ScreenHostInst->folderList->show();
        if (FolderManagerInst) {
            FolderManagerInst->LoadFolder();
            FolderManagerInst->SetFocusList();
        }
    } else {
        files->clear();
        ListEntryTargets.clear();
        files->hide();
        if (LayoutKind == TKorluLayout::Classic) {
            if (fr_layoutClassic) fr_layoutClassic->Init();
        } else if (ScreenHostInst->OptionsLinks.ModernInit) {
            ScreenHostInst->OptionsLinks.ModernInit();
        }
    }
    SetFocusList();
}

void TFileManager::SetFocusList() {}

QString StripPlayedMark(const QString& caption) {
    // Anchored at the end: "Film <12-03-2020>" becomes "Film", while "A <b> c" stays whole. Only
    // the digits' pattern is checked, not the date.
    static const QRegularExpression mark(QStringLiteral(" <(\\d\\d-\\d\\d-\\d\\d\\d\\d|\\*)>$"));
    const QRegularExpressionMatch match = mark.match(caption);
    return match.hasMatch() ? caption.left(match.capturedStart()) : caption;
}
