#pragma once
// YouTube: the subscribed channels and their uploads in the banner grid, and
// the Google sign-in that gives the YouTube Data API its access token. One
// instance lives for the run (YoutubeHandlerInst).
//
// Channels: the grid's mode Channels lists the user's subscriptions (one page
// of 25) as square tiles with the channel's name on a bar. Enter on a channel
// shows its picture, name and description as a header and its uploads
// (mode YtVideos); 'B' goes back to the channels, Enter on a video opens its
// watch page in the browser. The uploads playlist of a channel is saved in
// table ytchannels; thumbnails are kept in the picture cache.
//
// Sign-in: with no token yet, RefreshAccessToken switches on the main
// window's redirect server (127.0.0.1, port "redirect_port" of services.ini)
// and opens Google's sign-in page in the browser. Google sends the browser
// back to the server with an authorization code; the server's thread only
// answers the browser and hands the code to the user-interface thread, where
// the code is traded for tokens and the tokens are stored ("ytaccess" and
// "ytrefresh" protected in settings.ini, plain in the options store;
// "ytexpires" as a date-time number). The server listens only while the
// sign-in waits: it stops once the code has come, the sign-in has failed
// (the browser did not open, Google sent the user back without a code) or
// no redirect came within SignInTimeLimitMs.
#include "screens/Controls.h"
#include "screens/NavigationHandler.h"
#include "core/Keys.h"
#include "library/ImageCache.h"
#include "library/Picture.h"

#include <QDateTime>
#include <QLabel>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// One upload of a channel.
class TYoutubeVideo {
public:
    QString Id;  // the video id
    QString PublishDate;
    QString Title;
    QString ThumbnailUrl;
    TPicturePtr ThumbImage = NewPicture();  // empty until loaded
};
using TYoutubeVideoPtr = std::shared_ptr<TYoutubeVideo>;

// A subscribed channel and the uploads read so far.
class TYoutubeChannel {
public:
    QString Id;          // the channel id
    QString PlaylistId;  // the uploads playlist; empty until known
    QString Title;
    QString Description;
    QString ThumbnailUrl;
    TPicturePtr ThumbImage = NewPicture();  // empty until loaded
    int VideoSelected = -1;                 // index into Videos; -1 for none
    std::vector<TYoutubeVideoPtr> Videos;
};
using TYoutubeChannelPtr = std::shared_ptr<TYoutubeChannel>;
using TYoutubeChannelList = std::vector<TYoutubeChannelPtr>;
using TYoutubeVideoList = std::vector<TYoutubeVideoPtr>;

// A row of table ytchannels.
struct TDBChannel {
    int Id = 0;
    QString ChannelId;
    QString PlaylistId;
};
using TDBChannelPtr = std::shared_ptr<TDBChannel>;

// Grid tiles; the item is null on an empty tile.
class TVisYoutubeChannel : public TNavigationItem {
public:
    TYoutubeChannelPtr Channel;
};
class TVisYoutubeVideo : public TNavigationItem {
public:
    TYoutubeVideoPtr Video;
};

class TYoutubeHandler {
public:
    TYoutubeHandler();
    ~TYoutubeHandler();
    TYoutubeHandler(const TYoutubeHandler&) = delete;
    TYoutubeHandler& operator=(const TYoutubeHandler&) = delete;

    static constexpr int TileCount = 18;

    bool Visible = false;  // the channel's video screen takes the keys (before the grid)
    TYoutubeChannelPtr channelSelected;  // the channel of the selected tile
    TNavigationItemListPtr VisChannels;  // the 18 channel tiles (TVisYoutubeChannel)
    TYoutubeChannelList YoutubeChannels; // the subscriptions of the last channel load
    QPointer<TJvImage> ChannelImage;     // the header of a channel's videos
    QPointer<QLabel> ChannelName;
    QPointer<QLabel> ChannelDescription;
    TNavigationItemListPtr VisVideos;    // the 18 video tiles (TVisYoutubeVideo)
    std::vector<TDBChannelPtr> DBChannels;  // the rows of ytchannels
    QString SearchQuery;                 // channels and videos are not searched: stays empty

    // Makes the tiles and the header, and puts the handler in its places: the
    // grid's modes Channels and YtVideos, the key dispatcher's YouTube screen
    // and the redirect server's requests (ServerCommandGet).
    void Init();

    // Saved channels. LoadSavedChannels reads ytchannels anew (start-up of
    // the Modern layout, and after a new row); a failed read is logged and
    // leaves the list empty.
    void LoadSavedChannels();
    TDBChannelPtr GetSavedChannel(const QString& channelId) const;
    // The uploads playlist of a channel ("UULF" and the id from its third
    // character on), saved in ytchannels.
    void CreateUploadsPlaylist(const TYoutubeChannelPtr& channel);

    // The YouTube Data API, after RefreshAccessToken. Failures (a failed token
    // refresh too) are logged and give the items read so far; without a token
    // the lists are empty.
    TYoutubeChannelList GetSubscribedChannels();
    TYoutubeVideoList GetChannelVideos(const TYoutubeChannelPtr& channel);

    // Opens the channel grid: mode Channels, the channel tiles loaded (which
    // reads the subscriptions), the grid takes the keys. The Modern menu's
    // "Youtube" entry calls this after taking its own screen down.
    void ShowChannelGrid();

    // Tile pictures and captions.
    void SetChannelSettings();
    void LoadChannelImages(int index);
    void LoadTheChannelImage(const TNavigationItemPtr& navItem, int ChannelIndex);
    void LoadVideoImages(int index);
    void LoadTheVideoImage(const TNavigationItemPtr& visvideo);

    // Keys. PressedEnter opens the selected channel's videos (Enter on a
    // channel tile); ChannelKeyDown takes the keys while Visible ('B' back to
    // the channels, the rest to the grid); PlayYoutubeVideo opens the
    // selected video's watch page in the browser.
    void PressedEnter();
    void ChannelKeyDown(TKey key, TShiftState shift);
    void BackToChannels();
    void PlayYoutubeVideo();
    // The watch page of a video.
    static QString VideoWatchUrl(const QString& videoId);

    // The grid callbacks of mode Channels.
    void SelectChannelItem(const TNavigationItemPtr& navItem);
    int GetVisChannelIndex(const TNavigationItemPtr& visItem) const;
    int GetChannelCount() const;
    int GetSelectedChannelVisIndex() const;
    bool IsChannelEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const;
    TNavigationClient ChannelClient();
    // The grid callbacks of mode YtVideos (on the videos of channelSelected).
    void SelectVideoItem(int navIndex);
    int GetVisVideoIndex(const TNavigationItemPtr& visItem) const;
    int GetVideoCount() const;
    int GetSelectedVideoVisIndex() const;
    bool IsVideoEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const;
    TYoutubeVideoPtr GetSelectedVideo() const;
    TNavigationClient VideoClient();

    // Makes sure a usable access token exists or is being obtained; called
    // before every YouTube request. Without tokens it starts the browser
    // sign-in and returns at once (the caller goes on without a token). From
    // five minutes before the expiry on it refreshes the access token; a
    // refresh that fails raises (the stored tokens stay as they were).
    void RefreshAccessToken();
    // Opens Google's sign-in page in the user's browser; false (logged) when
    // the browser cannot be started.
    bool OpenBrowserForAuthentication();
    // Switch the main window's redirect server on and off. Starting logs and
    // gives false when the server cannot listen. The server refuses a
    // request whose Host is not its own address and port (a host name of
    // another site turned to this machine).
    bool StartHttpServer();
    void StopHttpServer();
    // How long a sign-in waits for Google's redirect before its server stops.
    int SignInTimeLimitMs = 10 * 60 * 1000;

    // The redirect server's GET handler, on the server's connection thread.
    // Only the redirect path with a code and the state of the sign-in under
    // way is taken; the code goes to the user-interface thread. A redirect
    // without that state is refused, and logged once while the server
    // listens.
    void ServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo);
    // Trades an authorization code for tokens and saves them; raises when the
    // exchange fails (nothing is stored then).
    void ExchangeAuthorizationCode(const QString& code);
    // Stores the tokens and the moment the access token expires.
    static void SaveYoutubeTokens(const QString& AccessToken, const QString& RefreshToken, const QDateTime& ExpiresIn);
    // False for an empty text, else whether the moment it holds is not yet
    // past; raises EConvertError for a text that is not a date-time number.
    static bool TokenIsValid(const QString& ExpireToken);

    // The stored form of a token and back (platform/Secrets). EncryptData
    // raises when the user's key cannot be had; DecryptData gives the empty
    // text for a value that does not unprotect (another user's or computer's
    // file): the user signs in again.
    static QString EncryptData(const QString& PlainText);
    static QString DecryptData(const QString& EncodedText);

    // Where Google sends the browser back: the redirect server's root.
    static QString RedirectUri();
    // The sign-in page with the query of the sign-in under way.
    QString AuthorizationUrl();

    static const char* const Scope;
    static const char* const SignInCompleteText;
    static const char* const NoCodeText;

private:
    // The thumbnail of a channel or video from the picture cache, downloaded
    // first when it is not there; false when none could be had.
    bool LoadThumbnail(TPicture& picture, const QString& url, const QString& id, TImageKind kind,
                       const QString& title);
    QPixmap Placeholder(const QSize& size) const;
    void MakeHeader();
    void ShowHeader(const TYoutubeChannel& channel);
    void ClearHeader();
    void HideChannelTiles();
    void ClearVideoTile(TVisYoutubeVideo& tile);

    // Starts the server and the browser, when the installation has a Google client.
    void SignIn();
    // The code from the server, on the user-interface thread.
    void ReceiveAuthorizationCode(const QString& code);
    // The sign-in is over (completed, failed or timed out): its state is
    // used up and the server stops.
    void EndSignIn();
    void SignInTimedOut();
    // The state value sent with the sign-in under way, made when none is.
    QString PendingState();

    // The state is read on the server's thread and set on the user-interface thread.
    QMutex stateMutex_;
    QString expectedState_;
    bool refusalLogged_ = false;  // since the server started; under stateMutex_
    std::unique_ptr<QTimer> signInTimer_;
    // Lives on the user-interface thread: queued calls to it run there.
    std::unique_ptr<QObject> codeReceiver_;
    // Init has put the handler in the grid, the dispatcher and the server.
    bool initialized_ = false;
    bool openingChannel_ = false;  // PressedEnter waits for the channel's videos
};

extern TYoutubeHandler* YoutubeHandlerInst;
