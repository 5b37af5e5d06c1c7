#pragma once
// The MediaInfo library (libmediainfo), loaded once at start-up and bound by
// name. Its plain entry points take wide strings (4-byte wchar_t on Linux);
// the wrappers below speak QString. Before a successful load, or after a failed
// one, the wrappers do nothing and answer with empty values.
#include <QString>
#include <cstddef>

enum TMIStreamKind {
    Stream_General = 0,
    Stream_Video = 1,
    Stream_Audio = 2,
    Stream_Text = 3,
    Stream_Other = 4,
    Stream_Image = 5,
    Stream_Menu = 6,
};

enum TMIInfoKind {
    Info_Name = 0,
    Info_Text = 1,
    Info_Measure = 2,
    Info_Options = 3,
    Info_Name_Text = 4,
    Info_Measure_Text = 5,
    Info_Info = 6,
    Info_HowTo = 7,
};

// The instance of the file being read, between MediaInfo_Open and MediaInfo_Close.
extern void* MediaInfoHandle;

// Loads the library and binds its entry points; true when it stands (also when
// it was loaded before). A library that cannot be loaded or lacks an entry
// point is logged as "Error while loading MediaInfo.dll".
bool MediaInfoDLL_Load(const QString& library = "libmediainfo.so.0");
bool MediaInfoDLL_Loaded();
void MediaInfoDLL_Unload();

void* MediaInfo_New();
// Non-zero when the file was opened and read.
size_t MediaInfo_Open(void* handle, const QString& fileName);
QString MediaInfo_Get(void* handle, TMIStreamKind streamKind, size_t streamNumber, const QString& parameter,
                      TMIInfoKind infoKind = Info_Text, TMIInfoKind searchKind = Info_Name);
void MediaInfo_Close(void* handle);
void MediaInfo_Delete(void* handle);
