#pragma once
// YouTube: the subscribed channels and their uploads in the banner grid, and
// the Google sign-in that gives the YouTube Data API its access token. One
// instance lives for the run (YoutubeHandlerInst).
//
// Sign-in: with no token yet, RefreshAccessToken switches on the main
// window's redirect server (127.0.0.1, port "redirect_port" of services.ini)
// and opens Google's sign-in page in the browser. Google sends the browser
// back to the server with an authorization code; the server's thread only
// answers the browser and hands the code to the user-interface thread, where
// the code is traded for tokens and the tokens are stored ("ytaccess" and
// "ytrefresh" protected in settings.ini, plain in the options store;
// "ytexpires" as a date-time number).
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class TYoutubeHandler {
public:
    TYoutubeHandler();
    ~TYoutubeHandler();
    TYoutubeHandler(const TYoutubeHandler&) = delete;
    TYoutubeHandler& operator=(const TYoutubeHandler&) = delete;

    // Puts the handler in its places: the main window's redirect server hands
    // its requests to ServerCommandGet.
    void Init();

    // Makes sure a usable access token exists or is being obtained; called
    // before every YouTube request. Without tokens it starts the browser
    // sign-in and returns at once (the caller goes on without a token). From
    // five minutes before the expiry on it refreshes the access token; a
    // refresh that fails raises (the stored tokens stay as they were).
    void RefreshAccessToken();
    // Opens Google's sign-in page in the user's browser.
    void OpenBrowserForAuthentication();
    // Switch the main window's redirect server on and off. Starting logs and
    // gives false when the server cannot listen.
    bool StartHttpServer();
    void StopHttpServer();

    // The redirect server's GET handler, on the server's connection thread.
    // Only the redirect path with a code and the state of the sign-in under
    // way is taken; the code goes to the user-interface thread.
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
    // Starts the server and the browser, when the installation has a Google client.
    void SignIn();
    // The code from the server, on the user-interface thread.
    void ReceiveAuthorizationCode(const QString& code);
    // The state value sent with the sign-in under way, made when none is.
    QString PendingState();

    // The state is read on the server's thread and set on the user-interface thread.
    QMutex stateMutex_;
    QString expectedState_;
    // Lives on the user-interface thread: queued calls to it run there.
    std::unique_ptr<QObject> codeReceiver_;
};

extern TYoutubeHandler* YoutubeHandlerInst;
