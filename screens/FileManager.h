#pragma once
// The main window's file list: ".." and the video files of the folder being
// browsed, each with its played mark; or the followed Twitch channels. Enter
// plays a file, steps up, goes home or opens a channel's page.
#include "core/Keys.h"

#include <QString>

class TFileManager {
public:
    // Events of fileList (bound by the main window at start-up).
    void fileListKeyDown(TKey& Key, TShiftState Shift);
    void fileListKeyUp(TKey& Key, TShiftState Shift);
    void fileListDblClick();

    // Enter on the selected item; `Alternate` plays with the alternative program.
    void EnterFolder(bool Alternate);
    void SetFocusList();
};

extern TFileManager* FileManagerInst;

// The file name of a file-list caption: the caption less the played mark
// that may end it (" <dd-mm-yyyy>" or " <*>"); a "<" elsewhere is the name's.
QString StripPlayedMark(const QString& caption);

// The Twitch relay page of a channel: the relay host of the services, path
// "/twitch/index.php", the channel's login name as the query key "ch".
// Empty when no relay host is set.
QString TwitchChannelUrl(const QString& chName);
// Opens a channel page: in Firefox when it is on the PATH, else in the
// desktop's default browser.
void OpenTwitchChannel(const QString& url);
