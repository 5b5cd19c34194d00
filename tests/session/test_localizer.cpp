// The standard controls' localiser file and the data module's creation handler.
#include "session/datamodule_library.h"
#include "session/localizer.h"
#include "tests/session/module_test_support.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Has a comment line, an empty line and two languages, then a CustomResource section that repeats
// just one of the keys. That key therefore has three candidate texts, while sdxGridNoDataInfo has
// none in the custom section.
const char* const kTwoLanguages = "; translated texts of the standard controls\n"
                                  "[Português (Brasil)]\n"
                                  "sdxGridNoDataInfo=<Sem dados>\n"
                                  "cxSDateToday=Hoje\n"
                                  "\n"
                                  "[English]\n"
                                  "sdxGridNoDataInfo=<No data>\n"
                                  "cxSDateToday=Today\n"
                                  "[CustomResource]\n"
                                  "cxSDateToday=Agora\n";

TEST(Localizer, SelectsByZeroBasedNumberClampedToTheLastLanguage)
{
    struct Case {
        const char* text;
        int number;
        QString expectedLanguage;
    };
    // Number 1 is the second language and 0 the first. Number 7 is past the end of a list of two
    // and becomes 1, so English; with a single language, number 1 becomes 0 and selects that one.
    const Case cases[] = {
        {kTwoLanguages, 1, QStringLiteral("English")},
        {kTwoLanguages, 0, QStringLiteral("Português (Brasil)")},
        {kTwoLanguages, 7, QStringLiteral("English")},
        {"[Español]\nsdxGridNoDataInfo=<Sin datos>\n", 1, QStringLiteral("Español")},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so a selection made earlier cannot pass for the expected
        // one.
        session::Localizer l;
        l.loadFromText(QString::fromUtf8(c.text), QStringLiteral("test.ini"));
        l.selectLanguage(c.number);
        EXPECT_EQ(l.selectedLanguageName(), c.expectedLanguage) << c.number;
    }
}

TEST(Localizer, CustomSectionIsNoLanguageAndItsStringsWin)
{
    session::Localizer l;
    l.loadFromText(QString::fromUtf8(kTwoLanguages), QStringLiteral("test.ini"));
    // The languages keep the order of the file, which is what the numbers given to selectLanguage
    // count.
    EXPECT_EQ(l.languages(), (QStringList{QStringLiteral("Português (Brasil)"), QStringLiteral("English")}));
    l.selectLanguage(1);
    EXPECT_EQ(l.text(QStringLiteral("sdxGridNoDataInfo"), QStringLiteral("x")), QStringLiteral("x"))
        << "inactive localiser must give the built-in text";
    // Selecting a language does not switch translation on; that is a separate step, and until then
    // text() returns its second argument.
    l.setActive(true);
    EXPECT_EQ(l.text(QStringLiteral("sdxGridNoDataInfo"), QStringLiteral("x")), QStringLiteral("<No data>"));
    // English has "Today" for this key, but the custom section is consulted first and gives
    // "Agora" whichever language is selected.
    EXPECT_EQ(l.text(QStringLiteral("cxSDateToday"), QStringLiteral("x")), QStringLiteral("Agora"));
    EXPECT_EQ(l.text(QStringLiteral("unknown"), QStringLiteral("built-in")), QStringLiteral("built-in"));
}

TEST(Localizer, RefusesWhatIsNoLocaliserFileAndKeepsThePreviousState)
{
    // In order: text before a section, a header without its closing bracket, no language besides
    // the custom section, the same language twice with different capitals, and a line without an
    // equals sign.
    const char* const bad[] = {
        "texto solto sem seção\n",          "[Aberta\nx=y\n",
        "[CustomResource]\nx=y\n",  // no language at all
        "[English]\nx=y\n[english]\nx=z\n", "[English]\nlinha sem igual\n",
    };
    for (const char* text : bad) {
        session::Localizer l;
        // A good file is loaded, selected and activated first, so that there is a state to lose.
        // The failing load must throw and leave the texts, the selection and the active flag as
        // they were, which means nothing may be replaced until the new text has been accepted
        // whole.
        l.loadFromText(QStringLiteral("[Português]\na=b\n"), QStringLiteral("good.ini"));
        l.selectLanguage(0);
        l.setActive(true);
        EXPECT_THROW(l.loadFromText(QString::fromUtf8(text), QStringLiteral("bad.ini")), std::runtime_error) << text;
        EXPECT_TRUE(l.active()) << text;
        EXPECT_EQ(l.text(QStringLiteral("a"), QString()), QStringLiteral("b")) << text;
    }
}

TEST(Localizer, ReadsUtf16FilesWithByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte order mark is what tells the reader that the file is UTF-16; the flag makes the
    // encoder write it before the first character.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    f.write(enc(QStringLiteral("[Português]\r\nsdxGridNoDataInfo=<Sem informação>\r\n")));
    // Closed before loading, so that the buffered bytes are on disk when the localiser opens the
    // same path.
    f.close();
    session::Localizer l;
    l.loadFromFile(path);
    // Number 1 falls back to the only language in the file, as with other files that hold a single
    // one.
    l.selectLanguage(1);
    l.setActive(true);
    EXPECT_EQ(l.selectedLanguageName(), QStringLiteral("Português"));
    EXPECT_EQ(l.text(QStringLiteral("sdxGridNoDataInfo"), {}), QStringLiteral("<Sem informação>"));
}

// --- the data module's creation handler --------------------------------------------------

class DataModuleCreateTest : public ::testing::Test {
protected:
    // Puts the file where the data module looks for it: under the fixed name, in the folder passed
    // to its constructor. A failing assertion ends just this helper and not the calling test.
    void writeIni(const QByteArray& bytes)
    {
        QFile f(dir.filePath(TDataModule_Library::localizerFileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    session::ModuleSettings noSecrets;
    QTemporaryDir dir;
    // Being a fixture member, the recorder is installed before a test body runs. It has to be,
    // because the creation handler reports from within the data module's constructor.
    testsupport::RecordMessages recorded;
};

TEST_F(DataModuleCreateTest, NoFileNoMessageLocaliserInactive)
{
    TDataModule_Library dm(nullptr, noSecrets, dir.path());
    EXPECT_FALSE(dm.cxLocalizer.active());
    // A missing file is a normal case and differs from an unreadable one: translation stays off
    // and the user is told nothing.
    EXPECT_TRUE(recorded.messages().empty());
}

TEST_F(DataModuleCreateTest, FileBesideTheHostIsLoadedWithLanguageOne)
{
    writeIni(kTwoLanguages);
    TDataModule_Library dm(nullptr, noSecrets, dir.path());
    EXPECT_TRUE(dm.cxLocalizer.active());
    // The creation handler selects number 1, which is the second language of this file and not the
    // first.
    EXPECT_EQ(dm.cxLocalizer.selectedLanguageName(), QStringLiteral("English"));
    EXPECT_TRUE(recorded.messages().empty());
}

TEST_F(DataModuleCreateTest, SingleLanguageFileSelectsThatLanguage)
{
    writeIni("[Português]\ncxSDateToday=Hoje\n");
    TDataModule_Library dm(nullptr, noSecrets, dir.path());
    EXPECT_TRUE(dm.cxLocalizer.active());
    // The same number 1 is clamped to the single language here, so its text comes out instead of
    // the empty built-in one.
    EXPECT_EQ(dm.cxLocalizer.text(QStringLiteral("cxSDateToday"), {}), QStringLiteral("Hoje"));
}

TEST_F(DataModuleCreateTest, UnreadableFileIsReportedAndCreationGoesOn)
{
    // A folder under the file's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(TDataModule_Library::localizerFileName()));
    TDataModule_Library dm(nullptr, noSecrets, dir.path());
    EXPECT_FALSE(dm.cxLocalizer.active());
    // Asserted, because the next lines index the first message. The handler reports once and lets
    // the constructor finish, so a bad translation file does not keep the module from starting.
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Error);
    EXPECT_TRUE(recorded.messages()[0].text.contains(TDataModule_Library::localizerFileName()));
    // The rest of the data module is there all the same.
    EXPECT_EQ(dm.Database1.alias(), QStringLiteral("Data_Base"));
}

TEST_F(DataModuleCreateTest, MalformedFileIsReportedAndCreationGoesOn)
{
    // A line outside a section makes the localiser throw. The creation handler must turn that
    // exception into one error message and leave translation off.
    writeIni("isto não é um arquivo de tradução\n");
    TDataModule_Library dm(nullptr, noSecrets, dir.path());
    EXPECT_FALSE(dm.cxLocalizer.active());
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Error);
}

}  // namespace
