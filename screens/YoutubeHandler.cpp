#include "screens/YoutubeHandler.h"

#include "library/JSONRequests.h"
#include "platform/Launcher.h"
#include "platform/Secrets.h"
#include "shell/Dates.h"
#include "shell/Errors.h"
#include "shell/HttpClient.h"
#include "shell/HttpServer.h"
#include "shell/Logging.h"
#include "shell/Main.h"
#include "shell/OptionsMenu.h"
#include "shell/Services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QRandomGenerator>
#include <QUrl>
#include <httplib.h>

TYoutubeHandler* YoutubeHandlerInst = nullptr;

const char* const TYoutubeHandler::Scope = "https://www.googleapis.com/auth/youtube.readonly";
const char* const TYoutubeHandler::SignInCompleteText = "Authentication complete. You may close this window.";
const char* const TYoutubeHandler::NoCodeText = "No code received.";

namespace {
const char* const AnswerType = "text/plain; charset=utf-8";
const char* const RejectedText = "Sign-in request not recognised.";
// The access token is refreshed from this long before it expires.
constexpr int RefreshMarginSecs = 5 * 60;

using TFormFields = QList<QPair<QString, QString>>;

QString GoogleClientId() { return ServiceSetting("google_client_id"); }
QString GoogleClientSecret() { return ServiceSetting("google_client_secret"); }
bool GoogleClientConfigured() { return !GoogleClientId().isEmpty() && !GoogleClientSecret().isEmpty(); }

// "redirect_port" of services.ini; 0 when it is not a number.
int RedirectPort() {
    bool ok = false;
    const int port = ServiceSetting("redirect_port").toInt(&ok);
    return ok ? port : 0;
}

// name=value pairs joined by "&", every value percent-encoded.
QByteArray EncodeFields(const TFormFields& fields) {
    QByteArray text;
    for (const auto& [name, value] : fields) {
        if (!text.isEmpty()) text += '&';
        text += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

struct TTokenReply {
    QString AccessToken;
    QString RefreshToken;  // empty when the reply has none
    QDateTime Expiry;
};

// Posts a form to Google's token endpoint and reads the tokens of its reply.
// Raises for a failed request and for a reply without "access_token" or
// "expires_in". The error texts hold no token, code or secret.
TTokenReply PostTokenForm(const TFormFields& fields) {
    if (!GoogleClientConfigured()) {
        throw EKorlumaxError("google_client_id and google_client_secret are not set in services.ini");
    }
    THttpRequest request;
    request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const THttpReply reply = IdHTTP().Post(ServiceSetting("google_token") + "/token", EncodeFields(fields), request);
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body);
    if (!document.isObject()) throw EKorlumaxError("the token reply is not a JSON object");
    const QJsonObject object = document.object();
    TTokenReply tokens;
    tokens.AccessToken = JsonText(object, "access_token");
    bool secondsRead = false;
    const double seconds = JsonText(object, "expires_in").toDouble(&secondsRead);
    if (!IsGivenText(tokens.AccessToken) || !secondsRead) {
        throw EKorlumaxError("the token reply lacks access_token or expires_in");
    }
    tokens.Expiry = Now().addMSecs(qRound64(seconds * 1000.0));
    const QString refreshToken = JsonText(object, "refresh_token");
    if (IsGivenText(refreshToken)) tokens.RefreshToken = refreshToken;
    return tokens;
}

// Stops the redirect server when it goes out of scope.
class TServerOff {
public:
    explicit TServerOff(TYoutubeHandler& handler) : handler_(handler) {}
    ~TServerOff() { handler_.StopHttpServer(); }
    TServerOff(const TServerOff&) = delete;
    TServerOff& operator=(const TServerOff&) = delete;

private:
    TYoutubeHandler& handler_;
};
}  // namespace

TYoutubeHandler::TYoutubeHandler() : codeReceiver_(std::make_unique<QObject>()) {}

TYoutubeHandler::~TYoutubeHandler() = default;

void TYoutubeHandler::Init() {
    if (frm_main) {
        frm_main->ServerCommandGet = [this](const httplib::Request& request, httplib::Response& response) {
            ServerCommandGet(request, response);
        };
    }
}

// --- Tokens ----------------------------------------------------------------------

void TYoutubeHandler::RefreshAccessToken() {
    const QString expires = GetOption("ytexpires");
    if (expires.isEmpty()) {
        SignIn();
        return;
    }
    const QDateTime expiry = SerialToDateTime(ParseSerial(expires));
    if (Now() < expiry.addSecs(-RefreshMarginSecs) && !GetOption("ytaccess").isEmpty()) return;
    // Without a refresh token (tokens that did not unprotect, or a sign-in
    // whose reply brought none) only a new sign-in gives a token.
    const QString refreshToken = GetOption("ytrefresh");
    if (refreshToken.isEmpty()) {
        SignIn();
        return;
    }
    TServerOff serverOff(*this);
    try {
        const TTokenReply tokens = PostTokenForm({{"client_id", GoogleClientId()},
                                                  {"client_secret", GoogleClientSecret()},
                                                  {"refresh_token", refreshToken},
                                                  {"grant_type", "refresh_token"}});
        SaveYoutubeTokens(tokens.AccessToken, refreshToken, tokens.Expiry);
    } catch (const std::exception& e) {
        throw EKorlumaxError("Error refreshing the YouTube access token: " + ExceptionMessage(e));
    }
}

void TYoutubeHandler::SignIn() {
    if (!GoogleClientConfigured()) {
        logging("YouTube sign-in cannot start: google_client_id and google_client_secret are not set in services.ini");
        return;
    }
    // Without the server the browser would bring the code to whatever else
    // listens on the port.
    if (!StartHttpServer()) return;
    OpenBrowserForAuthentication();
}

QString TYoutubeHandler::RedirectUri() { return QString("http://%1:%2/").arg(THttpServer::BindAddress).arg(RedirectPort()); }

QString TYoutubeHandler::PendingState() {
    QMutexLocker lock(&stateMutex_);
    if (expectedState_.isEmpty()) {
        QByteArray random(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        expectedState_ = QString::fromLatin1(
            random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    return expectedState_;
}

QString TYoutubeHandler::AuthorizationUrl() {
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

void TYoutubeHandler::OpenBrowserForAuthentication() {
    const TLaunchResult result = OpenWithDesktop(AuthorizationUrl());
    if (!result.Started) logging("Cannot open the browser for the YouTube sign-in: " + result.Error);
}

bool TYoutubeHandler::StartHttpServer() {
    if (!frm_main || !frm_main->IdHTTPServer) return false;
    THttpServer& server = *frm_main->IdHTTPServer;
    const int port = RedirectPort();
    if (server.Active() && server.Port() == port) return true;
    try {
        server.SetActive(false);
        server.DefaultPort = port;
        server.SetActive(true);
        return true;
    } catch (const std::exception& e) {
        logging("Cannot start the sign-in server: " + ExceptionMessage(e));
        return false;
    }
}

void TYoutubeHandler::StopHttpServer() {
    if (frm_main && frm_main->IdHTTPServer) frm_main->IdHTTPServer->SetActive(false);
}

void TYoutubeHandler::ServerCommandGet(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo) {
    if (ARequestInfo.path != "/") {
        AResponseInfo.status = 404;
        AResponseInfo.set_content("Not found.", AnswerType);
        return;
    }
    const QString code = QString::fromStdString(ARequestInfo.get_param_value("code"));
    if (code.isEmpty()) {
        AResponseInfo.set_content(NoCodeText, AnswerType);
        return;
    }
    const QString state = QString::fromStdString(ARequestInfo.get_param_value("state"));
    bool accepted = false;
    {
        // A state is good for one code: a redirect sent again is refused.
        QMutexLocker lock(&stateMutex_);
        accepted = !expectedState_.isEmpty() && state == expectedState_;
        if (accepted) expectedState_.clear();
    }
    if (!accepted) {
        logging("YouTube sign-in: a redirect without the state of this sign-in was refused");
        AResponseInfo.status = 400;
        AResponseInfo.set_content(RejectedText, AnswerType);
        return;
    }
    AResponseInfo.set_content(SignInCompleteText, AnswerType);
    // The exchange and the storing run on the user-interface thread; the call
    // is dropped when the handler has gone meanwhile.
    QMetaObject::invokeMethod(
        codeReceiver_.get(), [this, code] { ReceiveAuthorizationCode(code); }, Qt::QueuedConnection);
}

void TYoutubeHandler::ReceiveAuthorizationCode(const QString& code) {
    try {
        ExchangeAuthorizationCode(code);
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
    if (ExpireToken.isEmpty()) return false;
    return Now() < SerialToDateTime(ParseSerial(ExpireToken));
}

QString TYoutubeHandler::EncryptData(const QString& PlainText) {
    const QString stored = ProtectData(PlainText);
    if (stored.isEmpty()) throw EKorlumaxError("Cannot protect the value: the user's key is not available");
    return stored;
}

QString TYoutubeHandler::DecryptData(const QString& EncodedText) {
    return UnprotectData(EncodedText).value_or(QString());
}
