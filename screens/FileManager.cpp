#include "screens/FileManager.h"

#include "app/AppTheme.h"
#include "app/Controls.h"
#include "app/Main.h"
#include "core/Logging.h"
#include "core/Services.h"
#include "platform/Launcher.h"
#include "screens/FolderManager.h"
#include "screens/LayoutClassic.h"

#include <QStandardPaths>
#include <QUrl>

TFileManager* FileManagerInst = nullptr;

QString TwitchChannelUrl(const QString& chName) {
    const QString relay = ServiceSetting("twitch_relay");
    if (relay.isEmpty()) return QString();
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
    if (!frm_main) return;
    frm_main->ListKeyDown(Key, Shift, [this](bool alternate) { EnterFolder(alternate); });
}

void TFileManager::fileListKeyUp(TKey& Key, TShiftState) { Key = 0; }

void TFileManager::fileListDblClick() { EnterFolder(false); }

void TFileManager::EnterFolder(bool Alternate) {
    if (!frm_main) return;
    TKorluList* files = frm_main->fileList;
    const int row = files->LastSelectedRow();
    if (row < 0) return;
    if (files->item(row)->text() != "..") {
        switch (files->ImageIndex(row)) {
        case imgVideo:
            frm_main->PlayMediaFile(Tfrm_main::PlayerProgram(Alternate), row);
            break;
        case imgHome:
            frm_main->ReturnHome();
            break;
        case imgTwitchChannel: {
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
    if (!LastEnteredName.isEmpty()) {
        files->hide();
        frm_main->folderList->show();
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
        } else if (frm_main->OptionsLinks.ModernInit) {
            frm_main->OptionsLinks.ModernInit();
        }
    }
    SetFocusList();
}

void TFileManager::SetFocusList() {}
