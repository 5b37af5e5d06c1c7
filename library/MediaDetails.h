#pragma once
// A movie's sound, video and subtitle texts read from the movie file with the
// MediaInfo library, and the picture of its sound format. These are the media
// detail methods of the movie handler: the library refresh stores the three
// texts in the movie's row, the movie page and pop-up show them. Lines inside
// the texts are separated by CrLf. User-interface thread only (the instance
// lives in MediaInfoHandle while a file is read).
#include <QImage>
#include <QString>

// Opens the file, reads the three texts (sound, video, subtitles, in this
// order) and closes and deletes the instance. All three stay empty when the
// library is not loaded; a file the library cannot read gives empty texts and
// one log line.
void GetMovieInfoFromFile(const QString& moviepath, QString& soundStr, QString& videoStr, QString& subStr);

// Readers of the open file (MediaInfoHandle); path serves the log lines only.
QString GetMovieAudioFormat(const QString& path);
QString GetMovieVideoFormat();
QString GetMovieSubtitles(const QString& path);

// The rules the texts are built by, from MediaInfo's values: one sound stream
// ("Dolby Digital", "", "6" gives "Dolby Digital 5.1"; a "Channels" value that
// is no number adds no channel part), and the video text (empty when the width
// is no number, as for a file without a video stream).
QString SoundStreamText(const QString& formatCommercial, const QString& formatProfile, const QString& channels);
QString VideoFormatText(const QString& width, const QString& hdrFormat, const QString& hdrCompatibility);

// The shared sound picture for a sound text ("AAC", "DD51", "DTSHD", ...), or
// empty when the text has none.
QString GetMovieSoundImageName(const QString& soundStr);
// That picture from ResourceImages; a null image when there is none.
QImage GetMovieSoundImage(const QString& soundStr);
