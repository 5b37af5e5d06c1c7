// Our INI files read through SimpleIni: a "[" line without its "]", and the
// key form that lets any name be stored and read back.
#include "core/IniFile.h"
#include "tests/Fixtures.h"

#include <gtest/gtest.h>

namespace {

QStringList SectionNames(const CSimpleIniA& ini) {
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    QStringList names;
    for (const auto& section : sections) names << QString::fromUtf8(section.pItem);
    return names;
}

struct HeaderCase {
    const char* Name;
    QByteArray Text;
    const char* Section;
    const char* Key;
    const char* Expected;
};

class BrokenHeaders : public ::testing::TestWithParam<HeaderCase> {};

// The line is passed over; the lines below it stay in the section above it
// and no section's name runs on into them.
TEST_P(BrokenHeaders, SwallowNoLines) {
    CSimpleIniA ini;
    ASSERT_TRUE(LoadIniData(ini, GetParam().Text));
    for (const QString& name : SectionNames(ini)) {
        EXPECT_FALSE(name.contains('\n') || name.contains('\r')) << name.toStdString();
    }
    EXPECT_STREQ(ini.GetValue(GetParam().Section, GetParam().Key, "<missing>"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHeaders,
    ::testing::Values(HeaderCase{"AfterASection", "[settings]\na=1\n[broken\nb=2\n", "settings", "b", "2"},
                      HeaderCase{"FirstLineCrLf", "[broken\r\nb=2\r\n[settings]\r\nc=3\r\n", "settings", "c", "3"},
                      HeaderCase{"AfterAByteOrderMark", "\xEF\xBB\xBF[broken\nb=2\n[s]\nc=3\n", "s", "c", "3"},
                      HeaderCase{"Indented", "[s]\n  [broken  \nb=2\n", "s", "b", "2"},
                      HeaderCase{"LoneCr", "[s]\r[broken\rb=2\r", "s", "b", "2"},
                      HeaderCase{"BracketInAValueIsNoHeader", "[s]\nx=[not a header\n", "s", "x", "[not a header"}),
    CaseName());

struct KeyCase {
    const char* Name;
    QString FileName;
    const char* Key;
};

class StoredKeys : public ::testing::TestWithParam<KeyCase> {};

// The key has the expected form, and a file written with it reads back the
// value under the same name, as the only key of its section.
TEST_P(StoredKeys, ReadBackAsTheSameName) {
    const std::string key = IniKeyFor(GetParam().FileName);
    EXPECT_EQ(key, GetParam().Key);
    CSimpleIniA written;
    LoadIniData(written, {});
    written.SetValue("notfound", key.c_str(), "1");
    std::string text;
    ASSERT_EQ(written.Save(text), SI_OK);
    CSimpleIniA read;
    ASSERT_TRUE(LoadIniData(read, QByteArray::fromStdString(text)));
    CSimpleIniA::TNamesDepend keys;
    read.GetAllKeys("notfound", keys);
    ASSERT_EQ(keys.size(), 1u) << text;
    EXPECT_EQ(std::string(keys.front().pItem), key);
    EXPECT_STREQ(read.GetValue("notfound", IniKeyFor(GetParam().FileName).c_str(), ""), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredKeys,
    ::testing::Values(KeyCase{"PlainNameStaysAsItIs", "Show.S01E01.mkv", "Show.S01E01.mkv"},
                      KeyCase{"PercentInAPlainName", "100% Pure.mkv", "100% Pure.mkv"},
                      KeyCase{"InnerBlanksArePlain", "Old Show S01E01.mkv", "Old Show S01E01.mkv"},
                      KeyCase{"Equals", "a=b.mkv", "/a%3Db.mkv"},
                      KeyCase{"Semicolon", ";x.mkv", "/;x.mkv"},
                      KeyCase{"Hash", "#1.mkv", "/#1.mkv"},
                      KeyCase{"Bracket", "[x] 01.mkv", "/[x]%2001.mkv"},
                      KeyCase{"LeadingBlank", " lead.mkv", "/%20lead.mkv"},
                      KeyCase{"TrailingTab", "trail.mkv\t", "/trail.mkv%09"},
                      KeyCase{"LineBreak", "a\nb=1", "/a%0Ab%3D1"},
                      KeyCase{"SlashFirst", "/a%3Db.mkv", "/%2Fa%253Db.mkv"},
                      KeyCase{"NonAscii", "=Caf\u00e9.mkv", "/%3DCaf\xC3\xA9.mkv"}),
    CaseName());

}  // namespace
