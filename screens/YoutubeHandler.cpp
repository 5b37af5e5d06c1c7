/*
 * Signs the user in to Google, lists the subscribed channels and a channel's videos, and shows
 * both as tiles in the banner grid. A sign-in starts the local server and the browser, then
 * returns; the redirect arrives on a server thread, is checked against a mutex-guarded state, and
 * the code is exchanged on the user-interface thread. Listings first renew the access token
 * through the options, then read one page of the API. The grid drives the tiles through two sets
 * of callbacks, channels and videos, which share the selected channel. Init has to run before the
 * grid or the server can call in.
 */
#include "screens/YoutubeHandler.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/HttpServer.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/Services.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/JSONRequests.h"
#include "platform/Launcher.h"
#include "platform/Secrets.h"
#include "screens/HomeModern.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QRandomGenerator>
#include <QUrl>
#include <cmath>
#include <httplib.h>

TYoutubeHandler* YoutubeHandlerInst = nullptr;

const char* const TYoutubeHandler::Scope = "https://www.googleapis.com/auth/youtube.readonly";
// Sent once the state matches and a code is there. The exchange of that code runs afterwards on
// the user-interface thread, and its failure goes to the log, not to this page.
const char* const TYoutubeHandler::SignInCompleteText = "Authentication complete. You may close this window.";
const char* const TYoutubeHandler::NoCodeText = "No code received.";

namespace {
const char* const AnswerType = "text/plain; charset=utf-8";
const char* const RejectedText = "Sign-in request not recognised.";
// The access token is refreshed from this long before it expires.
constexpr int RefreshMarginSecs = 5 * 60;
// A lifetime beyond this is no lifetime (Google's last an hour): the expiry
// must stay a moment the clock and the stored date-time number can hold.
constexpr double LongestTokenLifetimeSecs = 100.0 * 365 * 24 * 3600;

using TFormFields = QList<QPair<QString, QString>>;

QString GoogleClientId() { return ServiceSetting("google_client_id"); }
QString GoogleClientSecret() { return ServiceSetting("google_client_secret"); }
// Both values are needed: SignIn asks here before it opens a browser, and PostTokenForm asks again
// because a refresh reaches it without passing through SignIn.
bool GoogleClientConfigured() { return !GoogleClientId().isEmpty() && !GoogleClientSecret().isEmpty(); }

// "redirect_port" of services.ini; 0 when it is not a number.
int RedirectPort() {
    bool ok = false;
    const int port = ServiceSetting("redirect_port").toInt(&ok);
    return ok ? port : 0;
}

// name=value pairs joined by "&", every value percent-encoded.
QByteArray EncodeFields(const TFormFields& fields) {
    // Serves both the query of the authorization address and the body of the token form. A value
    // "a b+c" becomes "a%20b%2Bc", so a plus in a code is not read back as a space. Names go in
    // unencoded, so callers must pass names that need no encoding.
    QByteArray text;
    for (const auto& [name, value] : fields) {
        if (!text.isEmpty()) text += '&';
        text += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

// Expiry is a moment of the local clock, worked out from the lifetime in the reply, so it can be
// compared with Now() later without knowing when the reply came.
struct TTokenReply {
    QString AccessToken;
    QString RefreshToken;  // empty when the reply has none
    QDateTime Expiry;
};

// Posts a form to Google's token endpoint and reads the tokens of its reply.
// Raises for a failed request and for a reply without "access_token" or
// "expires_in". The error texts hold no token, code or secret.
TTokenReply PostTokenForm(const TFormFields& fields) {
    // Tested before anything is sent, so a setup without client data fails with a text that names
    // the settings to fill in.
    if (!GoogleClientConfigured()) {
        throw EKorlumaxError("google_client_id and google_client_secret are not set in services.ini");
    }
    THttpRequest request;
    request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const THttpReply reply = IdHTTP().Post(ServiceSetting("google_token") + "/token", EncodeFields(fields), request);
    // A body that is not JSON gives a null document, which is no object either, so the one test
    // below covers both cases.
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body);
    if (!document.isObject()) throw EKorlumaxError("the token reply is not a JSON object");
    const QJsonObject object = document.object();
    TTokenReply tokens;
    tokens.AccessToken = JsonText(object, "access_token");
    bool secondsRead = false;
    const double seconds = JsonText(object, "expires_in").toDouble(&secondsRead);
    secondsRead = secondsRead && std::isfinite(seconds) && std::abs(seconds) <= LongestTokenLifetimeSecs;
    if (!IsGivenText(tokens.AccessToken) || !secondsRead) {
        throw EKorlumaxError("the token reply lacks access_token or expires_in");
    }
    // A lifetime of 3599 seconds becomes 3,599,000 ms after now. The time the request itself took
    // is not subtracted; the margin in RefreshAccessToken absorbs such small differences.
    tokens.Expiry = Now().addMSecs(qRound64(seconds * 1000.0));
    const QString refreshToken = JsonText(object, "refresh_token");
    // An absent refresh token stays an empty string here. ExchangeAuthorizationCode then falls
    // back on the stored one, while a refresh carries on with the token it sent.
    if (IsGivenText(refreshToken)) tokens.RefreshToken = refreshToken;
    return tokens;
}

// Stops the redirect server when it goes out of scope.
class TServerOff {
public:
    // Holds a reference, so the handler must outlive the guard. The destructor also runs while an
    // exception passes; being noexcept by default, it relies on StopHttpServer letting none out.
    explicit TServerOff(TYoutubeHandler& handler) : handler_(handler) {}
    ~TServerOff() { handler_.StopHttpServer(); }
    TServerOff(const TServerOff&) = delete;
    TServerOff& operator=(const TServerOff&) = delete;

private:
    TYoutubeHandler& handler_;
};
}  // namespace

TYoutubeHandler::TYoutubeHandler()
    : VisChannels(std::make_shared<TNavigationItemList>()),
      VisVideos(std::make_shared<TNavigationItemList>()),
      signInTimer_(std::make_unique<QTimer>()),
      codeReceiver_(std::make_unique<QObject>()) {
    // Single shot: one wait ends one sign-in attempt. codeReceiver_ is the context of the timeout
    // and of the queued authorization code, so Qt drops both calls once that object is gone. The
    // handler has to be made on the thread whose event loop is to run them.
    signInTimer_->setSingleShot(true);
    QObject::connect(signInTimer_.get(), &QTimer::timeout, codeReceiver_.get(), [this] { SignInTimedOut(); });
}

TYoutubeHandler::~TYoutubeHandler() {
    // The tiles' captions are deleted here along with the header. Deleting a null pointer does
    // nothing, so tiles that never got a caption need no test.
    for (const TNavigationItemListPtr& tiles : {VisChannels, VisVideos}) {
        for (const TNavigationItemPtr& tile : *tiles) {
            delete tile->Name.data();
            delete tile->LblBack.data();
        }
    }
    delete ChannelImage.data();
    delete ChannelName.data();
    delete ChannelDescription.data();
    // A handler that never ran Init has registered nothing, so it must not clear callbacks that
    // another handler may have set on the grid and the host.
    if (!initialized_) return;
    if (NavigationHandlerInst) {
        NavigationHandlerInst->SetClient(TNavigationMode::Channels, {});
        NavigationHandlerInst->SetClient(TNavigationMode::YtVideos, {});
    }
    // These callbacks capture this handler's address. Left in place, the next key or request would
    // call into a destroyed object.
    if (ScreenHostInst) {
        ScreenHostInst->YoutubeScreen = {};
        ScreenHostInst->ServerCommandGet = nullptr;
    }
}

void TYoutubeHandler::Init() {
    // Set first, so that the destructor takes the callbacks back even if a later step of Init
    // raises.
    initialized_ = true;
    VisChannels = std::make_shared<TNavigationItemList>();
    // Channel tiles start without a caption: SetChannelSettings makes one after a load, when the
    // picture's place is known. The video tiles below get theirs here once and reuse them.
    for (int slot = 0; slot < TileCount; ++slot) VisChannels->push_back(std::make_shared<TVisYoutubeChannel>());
    DBChannels.clear();
    BannerRowTop = 20;
    BannerColumnLeft = 40;
    MakeHeader();
    VisVideos = std::make_shared<TNavigationItemList>();
    for (int slot = 0; slot < TileCount; ++slot) {
        auto tile = std::make_shared<TVisYoutubeVideo>();
        // Without a host window the tiles still exist but have no widgets. The loading code
        // therefore tests each widget pointer before use.
        if (ScreenHostInst) {
            auto* back = new TJvShape(ScreenHostInst);
            back->hide();
            auto* name = new QLabel(ScreenHostInst);
            name->setAlignment(Qt::AlignCenter);
            // Mouse events pass through the caption to what lies beneath it, so a click on the
            // text counts as a click on the tile.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            name->hide();
            tile->Name = name;
            tile->LblBack = back;
        }
        VisVideos->push_back(tile);
    }
    if (NavigationHandlerInst) {
        // One client per navigation mode. ShowChannelGrid and PressedEnter choose between them by
        // setting the grid's NavigationMode before they call Load.
        NavigationHandlerInst->SetClient(TNavigationMode::Channels, ChannelClient());
        NavigationHandlerInst->SetClient(TNavigationMode::YtVideos, VideoClient());
    }
    if (ScreenHostInst) {
        ScreenHostInst->YoutubeScreen.Visible = [this] { return Visible; };
        ScreenHostInst->YoutubeScreen.KeyDown = [this](TKey& key, TShiftState shift) { ChannelKeyDown(key, shift); };
        ScreenHostInst->ServerCommandGet = [this](const httplib::Request& request, httplib::Response& response) {
            ServerCommandGet(request, response);
        };
    }
}

// --- Tokens ----------------------------------------------------------------------

void TYoutubeHandler::RefreshAccessToken() {
    // Leaves a usable token in "ytaccess" in one of three ways: the stored one still holds, a
    // refresh replaces it, or a sign-in is started. The last does not wait for the user, so
    // callers must read the option afterwards and be ready for an empty or outdated value.
    const QString expires = GetOption("ytexpires");
    if (expires.isEmpty()) {
        SignIn();
        return;
    }
    const QDateTime expiry = SerialToDateTime(ParseSerial(expires));
    // With an expiry of 15:00 and the five-minute margin the stored token serves until just before
    // 14:55; from 14:55 on it is refreshed. The margin keeps a token from running out between this
    // test and the request that uses it.
    if (Now() < expiry.addSecs(-RefreshMarginSecs) && !GetOption("ytaccess").isEmpty()) return;
    // Without a refresh token (tokens that did not unprotect, or a sign-in
    // whose reply brought none) only a new sign-in gives a token.
    const QString refreshToken = GetOption("ytrefresh");
    if (refreshToken.isEmpty()) {
        SignIn();
        return;
    }
    // Declared outside the try block, so the redirect server is stopped after a successful refresh
    // and also when the catch below raises again.
    TServerOff serverOff(*this);
    try {
        const TTokenReply tokens = PostTokenForm({{"client_id", GoogleClientId()},
                                                  {"client_secret", GoogleClientSecret()},
                                                  {"refresh_token", refreshToken},
                                                  {"grant_type", "refresh_token"}});
        // The refresh token just used is stored again next to the new access token, so that the
        // three options are written as one set.
        SaveYoutubeTokens(tokens.AccessToken, refreshToken, tokens.Expiry);
    } catch (const std::exception& e) {
        // Raised again with its context added. Both listing methods catch it, log it and return
        // what they have.
        throw EKorlumaxError("Error refreshing the YouTube access token: " + ExceptionMessage(e));
    }
}

void TYoutubeHandler::SignIn() {
    // Only starts the sign-in and returns; tokens come later through ReceiveAuthorizationCode. A
    // second call while one is waiting finds the server active, reuses the pending state and
    // restarts the timer, so a redirect from either browser page is accepted, whichever comes
    // first.
    if (!GoogleClientConfigured()) {
        logging("YouTube sign-in cannot start: google_client_id and google_client_secret are not set in services.ini");
        return;
    }
    // Without the server the browser would bring the code to whatever else
    // listens on the port.
    if (!StartHttpServer()) return;
    // The server must already listen before the browser opens, because a user with a running
    // Google session can be redirected at once. If no browser starts, the server and the state are
    // taken down again straight away.
    if (!OpenBrowserForAuthentication()) {
        EndSignIn();
        return;
    }
    signInTimer_->start(SignInTimeLimitMs);
}

void TYoutubeHandler::EndSignIn() {
    // Common end of a sign-in: redirect received, timed out or no browser. Each step may be
    // repeated without effect, so it does not matter how far the sign-in had come.
    signInTimer_->stop();
    {
        // The lock covers just the clearing. A request handler takes the same mutex, so holding it
        // across StopHttpServer would block both sides if the stop waits for running requests.
        QMutexLocker lock(&stateMutex_);
        expectedState_.clear();
    }
    StopHttpServer();
}

void TYoutubeHandler::SignInTimedOut() {
    {
        QMutexLocker lock(&stateMutex_);
        // ServerCommandGet clears the state when it accepts a redirect, while the code may still
        // be queued for this thread. In that case ReceiveAuthorizationCode ends the sign-in, and
        // this timeout must not report a failure.
        if (expectedState_.isEmpty()) return;  // its redirect came meanwhile
    }
    logging("YouTube sign-in timed out: no redirect from Google came; the sign-in server has stopped");
    EndSignIn();
}

// Sent twice, in the authorization address and in the code exchange; Google requires both to be
// identical. The closing slash is the one path that ServerCommandGet answers with anything but
// 404.
QString TYoutubeHandler::RedirectUri() { return QString("http://%1:%2/").arg(THttpServer::BindAddress).arg(RedirectPort()); }

QString TYoutubeHandler::PendingState() {
    // Makes the state on the first request of a sign-in and returns the same text until the
    // redirect, the timeout or EndSignIn clears it. The mutex is needed because the server thread
    // compares and clears it.
    QMutexLocker lock(&stateMutex_);
    if (expectedState_.isEmpty()) {
        QByteArray random(32, '\0');
        // fillRange counts in 32-bit words: 32 bytes make 8 of them. A length that is no multiple
        // of 4 would leave the last bytes zero. The random bytes come from the operating system's
        // generator.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        expectedState_ = QString::fromLatin1(
            random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    return expectedState_;
}

QString TYoutubeHandler::AuthorizationUrl() {
    // Building the address has a side effect: PendingState creates the state if none is pending.
    // "offline" asks Google for a refresh token along with the access token, without which each
    // expiry would need a new sign-in.
    const TFormFields query{{"client_id", GoogleClientId()},
                            {"redirect_uri", RedirectUri()},
                            {"response_type", "code"},
                            {"scope", Scope},
                            {"access_type", "offline"},
                            {"state", PendingState()},
                            // A refresh token comes only with a consent given
                            // in this sign-in.
                            {"prompt", "consent"}};
    return ServiceSetting("google_auth") + "/o/oauth2/v2/auth?" + QString::fromLatin1(EncodeFields(query));
}

bool TYoutubeHandler::OpenBrowserForAuthentication() {
    // Success means that the browser was started, not that the user signed in. The timer started
    // by SignIn covers the case that nothing more happens.
    const TLaunchResult result = OpenWithDesktop(AuthorizationUrl());
    if (!result.Started) logging("Cannot open the browser for the YouTube sign-in: " + result.Error);
    return result.Started;
}

bool TYoutubeHandler::StartHttpServer() {
    if (!ScreenHostInst || !ScreenHostInst->IdHTTPServer) return false;
    THttpServer& server = *ScreenHostInst->IdHTTPServer;
    const int port = RedirectPort();
    // A server already listening on the configured port is kept as it is. If redirect_port has
    // changed since, the server is stopped and started again on the new port.
    if (server.Active() && server.Port() == port) return true;
    try {
        // Stopped first, so that port and host rule are set while nothing listens and apply from
        // the start of the next activation.
        server.SetActive(false);
        server.DefaultPort = port;
        // The browser that follows Google's redirect names the server by the
        // redirect address: 127.0.0.1 and the port.
        server.RefuseOtherHosts = true;
        {
            QMutexLocker lock(&stateMutex_);
            // Allows one log line about refused redirects for each start of the server. Reset
            // before the server is active, so no request can see the flag of the last run.
            refusalLogged_ = false;
        }
        server.SetActive(true);
        return true;
    } catch (const std::exception& e) {
        logging("Cannot start the sign-in server: " + ExceptionMessage(e));
        return false;
    }
}

void TYoutubeHandler::StopHttpServer() {
    // Also called by the guard in RefreshAccessToken when no sign-in ran, so a missing host or
    // server is simply passed over.
    if (ScreenHostInst && ScreenHostInst->IdHTTPServer) ScreenHostInst->IdHTTPServer->SetActive(false);
}

void TYoutubeHandler::ServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo) {
    // Runs on a server thread: it touches shared fields under the mutex alone and hands the rest
    // to the user-interface thread. A browser's extra requests, such as one for an icon, end here
    // with 404 and do not use up the state.
    if (ARequestInfo.path != "/") {
        AResponseInfo.status = 404;
        AResponseInfo.set_content("Not found.", AnswerType);
        return;
    }
    // A missing parameter reads as an empty text. Right state with a code gives the completion
    // page; right state without one ends the sign-in with "No code received."; a code with a wrong
    // state gives 400; neither of the two gives the no-code page and changes nothing.
    const QString code = QString::fromStdString(ARequestInfo.get_param_value("code"));
    const QString state = QString::fromStdString(ARequestInfo.get_param_value("state"));
    bool accepted = false;
    bool tellRefusal = false;
    {
        // A state is good for one redirect: a redirect sent again is refused.
        QMutexLocker lock(&stateMutex_);
        // The test for an empty state matters: when no sign-in is pending, a request without a
        // state would otherwise compare empty with empty and be accepted.
        accepted = !expectedState_.isEmpty() && state == expectedState_;
        if (accepted) expectedState_.clear();
        // Decided under the lock and logged after it is released, so that two requests at once
        // cannot both claim the one log line, and logging does not hold the mutex.
        tellRefusal = !accepted && !code.isEmpty() && !refusalLogged_;
        if (tellRefusal) refusalLogged_ = true;
    }
    // The sign-in's own redirect ends it, with or without a code; the rest
    // runs on the user-interface thread (the call is dropped when the handler
    // has gone meanwhile).
    if (accepted) {
        // The lambda carries its own copy of the code, since the request is gone by the time the
        // call runs. Queuing also lets this answer go out without waiting for the token exchange.
        QMetaObject::invokeMethod(
            codeReceiver_.get(), [this, code] { ReceiveAuthorizationCode(code); }, Qt::QueuedConnection);
    }
    if (code.isEmpty()) {
        AResponseInfo.set_content(NoCodeText, AnswerType);
        return;
    }
    if (!accepted) {
        // A page that sends wrong redirects over and over would fill the log.
        if (tellRefusal) logging("YouTube sign-in: a redirect without the state of this sign-in was refused");
        AResponseInfo.status = 400;
        AResponseInfo.set_content(RejectedText, AnswerType);
        return;
    }
    AResponseInfo.set_content(SignInCompleteText, AnswerType);
}

void TYoutubeHandler::ReceiveAuthorizationCode(const QString& code) {
    // Runs on the user-interface thread. The sign-in is closed before the exchange, so the server
    // is already down while the token request is under way, whatever its result.
    EndSignIn();
    if (code.isEmpty()) {
        logging("YouTube sign-in: Google sent no code (access not given)");
        return;
    }
    try {
        // Called from the Qt event loop, which exceptions must not pass through, so each kind is
        // caught here. TProgramClosing is dropped without a log line, because it tells of the
        // program's end and not of a failed exchange.
        ExchangeAuthorizationCode(code);
    } catch (const TProgramClosing&) {
    } catch (const std::exception& e) {
        logging("Error exchanging the YouTube authorization code: " + ExceptionMessage(e));
    } catch (...) {
        logging("Error exchanging the YouTube authorization code");
    }
}

void TYoutubeHandler::ExchangeAuthorizationCode(const QString& code) {
    const TTokenReply tokens = PostTokenForm({{"code", code},
                                              {"client_id", GoogleClientId()},
                                              {"client_secret", GoogleClientSecret()},
                                              {"redirect_uri", RedirectUri()},
                                              {"grant_type", "authorization_code"}});
    // Google leaves the refresh token out when it gave one before; the one
    // stored then still holds.
    const QString refreshToken = tokens.RefreshToken.isEmpty() ? GetOption("ytrefresh") : tokens.RefreshToken;
    SaveYoutubeTokens(tokens.AccessToken, refreshToken, tokens.Expiry);
}

void TYoutubeHandler::SaveYoutubeTokens(const QString& AccessToken, const QString& RefreshToken,
                                        const QDateTime& ExpiresIn) {
    // The conversions come before the first write because EncryptData may raise. The old tokens
    // then stay complete instead of being half replaced. The running program keeps the tokens in
    // plain form; the settings file gets the protected texts.
    const QString expires = FormatSerial(DateTimeToSerial(ExpiresIn));
    const QString storedAccess = EncryptData(AccessToken);
    const QString storedRefresh = EncryptData(RefreshToken);
    Tfr_options::setOption("ytaccess", AccessToken);
    Tfr_options::setOption("ytrefresh", RefreshToken);
    Tfr_options::setOption("ytexpires", expires);
    Tfr_options::SaveIniOption("settings", "ytaccess", storedAccess);
    Tfr_options::SaveIniOption("settings", "ytrefresh", storedRefresh);
    Tfr_options::SaveIniOption("settings", "ytexpires", expires);
}

bool TYoutubeHandler::TokenIsValid(const QString& ExpireToken) {
    // Tests the bare expiry without the refresh margin: a token with two minutes left is valid
    // here, yet RefreshAccessToken would already replace it.
    if (ExpireToken.isEmpty()) return false;
    return Now() < SerialToDateTime(ParseSerial(ExpireToken));
}

QString TYoutubeHandler::EncryptData(const QString& PlainText) {
    const QString stored = ProtectData(PlainText);
    // An empty result is raised as an error, so that a failed protection is not stored as if it
    // were an empty token.
    if (stored.isEmpty()) throw EKorlumaxError("Cannot protect the value: the user's key is not available");
    return stored;
}

QString TYoutubeHandler::DecryptData(const QString& EncodedText) {
    // Text that cannot be unprotected yields an empty string, the same as having no token.
    // RefreshAccessToken answers an empty refresh token with a new sign-in.
    return UnprotectData(EncodedText).value_or(QString());
}

// --- Channels and videos ----------------------------------------------------------

namespace {
const char* const WatchPageHost = "https://www.youtube.com";
// One page is requested and no further page is followed, so the grid shows at most 25
// subscriptions.
const char* const SubscriptionsPath = "/youtube/v3/subscriptions?part=snippet,contentDetails&mine=true&maxResults=25";
const char* const UploadsPlaylistPrefix = "UULF";
constexpr int PlaylistPageSize = 50;

// The header over a channel's videos.
constexpr int HeaderImageLeft = 300, HeaderImageTop = 20, HeaderImageSize = 282;
constexpr int HeaderTextLeft = 604, NameTop = 30, DescriptionTop = 90, DescriptionWidth = 1000;
// 1920 - 24 - 604 = 1292 pixels, so the name ends 24 short of a 1920-wide design. The description
// starts at 90 and is 220 high, ending at 310, close to the picture's lower edge at 302.
constexpr int HeaderTextWidth = 1920 - 24 - HeaderTextLeft, DescriptionHeight = 220;
// Tile captions.
constexpr int ChannelCaptionRise = 30;  // the channel name's bar stands this far above the picture's bottom
constexpr int CaptionInset = 3;         // a badge's label stands this far inside its shape
constexpr int VideoCaptionRise = 45;
constexpr int VideoCaptionHeight = 40;

int PointsToPixels(int points) { return qRound(points * 96.0 / 72.0); }

// Null for an empty pointer and for a tile of the other kind, so the callers test the result
// instead of relying on the grid's mode.
TVisYoutubeChannel* AsVisChannel(const TNavigationItemPtr& item) {
    return dynamic_cast<TVisYoutubeChannel*>(item.get());
}
TVisYoutubeVideo* AsVisVideo(const TNavigationItemPtr& item) { return dynamic_cast<TVisYoutubeVideo*>(item.get()); }

TYoutubeChannelPtr ChannelOf(const TNavigationItemPtr& item) {
    const TVisYoutubeChannel* tile = AsVisChannel(item);
    return tile ? tile->Channel : nullptr;
}
TYoutubeVideoPtr VideoOf(const TNavigationItemPtr& item) {
    const TVisYoutubeVideo* tile = AsVisVideo(item);
    return tile ? tile->Video : nullptr;
}

// The position of the last item with the id; -1 when none has it.
template <typename TList>
int LastIndexOfId(const TList& items, const QString& id) {
    // Searches from the end, so if an id occurs twice the later position wins. Compares ids and
    // not pointers, because a list loaded again holds new objects.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        if (items[i]->Id == id) return i;
    }
    return -1;
}

// The item a tile is compared with: the list's first, its last, or the one at Index.
template <typename TList>
typename TList::value_type ReferenceItem(const TList& items, TItemPosition pos, int Index) {
    // An empty list or an index out of range gives null, which IsChannelEqual and IsVideoEqual
    // treat as "not equal". The grid may therefore ask about positions beyond either end.
    switch (pos) {
    case TItemPosition::First: return items.empty() ? nullptr : items.front();
    case TItemPosition::Last: return items.empty() ? nullptr : items.back();
    case TItemPosition::Position:
        if (Index >= 0 && Index < int(items.size())) return items[Index];
        break;
    }
    return nullptr;
}

// A reply of the YouTube Data API. The user's token and the JSON Accept go
// with this request only; the token to the API's host alone.
QByteArray YoutubeGet(const QString& pathAndQuery, const QString& token) {
    THttpRequest request;
    request.Headers = {{"Accept", "application/json"}};
    request.Credentials = {{"Authorization", "Bearer " + token.toUtf8()}};
    return IdHTTP().Get(ServiceSetting("youtube_api") + pathAndQuery, request).Body;
}

QJsonObject ReplyObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) throw EKorlumaxError("the reply is not a JSON object");
    return document.object();
}

// A member of a reply by its path ("snippet.resourceId.channelId"); raises
// when a step is missing.
QJsonValue Member(const QJsonValue& from, const QString& path) {
    // For "resourceId.channelId" it steps into resourceId and then takes channelId. A member that
    // is present but null passes, since only its presence is tested; the error names the whole
    // path, not the step that failed.
    QJsonValue value = from;
    for (const QString& name : path.split('.')) {
        if (!value.isObject() || !value.toObject().contains(name)) {
            throw EKorlumaxError("the reply lacks " + path);
        }
        value = value.toObject().value(name);
    }
    return value;
}
QString MemberText(const QJsonValue& from, const QString& path) { return JsonText(Member(from, path)); }
QJsonArray MemberArray(const QJsonValue& from, const QString& path) {
    const QJsonValue value = Member(from, path);
    if (!value.isArray()) throw EKorlumaxError("the reply's " + path + " is not a list");
    return value.toArray();
}

void HideControl(QWidget* control) {
    if (control) control->hide();
}
}  // namespace

void TYoutubeHandler::MakeHeader() {
    // Without a host the three header members stay null, which ShowHeader and ClearHeader allow
    // for.
    if (!ScreenHostInst) return;
    ChannelImage = ScreenHostInst->CreateImage(HeaderImageSize, HeaderImageSize, HeaderImageLeft, HeaderImageTop, false,
                                         "ytChannelBanner", ScreenHostInst);
    const auto makeLabel = [](const char* name, int left, int top, int points, bool bold) {
        auto* label = new QLabel(ScreenHostInst);
        label->setObjectName(name);
        label->setFont(DesignFont("Tahoma", PointsToPixels(points), bold));
        label->move(left, top);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetFontColor(label, FontColor);
        return label;
    };
    // The name and the description in the room right of the picture, above the videos.
    ChannelName = makeLabel("ChannelName", HeaderTextLeft, NameTop, 32, true);
    ChannelName->resize(HeaderTextWidth, DescriptionTop - NameTop);
    ChannelDescription = makeLabel("ChannelDescription", HeaderTextLeft, DescriptionTop, 18, false);
    ChannelDescription->setWordWrap(true);
    ChannelDescription->resize(DescriptionWidth, DescriptionHeight);
}

// --- Saved channels -----------------------------------------------------------------

void TYoutubeHandler::LoadSavedChannels() {
    // Emptied first, so that a missing database or a failed query leaves no rows from an earlier
    // load. The ascending order by Id decides which row GetSavedChannel finds when a channel was
    // saved twice: the one with the lowest Id.
    DBChannels.clear();
    // Without a database nothing is saved.
    if (!myCon().Connected()) return;
    try {
        QSqlQuery q = OpenQuery("SELECT Id, ChannelId, PlaylistId FROM ytchannels ORDER BY Id");
        while (q.next()) {
            auto row = std::make_shared<TDBChannel>();
            row->Id = q.value("Id").toInt();
            row->ChannelId = q.value("ChannelId").toString();
            row->PlaylistId = q.value("PlaylistId").toString();
            DBChannels.push_back(row);
        }
    } catch (const std::exception& e) {
        // Rows read before the failure are dropped too: the list holds the whole table or nothing.
        DBChannels.clear();
        logging("Error loading saved YouTube channels: " + ExceptionMessage(e));
    }
}

TDBChannelPtr TYoutubeHandler::GetSavedChannel(const QString& channelId) const {
    for (const TDBChannelPtr& row : DBChannels) {
        if (row->ChannelId == channelId) return row;
    }
    return nullptr;
}

void TYoutubeHandler::CreateUploadsPlaylist(const TYoutubeChannelPtr& channel) {
    if (!channel) return;
    // The first two characters of the channel id are replaced by the prefix: "XXabc" becomes
    // "UULFabc". It is set before the insert, so a failed save still leaves the channel usable.
    channel->PlaylistId = UploadsPlaylistPrefix + channel->Id.mid(2);
    try {
        InsertYoutubeChannel(*channel);
    } catch (const std::exception& e) {
        // The playlist still serves this run.
        logging("Error saving YouTube channel: " + ExceptionMessage(e));
        return;
    }
    // Read again after the insert, so that GetSavedChannel finds the new row, with the Id the
    // database gave it, when later listings bring fresh channel objects.
    LoadSavedChannels();
}

// --- The YouTube Data API ----------------------------------------------------------

namespace {
// The replies of the YouTube Data API: the user's subscriptions and a
// playlist's items, appended in order as each item is read. A reply that is
// no JSON object or lacks a member they read raises EKorlumaxError, with the
// items before it kept.
void ReadSubscriptions(const QByteArray& body, TYoutubeChannelList& channels) {
    // MemberArray returns an array of its own, which the loop keeps alive; the parsed reply it
    // came from may end before the first pass.
    for (const QJsonValue& item : MemberArray(ReplyObject(body), "items")) {
        const QJsonValue snippet = Member(item, "snippet");
        auto channel = std::make_shared<TYoutubeChannel>();
        channel->Id = MemberText(snippet, "resourceId.channelId");
        channel->Title = MemberText(snippet, "title");
        channel->Description = MemberText(snippet, "description");
        channel->ThumbnailUrl = MemberText(snippet, "thumbnails.medium.url");
        // Appended after its last member was read, so a raise leaves no half-filled channel in the
        // list. If the fourth item lacks a title, the first three remain.
        channels.push_back(channel);
    }
}

void ReadPlaylistItems(const QByteArray& body, TYoutubeVideoList& videos) {
    for (const QJsonValue& item : MemberArray(ReplyObject(body), "items")) {
        const QJsonValue snippet = Member(item, "snippet");
        auto video = std::make_shared<TYoutubeVideo>();
        video->Id = MemberText(snippet, "resourceId.videoId");
        video->Title = MemberText(snippet, "title");
        video->PublishDate = MemberText(snippet, "publishedAt");
        video->ThumbnailUrl = MemberText(snippet, "thumbnails.standard.url");
        videos.push_back(video);
    }
}
}  // namespace

// A token refresh that fails ends the listing like any other failure: raised
// into the grid's load it would leave no screen taking the keys.
TYoutubeChannelList TYoutubeHandler::GetSubscribedChannels() {
    TYoutubeChannelList channels;
    try {
        RefreshAccessToken();
        const QString token = GetOption("ytaccess");
        // Empty when RefreshAccessToken has just started a first sign-in. The grid then gets an
        // empty list without a log line, and a load after the tokens have been saved brings the
        // channels.
        if (token.isEmpty()) return channels;
        // The list is declared outside the try block and filled by reference, so channels read
        // before a failure are still returned.
        ReadSubscriptions(YoutubeGet(SubscriptionsPath, token), channels);
    } catch (const std::exception& e) {
        logging("Error getting subscribed channels: " + ExceptionMessage(e));
    }
    return channels;
}

TYoutubeVideoList TYoutubeHandler::GetChannelVideos(const TYoutubeChannelPtr& channel) {
    TYoutubeVideoList videos;
    try {
        RefreshAccessToken();
        const QString token = GetOption("ytaccess");
        // Tested after the refresh, which may have changed the option. A channel without a
        // playlist has nothing to ask for, and an empty result is no error to log.
        if (token.isEmpty() || !channel || channel->PlaylistId.isEmpty()) return videos;
        const QString path = "/youtube/v3/playlistItems?part=snippet&playlistId=" +
                             QString::fromLatin1(QUrl::toPercentEncoding(channel->PlaylistId)) +
                             "&maxResults=" + QString::number(PlaylistPageSize);
        ReadPlaylistItems(YoutubeGet(path, token), videos);
    } catch (const std::exception& e) {
        logging("Error getting channel videos: " + ExceptionMessage(e));
    }
    return videos;
}

// --- Tiles --------------------------------------------------------------------------

QPixmap TYoutubeHandler::Placeholder(const QSize& size) const {
    const QImage picture = ResourceImage("DEFAULT_SERIE");
    // An empty target size would scale the picture away to nothing, so it is then returned
    // unscaled.
    if (picture.isNull() || size.isEmpty()) return QPixmap::fromImage(picture);
    return QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

bool TYoutubeHandler::LoadThumbnail(TPicture& picture, const QString& url, const QString& id, TImageKind kind,
                                    const QString& title) {
    const QString path = CachedImagePath(kind, id);
    // A picture not yet cached is downloaded to a temporary file, moved into the cache and then
    // loaded from there, so a cached file is the result of a finished move.
    if (!IsCachedPicture(path)) {
        DownloadImage(url, id, kind);
        // Pending messages run here, so keys and repaints may change the selection or the lists.
        // Callers therefore hold shared pointers to the tile and its item across this call.
        LetMessagesRun();
        try {
            MoveCachedImage(id, kind);
        } catch (const std::exception& e) {
            LogPictureFailure(e, "Error renaming yt image for " + title);
            QFile::remove(CachedImageTempPath(kind, id));
            return false;
        }
        QFile::remove(CachedImageTempPath(kind, id));
    }
    // The answer depends on the file itself and not on the steps before it. A missing or
    // unreadable file gives false, and the caller shows the placeholder.
    return QFileInfo(path).isFile() && picture.LoadFromFile(path);
}

void TYoutubeHandler::SetChannelSettings() {
    if (!ScreenHostInst) return;
    for (int i = 0; i < int(VisChannels->size()) && i < TileCount; ++i) {
        const TNavigationItemPtr item = (*VisChannels)[i];
        TVisYoutubeChannel* tile = AsVisChannel(item);
        // Runs after the grid's load, because the caption is placed by the banner's final
        // geometry. Empty slots and tiles without a picture are passed over.
        if (!tile || !tile->Channel || !tile->Banner || !tile->Banner->HasPicture()) continue;
        TYoutubeChannel& channel = *tile->Channel;
        tile->Banner->setScaledContents(false);
        tile->Banner->setAlignment(Qt::AlignCenter);
        // The tile's caption of the last load goes; a new one takes its place.
        delete tile->Name.data();
        delete tile->LblBack.data();
        auto* back = new TJvShape(ScreenHostInst);
        auto* name = new QLabel(ScreenHostInst);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setText(channel.Title);
        if (channel.PlaylistId.isEmpty()) {
            // Filled from the saved rows now, so that opening the channel needs no further lookup.
            if (const TDBChannelPtr saved = GetSavedChannel(channel.Id)) channel.PlaylistId = saved->PlaylistId;
        }
        const QRect picture = tile->Banner->geometry();
        Tfr_homeModern::SetDateLabelSettings(name, back, picture.left(), picture.top() + picture.height() - ChannelCaptionRise);
        back->SetShape(stRectangle);
        name->setAlignment(Qt::AlignCenter);
        // The label gets its size before SetFittedText, since that is the room the title has to
        // fit. With a picture from 40 to 340 the label runs from 43 to 343, and the margin of 6
        // ends the text at 337.
        name->resize(picture.width(), name->sizeHint().height());
        // The label reaches 3 pixels past the picture, under the tile's
        // border: its text keeps to the picture.
        name->setContentsMargins(0, 0, 2 * CaptionInset, 0);
        SetFittedText(name, channel.Title, TTextFit::ShrinkThenShorten);
        back->resize(name->width() + 6, back->height());
        tile->Name = name;
        tile->LblBack = back;
        back->show();
        name->show();
        // The order of the raises sets the stacking: shape, then text above it, then the tile's
        // border above both.
        back->raise();
        name->raise();
        if (tile->Border) tile->Border->raise();
    }
}

void TYoutubeHandler::LoadChannelImages(int index) {
    for (int i = 0; i < int(VisChannels->size()) && i < TileCount; ++i) {
        const TNavigationItemPtr item = (*VisChannels)[i];
        TVisYoutubeChannel* tile = AsVisChannel(item);
        if (!tile) continue;
        // Slot i shows channel index + i. With 25 channels and index 20, slots 0 to 4 are filled
        // and the later ones cleared. The size is read on each pass because loading a picture runs
        // messages, which may replace the list.
        if (index + i >= 0 && index + i < int(YoutubeChannels.size())) {
            LoadTheChannelImage(item, index + i);
            continue;
        }
        if (tile->Banner) tile->Banner->Clear();
        if (tile->Name) {
            tile->Name->clear();
            tile->Name->hide();
        }
        HideControl(tile->LblBack);
        // Without a channel the slot counts as empty for SetChannelSettings, the selection and the
        // comparisons.
        tile->Channel = nullptr;
    }
}

void TYoutubeHandler::LoadTheChannelImage(const TNavigationItemPtr& navItem, int ChannelIndex) {
    const TNavigationItemPtr item = navItem;  // held while messages run
    TVisYoutubeChannel* tile = AsVisChannel(item);
    if (!tile || ChannelIndex < 0 || ChannelIndex >= int(YoutubeChannels.size())) return;
    // A copy of the shared pointer, so the channel stays alive if YoutubeChannels is replaced
    // while the thumbnail loads.
    const TYoutubeChannelPtr channel = YoutubeChannels[ChannelIndex];
    tile->Channel = channel;
    // The picture is kept in the channel object, so moving the window back over it needs neither
    // the cache nor the network.
    bool shown = !channel->ThumbImage->IsEmpty();
    if (!shown) {
        shown = LoadThumbnail(*channel->ThumbImage, channel->ThumbnailUrl, channel->Id, TImageKind::YoutubeChannel,
                              channel->Title);
    }
    // The caption follows the channel the tile shows now, also after the
    // window moved over the list.
    if (tile->Name) {
        tile->Name->setText(channel->Title);
        tile->Name->show();
        if (tile->LblBack) tile->LblBack->show();
    }
    if (!tile->Banner) return;
    // A channel without picture shows the placeholder, so that its tile is
    // reached and opened like the others.
    tile->Banner->SetPicture(shown ? channel->ThumbImage->ToPixmap() : Placeholder(tile->Banner->size()));
}

void TYoutubeHandler::ClearVideoTile(TVisYoutubeVideo& tile) {
    if (tile.Banner) tile.Banner->Clear();
    if (tile.Name) {
        tile.Name->clear();
        tile.Name->hide();
    }
    HideControl(tile.LblBack);
    tile.Video = nullptr;
}

void TYoutubeHandler::LoadVideoImages(int index) {
    // Held for the whole loop: messages run while pictures load and may change the selection, but
    // the tiles must all come from one channel. Its Videos list only grows, so the count taken
    // here stays within bounds.
    const TYoutubeChannelPtr channel = channelSelected;
    const int count = channel ? int(channel->Videos.size()) : 0;
    for (int i = 0; i < int(VisVideos->size()) && i < TileCount; ++i) {
        const TNavigationItemPtr item = (*VisVideos)[i];
        TVisYoutubeVideo* tile = AsVisVideo(item);
        if (!tile) continue;
        if (index + i >= 0 && index + i < count) {
            tile->Video = channel->Videos[index + i];
            LoadTheVideoImage(item);
        } else {
            ClearVideoTile(*tile);
        }
    }
}

void TYoutubeHandler::LoadTheVideoImage(const TNavigationItemPtr& visvideo) {
    const TNavigationItemPtr item = visvideo;  // held while messages run
    TVisYoutubeVideo* tile = AsVisVideo(item);
    if (!tile || !tile->Video) return;
    // Kept apart from the tile, whose Video may be changed or cleared while the thumbnail loads.
    const TYoutubeVideoPtr video = tile->Video;
    bool shown = !video->ThumbImage->IsEmpty();
    if (!shown) {
        shown = LoadThumbnail(*video->ThumbImage, video->ThumbnailUrl, video->Id, TImageKind::YoutubeVideo,
                              video->Title);
    }
    if (!tile->Banner) return;
    tile->Banner->SetPicture(shown ? video->ThumbImage->ToPixmap(tile->Banner->size())
                                   : Placeholder(tile->Banner->size()));
    QLabel* name = tile->Name;
    auto* back = qobject_cast<TJvShape*>(tile->LblBack.data());
    if (!name || !back) return;
    const QRect picture = tile->Banner->geometry();
    const int bottom = picture.top() + picture.height();
    Tfr_homeModern::SetDateLabelSettings(name, back, picture.left() + 2, bottom - VideoCaptionRise);
    QFont font = DesignFont("Arial", PointsToPixels(12), true);
    font.setStyleStrategy(QFont::PreferAntialias);
    name->setFont(font);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignCenter);
    // The width leaves room on both sides: with a picture 300 wide the label gets 290 and the
    // shape 296. The shape starts 2 pixels inside the left edge and so ends 2 before the right
    // one.
    name->resize(picture.width() - 10, VideoCaptionHeight);
    SetFittedText(name, video->Title, TTextFit::ShrinkThenShorten);
    // Set last, from the label's final size, because the shape has to frame it by 3 pixels on each
    // side.
    back->setGeometry(name->x() - 3, name->y() - 3, name->width() + 6, name->height() + 6);
    back->show();
    name->show();
    back->raise();
    name->raise();
}

// --- Keys ---------------------------------------------------------------------------

void TYoutubeHandler::HideChannelTiles() {
    // Hides without clearing: the tiles keep their channels, so GetSelectedChannelVisIndex can
    // still find the selected one afterwards.
    for (const TNavigationItemPtr& tile : *VisChannels) {
        HideControl(tile->Banner);
        HideControl(tile->Border);
        HideControl(tile->Name);
        HideControl(tile->LblBack);
    }
}

void TYoutubeHandler::ShowHeader(const TYoutubeChannel& channel) {
    if (ChannelImage) ChannelImage->SetPicture(channel.ThumbImage->ToPixmap());
    if (ChannelName) SetFittedText(ChannelName, channel.Title, TTextFit::ShrinkThenShorten);
    if (ChannelDescription) SetFittedText(ChannelDescription, channel.Description, TTextFit::ShrinkThenShorten);
}

void TYoutubeHandler::ClearHeader() {
    if (ChannelImage) ChannelImage->Clear();
    if (ChannelName) ChannelName->clear();
    if (ChannelDescription) ChannelDescription->clear();
}

void TYoutubeHandler::PressedEnter() {
    TNavigationHandler* grid = NavigationHandlerInst;
    // Held in a local, since keys run during the fetch and may change channelSelected; the check
    // after the fetch compares the two. The caller sets Visible first, because that check also
    // gives up when it is false.
    const TYoutubeChannelPtr channel = channelSelected;
    if (!channel) {
        // No channel to open (an empty list): the grid keeps the keys.
        Visible = false;
        if (grid) grid->Visible = true;
        return;
    }
    HideChannelTiles();
    if (channel->PlaylistId.isEmpty()) {
        if (const TDBChannelPtr saved = GetSavedChannel(channel->Id)) {
            channel->PlaylistId = saved->PlaylistId;
        } else {
            CreateUploadsPlaylist(channel);
        }
    }
    ShowHeader(*channel);
    // Reached with no playlist only if the saved row itself has none, since CreateUploadsPlaylist
    // sets one even when saving fails. The header then stays without videos.
    if (channel->PlaylistId.isEmpty()) return;
    TYoutubeVideoList videos;
    {
        // The flag is up just for the fetch. ChannelKeyDown reads it to drop keys other than 'B';
        // it must be down again before the grid takes keys for the videos.
        const TBusyScope opening(openingChannel_);
        videos = GetChannelVideos(channel);
    }
    for (const TYoutubeVideoPtr& video : videos) {
        // A channel opened again keeps its videos and gains the unknown ones at the end: A, B, C
        // with a reply of D, A, B becomes A, B, C, D. Existing positions do not move, so
        // VideoSelected still points at the same video.
        if (LastIndexOfId(channel->Videos, video->Id) < 0) channel->Videos.push_back(video);
    }
    // Keys ran while the videos came: the user may have gone back to the
    // channels, or opened another one from there.
    if (!Visible || channelSelected != channel) return;
    if (!grid) return;
    // The mode comes before Load, so that the grid asks the video callbacks and not those of the
    // channels.
    grid->NavigationMode = TNavigationMode::YtVideos;
    grid->Load(VisVideos);
}

void TYoutubeHandler::ChannelKeyDown(TKey key, TShiftState shift) {
    TNavigationHandler* grid = NavigationHandlerInst;
    // Pictures are still loading: the key is dropped, as the grid drops it.
    if (grid && grid->NavLocked) return;
    // The videos are on their way: only 'B' goes back meanwhile.
    if (openingChannel_ && key != 'B') return;
    // 'B' is handled here and not passed on to the grid, as it leaves the videos for the channel
    // list.
    if (key == 'B') {
        BackToChannels();
    } else if (grid) {
        grid->KeyDown(key, shift);
    }
}

void TYoutubeHandler::BackToChannels() {
    ClearHeader();
    // The shown tiles are removed before ShowChannelGrid changes the mode and loads the channel
    // tiles. Clearing Visible also tells a PressedEnter still waiting for its videos to stop.
    if (NavigationHandlerInst) NavigationHandlerInst->RemoveVisItems();
    Visible = false;
    ShowChannelGrid();
}

void TYoutubeHandler::ShowChannelGrid() {
    TNavigationHandler* grid = NavigationHandlerInst;
    if (!grid) return;
    // Mode, then Load, then Visible: the grid takes keys again when its channels are there. An
    // exception out of Load would skip the last step and leave the grid without keys.
    grid->NavigationMode = TNavigationMode::Channels;
    grid->Load(VisChannels);
    grid->Visible = true;
}

QString TYoutubeHandler::VideoWatchUrl(const QString& videoId) {
    // Encoding keeps characters such as "&" in an id from starting another parameter of the
    // address.
    return QString(WatchPageHost) + "/watch?v=" + QString::fromLatin1(QUrl::toPercentEncoding(videoId));
}

void TYoutubeHandler::PlayYoutubeVideo() {
    const TYoutubeVideoPtr video = GetSelectedVideo();
    if (!video) return;
    const TLaunchResult result = OpenWithDesktop(VideoWatchUrl(video->Id));
    if (!result.Started) logging("Cannot open the browser for the YouTube video: " + result.Error);
}

// --- Grid callbacks: channels -----------------------------------------------------

void TYoutubeHandler::SelectChannelItem(const TNavigationItemPtr& navItem) { channelSelected = ChannelOf(navItem); }

int TYoutubeHandler::GetVisChannelIndex(const TNavigationItemPtr& visItem) const {
    const TYoutubeChannelPtr channel = ChannelOf(visItem);
    // Two different misses: a tile without a channel gives 0, the start of the list, while a
    // channel the list does not hold gives -1.
    return channel ? LastIndexOfId(YoutubeChannels, channel->Id) : 0;
}

// The highest index, not the number of channels: 24 for 25 channels and -1 for an empty list.
// GetVideoCount follows the same rule.
int TYoutubeHandler::GetChannelCount() const { return int(YoutubeChannels.size()) - 1; }

int TYoutubeHandler::GetSelectedChannelVisIndex() const {
    // Falls back to slot 0 when nothing is selected or no tile shows the selected channel, so the
    // result is a slot number in each case.
    if (!channelSelected) return 0;
    int slot = 0;
    for (int i = 0; i < int(VisChannels->size()) && i < TileCount; ++i) {
        const TYoutubeChannelPtr channel = ChannelOf((*VisChannels)[i]);
        if (channel && channel->Id == channelSelected->Id) slot = i;
    }
    return slot;
}

bool TYoutubeHandler::IsChannelEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const {
    const TYoutubeChannelPtr reference = ReferenceItem(YoutubeChannels, pos, Index);
    const TYoutubeChannelPtr channel = ChannelOf(navitem);
    // Equal by id, because each load builds new channel objects and the selection may still point
    // to one of the former list.
    return reference && channel && reference->Id == channel->Id;
}

TNavigationClient TYoutubeHandler::ChannelClient() {
    // The callbacks capture this handler without owning it; the destructor takes them back from
    // the grid.
    TNavigationClient client;
    client.Select = [this](const TNavigationItemPtr& tile) { SelectChannelItem(tile); };
    client.LoadBanners = [this](int start) { LoadChannelImages(start); };
    client.ListIndex = [this](const TNavigationItemPtr& tile) { return GetVisChannelIndex(tile); };
    client.ItemCount = [this] { return GetChannelCount(); };
    client.SelectedSlot = [this] { return GetSelectedChannelVisIndex(); };
    client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
        return IsChannelEqual(tile, pos, index);
    };
    client.SelectedObject = [this]() -> std::shared_ptr<void> { return channelSelected; };
    client.SearchQuery = [this] { return SearchQuery; };
    client.OpenItem = [this](bool) {
        // Set before PressedEnter, which clears it again when no channel is selected and otherwise
        // expects it to be still set after the fetch.
        Visible = true;
        PressedEnter();
    };
    client.BeforeLoad = [this] {
        // The subscriptions are fetched anew for each load, before the grid asks for counts, slots
        // or banners, so those answers refer to the new list.
        YoutubeChannels = GetSubscribedChannels();
        // A selection whose channel the new list lacks would open a channel
        // that no tile shows: the grid starts from the first channel then.
        if (channelSelected && LastIndexOfId(YoutubeChannels, channelSelected->Id) < 0) channelSelected = nullptr;
    };
    client.AfterLoad = [this] { SetChannelSettings(); };
    return client;
}

// --- Grid callbacks: videos -------------------------------------------------------

void TYoutubeHandler::SelectVideoItem(int navIndex) {
    // The position is stored in the channel, so each channel object remembers its own. It may be
    // -1 when the tile's video is not in the list; GetSelectedVideo then returns null.
    if (channelSelected) channelSelected->VideoSelected = navIndex;
}

int TYoutubeHandler::GetVisVideoIndex(const TNavigationItemPtr& visItem) const {
    const TYoutubeVideoPtr video = VideoOf(visItem);
    if (!video) return 0;
    // Without a selected channel there is no list to look in, hence -1; a tile without a video
    // gives 0 as in GetVisChannelIndex.
    return channelSelected ? LastIndexOfId(channelSelected->Videos, video->Id) : -1;
}

int TYoutubeHandler::GetVideoCount() const { return channelSelected ? int(channelSelected->Videos.size()) - 1 : -1; }

int TYoutubeHandler::GetSelectedVideoVisIndex() const {
    const TYoutubeVideoPtr selected = GetSelectedVideo();
    if (!selected) return 0;
    int slot = 0;
    for (int i = 0; i < int(VisVideos->size()) && i < TileCount; ++i) {
        const TYoutubeVideoPtr video = VideoOf((*VisVideos)[i]);
        if (video && video->Id == selected->Id) slot = i;
    }
    return slot;
}

bool TYoutubeHandler::IsVideoEqual(const TNavigationItemPtr& navitem, TItemPosition pos, int Index) const {
    if (!channelSelected) return false;
    // Positions refer to the selected channel's own list, so first and last mean the ends of that
    // list and not of the tiles on screen.
    const TYoutubeVideoPtr reference = ReferenceItem(channelSelected->Videos, pos, Index);
    const TYoutubeVideoPtr video = VideoOf(navitem);
    return reference && video && reference->Id == video->Id;
}

TYoutubeVideoPtr TYoutubeHandler::GetSelectedVideo() const {
    if (!channelSelected) return nullptr;
    const int index = channelSelected->VideoSelected;
    // Covers -1 from a failed lookup and any index in a channel whose list is still empty, so
    // callers need to test for null alone.
    if (index < 0 || index >= int(channelSelected->Videos.size())) return nullptr;
    return channelSelected->Videos[index];
}

TNavigationClient TYoutubeHandler::VideoClient() {
    // Has no steps before or after the load: PressedEnter fetches the videos before it loads the
    // grid, and LoadTheVideoImage sets each caption together with its picture.
    TNavigationClient client;
    // The grid hands the highlighted tile; videos are selected by its list index.
    client.Select = [this](const TNavigationItemPtr& tile) { SelectVideoItem(GetVisVideoIndex(tile)); };
    client.LoadBanners = [this](int start) { LoadVideoImages(start); };
    client.ListIndex = [this](const TNavigationItemPtr& tile) { return GetVisVideoIndex(tile); };
    client.ItemCount = [this] { return GetVideoCount(); };
    client.SelectedSlot = [this] { return GetSelectedVideoVisIndex(); };
    client.IsEqual = [this](const TNavigationItemPtr& tile, TItemPosition pos, int index) {
        return IsVideoEqual(tile, pos, index);
    };
    client.SelectedObject = [this]() -> std::shared_ptr<void> { return GetSelectedVideo(); };
    client.SearchQuery = [this] { return SearchQuery; };
    // Opens the video in the browser and leaves Visible and the mode alone, so the grid stays on
    // the same videos.
    client.OpenItem = [this](bool) { PlayYoutubeVideo(); };
    return client;
}
