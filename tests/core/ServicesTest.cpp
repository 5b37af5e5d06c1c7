// Web service hosts and credentials from services.ini in the program folder.
#include "core/Services.h"
#include "tests/Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {
struct TServiceCase {
    const char* Name;
    std::optional<QByteArray> File;  // services.ini as written; none: no file
    const char* Key;
    const char* Expected;
};

class ServiceSettings : public ::testing::TestWithParam<TServiceCase> {};

TEST_P(ServiceSettings, ValueOrDefault) {
    const TServiceCase& c = GetParam();
    TempAppFolder home;
    if (c.File) home.WriteFile("services.ini", *c.File);
    EXPECT_EQ(ServiceSetting(c.Key), QString::fromUtf8(c.Expected));
}

const TServiceCase ServiceCases[] = {
    // Without the file every service reaches its public host and no
    // credential is built in.
    {"NoFileTmdbApi", std::nullopt, "tmdb_api", "https://api.themoviedb.org"},
    {"NoFileTmdbImages", std::nullopt, "tmdb_images", "https://image.tmdb.org"},
    {"NoFileGoogleAuth", std::nullopt, "google_auth", "https://accounts.google.com"},
    {"NoFileGoogleToken", std::nullopt, "google_token", "https://oauth2.googleapis.com"},
    {"NoFileYoutubeApi", std::nullopt, "youtube_api", "https://www.googleapis.com"},
    {"NoFileTwitchApi", std::nullopt, "twitch_api", "https://api.twitch.tv"},
    {"NoFilePlayerStatus", std::nullopt, "player_status", "http://127.0.0.1:13579"},
    {"NoFileRedirectPort", std::nullopt, "redirect_port", "8080"},
    {"NoFileNoUpdateHost", std::nullopt, "update_host", ""},
    {"NoFileNoRelay", std::nullopt, "twitch_relay", ""},
    {"NoFileNoTmdbKey", std::nullopt, "tmdb_key", ""},
    {"NoFileNoGoogleSecret", std::nullopt, "google_client_secret", ""},
    {"NoFileNoTwitchClient", std::nullopt, "twitch_client_id", ""},
    // The file's values.
    {"HostFromFile", "[services]\ntmdb_api=http://127.0.0.1:5000\n", "tmdb_api", "http://127.0.0.1:5000"},
    {"HostLosesTrailingSlashes", "[services]\ntmdb_images=http://127.0.0.1:5000//\n", "tmdb_images",
     "http://127.0.0.1:5000"},
    {"BlanksAroundValueDropped", "[services]\nupdate_host =  http://127.0.0.1:6000  \n", "update_host",
     "http://127.0.0.1:6000"},
    {"CredentialKeepsTrailingSlash", "[services]\ngoogle_client_secret=ab/cd/\n", "google_client_secret", "ab/cd/"},
    {"CredentialKeepsSemicolon", "[services]\ntmdb_key=abc;def\n", "tmdb_key", "abc;def"},
    {"PortFromFile", "[services]\nredirect_port=18080\n", "redirect_port", "18080"},
    // What the file leaves out keeps the default.
    {"EmptyValueTakesDefault", "[services]\ntwitch_api=\n", "twitch_api", "https://api.twitch.tv"},
    {"MissingKeyTakesDefault", "[services]\ntmdb_key=k\n", "youtube_api", "https://www.googleapis.com"},
    {"OtherSectionIgnored", "[settings]\ntmdb_api=http://127.0.0.1:1\n", "tmdb_api", "https://api.themoviedb.org"},
    {"UnknownKeyEmpty", "[services]\n", "no_such_service", ""},
};

INSTANTIATE_TEST_SUITE_P(Services, ServiceSettings, ::testing::ValuesIn(ServiceCases),
                         CaseName());

// Every web request asks for its host: the file is read once per run, not
// again for each request; a file changed while the program runs counts from
// the next run on.
TEST(Services, FileIsReadOncePerRun) {
    TempAppFolder home;
    home.WriteServices({{"tmdb_api", "http://127.0.0.1:1001"}});
    ASSERT_EQ(ServiceSetting("tmdb_api"), "http://127.0.0.1:1001");
    QFile file(home.File("services.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[services]\ntmdb_api=http://127.0.0.1:20002\n");
    file.close();
    EXPECT_EQ(ServiceSetting("tmdb_api"), "http://127.0.0.1:1001");
    QFile::remove(home.File("services.ini"));
    EXPECT_EQ(ServiceSetting("tmdb_api"), "http://127.0.0.1:1001");
    ReloadServiceSettings();
    EXPECT_EQ(ServiceSetting("tmdb_api"), "https://api.themoviedb.org");
}
}  // namespace
