// SubstituiTexto / SubstituiNoSQL, the module's settings and the role statement.
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "session/server_helpers.h"
#include "session/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One replacement with its expected result. The name becomes part of the test's name, so it must
// be unique in the list and use letters, digits and underscores; the texts are UTF-16 so that
// accented letters count as single characters.
struct ReplaceCase {
    const char* name;
    const char16_t* source;
    const char16_t* find;
    const char16_t* replacement;
    const char16_t* expected;
};

class SubstituiTextoTest : public ::testing::TestWithParam<ReplaceCase> {};

// After a match the search goes on behind the inserted text. Replacing a by aa in xax therefore
// gives xaax and ends, where scanning the replacement again would not stop.
TEST_P(SubstituiTextoTest, ReplacesLeftToRightWithoutRescanning)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(SubstituiTexto(QString::fromUtf16(c.source), QString::fromUtf16(c.find),
                             QString::fromUtf16(c.replacement)),
              QString::fromUtf16(c.expected));
}

// For "aaa" with "aa" to "b", the first two letters are taken and the single a left over is no
// match, giving "ba". An empty search text returns the source unchanged, since it would otherwise
// match at every position.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstituiTextoTest,
    ::testing::Values(ReplaceCase{"non_overlapping", u"aaa", u"aa", u"b", u"ba"},
                      ReplaceCase{"empty_find_unchanged", u"abc", u"", u"x", u"abc"},
                      ReplaceCase{"inserted_text_not_rescanned", u"a-b", u"-", u"--", u"a--b"},
                      ReplaceCase{"replacement_contains_find", u"xax", u"a", u"aa", u"xaax"},
                      ReplaceCase{"case_sensitive", u"Abc abc", u"abc", u"X", u"Abc X"},
                      ReplaceCase{"every_occurrence", u"/*D*/,/*D*/", u"/*D*/", u"c1, c2", u"c1, c2,c1, c2"},
                      ReplaceCase{"at_both_ends", u"xmidx", u"x", u"", u"mid"},
                      ReplaceCase{"no_occurrence", u"select 1", u"zz", u"y", u"select 1"},
                      ReplaceCase{"empty_source", u"", u"a", u"b", u""},
                      ReplaceCase{"accented_text", u"ação ação", u"çã", u"ca", u"acao acao"},
                      ReplaceCase{"find_longer_than_source", u"ab", u"abc", u"x", u"ab"},
                      ReplaceCase{"replacement_equal_to_find", u"abab", u"ab", u"ab", u"abab"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// The statement lines the shipping composition rewrites before they reach a query.
TEST(SubstituiNoSQL, ReplacesOnEveryLineOfAList)
{
    QStringList lines{QStringLiteral("a x"), QStringLiteral("x"), QStringLiteral("none")};
    // The list is changed in place. The replacement contains the search text, so each x must turn
    // into yx once and not grow further.
    SubstituiNoSQL(lines, QStringLiteral("x"), QStringLiteral("yx"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a yx"), QStringLiteral("yx"), QStringLiteral("none")}));
}

TEST(SubstituiNoSQL, ReplacesOnEveryLineAndKeepsLinesApart)
{
    platform::db::Query q;
    q.setSql(QStringList{QStringLiteral("SELECT /*DETALHES*/"), QStringLiteral("FROM T WHERE A = :a"),
                         QStringLiteral("AND /*DETALHES*/ IS NOT NULL")});
    // The value is set before the rewrite. Changing the statement's text must not discard values
    // that are already bound, or a caller would have to set them all again after each replacement.
    q.paramByName(QStringLiteral("a")).setInteger(7);
    SubstituiNoSQL(q, QStringLiteral("/*DETALHES*/"), QStringLiteral("X.COL"));
    // The statement keeps its three lines, and the line without the marker is left untouched.
    EXPECT_EQ(q.sql(), (QStringList{QStringLiteral("SELECT X.COL"), QStringLiteral("FROM T WHERE A = :a"),
                                    QStringLiteral("AND X.COL IS NOT NULL")}));
    // The statement's parameters survive the rewrite with their values.
    EXPECT_EQ(q.paramByName(QStringLiteral("a")).value().asInteger(), 7);
}

// --- settings -------------------------------------------------------------------------

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Environment variables take precedence over the file, so one left over from the shell
        // that runs the tests would override the values expected here.
        for (const char* v : kVars)
            unsetenv(v);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("module.conf"));
    }
    void TearDown() override
    {
        // Cleared again, so that a variable set by one test does not reach later tests in the same
        // process.
        for (const char* v : kVars)
            unsetenv(v);
    }
    // Creates the settings file with exactly the given permissions. They are set after the write,
    // because a newly created file gets its mode from the process umask; the loader judges the
    // file by that mode before using its contents.
    void write(const QByteArray& text, QFileDevice::Permissions perms)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(path, perms));
    }

    // The variables cleared around each test. One that the loader starts to read has to be added
    // here, or its value in the surrounding environment could change the results.
    static constexpr const char* kVars[] = {"KORVO_DB_DRIVER",    "KORVO_DB_DATABASE", "KORVO_DB_SERVER",
                                            "KORVO_DB_USER",      "KORVO_DB_PASSWORD", "KORVO_DB_DIALECT",
                                            "KORVO_ROLE_PASSWORD"};
    QTemporaryDir dir;
    QString path;
};

TEST_F(SettingsTest, OwnerOnlyFileIsReadAndEnvironmentWins)
{
    // The first line is a comment, and "server = ORCL" has spaces around the equals sign that must
    // not end up in the value.
    write("# plant\nserver = ORCL\nuser=expedicao\npassword=s3cr3t\nrole_password=R0le\ndriver=SQLITE\n"
          "database=/tmp/p.db\ndialect=postgresql\n",
          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The last argument lets setenv overwrite an existing value. The file names a different user,
    // so "outro" in the result shows the environment winning, while the remaining fields still
    // come from the file.
    setenv("KORVO_DB_USER", "outro", 1);
    const session::ModuleSettings s = session::loadModuleSettings(path);
    EXPECT_EQ(s.serverName, QStringLiteral("ORCL"));
    EXPECT_EQ(s.userName, QStringLiteral("outro"));
    EXPECT_EQ(s.password, QStringLiteral("s3cr3t"));
    EXPECT_EQ(s.rolePassword, QStringLiteral("R0le"));
    EXPECT_EQ(s.driver, QStringLiteral("SQLITE"));
    EXPECT_EQ(s.databaseName, QStringLiteral("/tmp/p.db"));
    EXPECT_EQ(s.dialect, QStringLiteral("postgresql"));
    EXPECT_TRUE(s.warnings.isEmpty()) << s.warnings.join(u'\n').toStdString();
}

struct ModeCase {
    const char* name;
    mode_t mode;
    bool accepted;
};

// SettingsTest already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second copy of that base.
class SettingsModeTest : public SettingsTest, public ::testing::WithParamInterface<ModeCase> {};

// Only a file closed to the group and to others is read; a refused one gives one warning
// naming the file and nothing of what it holds.
TEST_P(SettingsModeTest, OnlyAnOwnerOnlyFileIsRead)
{
    write("password=s3cr3t\nrole_password=R0le\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The mode under test is applied after writing, since a file with mode 0400 could not normally
    // be opened for writing.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), GetParam().mode), 0);
    const session::ModuleSettings s = session::loadModuleSettings(path);
    if (GetParam().accepted) {
        EXPECT_EQ(s.password, QStringLiteral("s3cr3t"));
        EXPECT_EQ(s.rolePassword, QStringLiteral("R0le"));
        EXPECT_TRUE(s.warnings.isEmpty()) << s.warnings.join(u'\n').toStdString();
    } else {
        EXPECT_TRUE(s.password.isEmpty());
        EXPECT_TRUE(s.rolePassword.isEmpty());
        // Exactly one warning, so that the refusal is noticed once; asserted because first() needs
        // a non-empty list.
        ASSERT_EQ(s.warnings.size(), 1);
        EXPECT_FALSE(s.warnings.first().contains(QStringLiteral("s3cr3t")));
        EXPECT_TRUE(s.warnings.first().contains(path));
    }
}

// A single bit for the group or for others is enough to refuse the file: 0600 and 0400 have zeros
// in the last two digits, while 0610 fails on the group's execute bit and 0602 on the write bit
// for others.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsModeTest,
                         ::testing::Values(ModeCase{"m0600", 0600, true}, ModeCase{"m0400", 0400, true},
                                           ModeCase{"m0640", 0640, false}, ModeCase{"m0660", 0660, false},
                                           ModeCase{"m0620", 0620, false}, ModeCase{"m0610", 0610, false},
                                           ModeCase{"m0604", 0604, false}, ModeCase{"m0602", 0602, false},
                                           ModeCase{"m0644", 0644, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, FileOfAnotherUserIsRefused)
{
    write("password=s3cr3t\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Picks a user id that differs from the one running the test, also when that one is 65534
    // itself.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    // A group of -1 leaves the group unchanged. Giving a file away normally needs root, so without
    // that right the test is skipped and not failed.
    if (::chown(QFile::encodeName(path).constData(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "this user cannot give a file away (needs root)";
    // The mode is still owner-only, so ownership is the reason for the refusal. Root could read
    // the file regardless, which means the loader has to compare the owner itself and cannot rely
    // on the open failing.
    const session::ModuleSettings s = session::loadModuleSettings(path);
    EXPECT_TRUE(s.password.isEmpty());
    ASSERT_EQ(s.warnings.size(), 1);
    EXPECT_TRUE(s.warnings.first().contains(path));
    EXPECT_FALSE(s.warnings.first().contains(QStringLiteral("s3cr3t")));
}

TEST_F(SettingsTest, MissingFileLeavesTheEnvironment)
{
    setenv("KORVO_ROLE_PASSWORD", "Abc_123", 1);
    // This path is never created. A missing file is no error: the environment is still applied,
    // and no warning is given.
    const session::ModuleSettings s = session::loadModuleSettings(dir.filePath(QStringLiteral("none.conf")));
    EXPECT_EQ(s.rolePassword, QStringLiteral("Abc_123"));
    EXPECT_TRUE(s.warnings.isEmpty());
}

// A mistyped line may hold a secret anywhere: the warning names the line, never its text.
TEST_F(SettingsTest, MalformedLinesAreReportedByLineNumberOnly)
{
    write("user=expedicao\npasword=s3cr3t\npassword: s3cr3t=x\npassword s3cr3t\n=s3cr3t\n",
          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const session::ModuleSettings s = session::loadModuleSettings(path);
    EXPECT_EQ(s.userName, QStringLiteral("expedicao"));
    EXPECT_TRUE(s.password.isEmpty());
    ASSERT_EQ(s.warnings.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString& w = s.warnings[i];
        EXPECT_TRUE(w.startsWith(QStringLiteral("%1:%2:").arg(path).arg(i + 2))) << w.toStdString();
        // Neither the value nor the mistyped key may be quoted, because in a malformed line it is
        // unclear which part is the secret.
        for (const char* part : {"s3cr3t", "pasword", "password:"})
            EXPECT_FALSE(w.contains(QString::fromLatin1(part))) << w.toStdString();
    }
}

// One role password and whether a statement may be built from it. The name becomes part of the
// test's name, as in the replacement cases.
struct RoleCase {
    const char* name;
    const char* password;
    bool accepted;
};

class RolePasswordTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RolePasswordTest, OnlyPasswordsThatCannotChangeTheStatement)
{
    const RoleCase& c = GetParam();
    const QString pw = QString::fromUtf8(c.password);
    // An empty result means that the password is acceptable. The check and roleStatement are
    // tested with the same input, so the two cannot come to disagree unnoticed.
    EXPECT_EQ(session::rolePasswordProblem(pw).isEmpty(), c.accepted);
    if (c.accepted) {
        // The password stands between double quotes without escaping, which is why characters that
        // could end the quoted part have to be refused beforehand.
        EXPECT_EQ(session::roleStatement(pw), QStringLiteral("SET ROLE KORVO_USER IDENTIFIED BY \"%1\"").arg(pw));
    } else {
        try {
            // roleStatement refuses by itself with an exception, so a caller that did not ask
            // rolePasswordProblem first still gets no statement.
            session::roleStatement(pw);
            ADD_FAILURE() << "accepted " << c.password;
        } catch (const platform::db::Error& e) {
            // Each text contains the empty text, so for the empty password the check below would
            // fail whatever the message says.
            if (!pw.isEmpty()) {
                EXPECT_FALSE(e.message().contains(pw)) << "the refusal shows the password";
            }
        }
    }
}

// The accepted cases have letters, digits and the signs # $ _ ! @. A double quote would close the
// quoted part early; a space, a semicolon or a letter outside ASCII would not, but is refused all
// the same, and so is an empty password.
INSTANTIATE_TEST_SUITE_P(Cases, RolePasswordTest,
                         ::testing::Values(RoleCase{"plain", "Korvo2024", true},
                                           RoleCase{"symbols", "K#o$r_v!o@1", true}, RoleCase{"empty", "", false},
                                           RoleCase{"double_quote", "abc\" x", false},
                                           RoleCase{"quote_and_statement", "x\"; DROP ROLE KORVO_USER; --", false},
                                           RoleCase{"single_quote", "it's", false},
                                           RoleCase{"semicolon", "ab;cd", false}, RoleCase{"space", "ab cd", false},
                                           RoleCase{"newline", "ab\ncd", false}, RoleCase{"backslash", "ab\\cd", false},
                                           RoleCase{"non_ascii", "senhaçã", false}),
                         [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

}  // namespace
