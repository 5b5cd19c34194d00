// The helper every written file goes through: a file replaces its target only on commit,
// keeps the target's permissions, follows a link without replacing it, and leaves nothing
// behind when it is dropped.

#include "platform/files/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// Writes through the name the helper hands out, as a writer that opens a file by name does.
void writeByName(const platform::files::ReplaceFile& out, const QByteArray& data)
{
    QFile f(out.writePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.errorString().toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QTemporaryDir dir;
};

TEST_F(ReplaceFileTest, TargetChangesOnlyOnCommit)
{
    const QString target = dir.filePath(QStringLiteral("saida.xlsx"));
    put(target, "anterior");
    {
        platform::files::ReplaceFile out(target);
        writeByName(out, "novo conteúdo");
        EXPECT_EQ(contents(target), QByteArray("anterior"));
        out.commit();
    }
    EXPECT_EQ(contents(target), QByteArray("novo conteúdo"));
    EXPECT_EQ(entries(), QStringList { QStringLiteral("saida.xlsx") });
}

TEST_F(ReplaceFileTest, DroppedOrDiscardedLeavesThePreviousFileAndNothingElse)
{
    const QString target = dir.filePath(QStringLiteral("saida.xlsx"));
    put(target, "anterior");
    {
        platform::files::ReplaceFile out(target);
        writeByName(out, "metade");
    }
    {
        platform::files::ReplaceFile out(target);
        writeByName(out, "metade");
        out.discard();
    }
    EXPECT_EQ(contents(target), QByteArray("anterior"));
    EXPECT_EQ(entries(), QStringList { QStringLiteral("saida.xlsx") });

    // A new target that was never committed does not appear at all.
    const QString fresh = dir.filePath(QStringLiteral("novo.xlsx"));
    {
        platform::files::ReplaceFile out(fresh);
        writeByName(out, "metade");
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(entries(), QStringList { QStringLiteral("saida.xlsx") });
}

TEST_F(ReplaceFileTest, ReplacementKeepsTheTargetsPermissionsAndLink)
{
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("atalho.pdf"));
    put(real, "anterior");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    {
        platform::files::ReplaceFile out(link);
        writeByName(out, "novo");
        out.commit();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), QByteArray("novo"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The same through QSaveFile, the road of writers that write to a device.
    QSaveFile save;
    platform::files::openSaveFile(save, real);
    save.write("pelo dispositivo");
    platform::files::commitSaveFile(save);
    EXPECT_EQ(contents(real), QByteArray("pelo dispositivo"));
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (QStringList { QStringLiteral("atalho.pdf"), QStringLiteral("real.pdf") }));
}

// A folder that is missing, or a target that is a folder: refused before anything is
// written, with the path in the user's message.
TEST_F(ReplaceFileTest, UnwritablePlacesAreRefusedUpFront)
{
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& target : { dir.filePath(QStringLiteral("sem/pasta/x.xlsx")), folder }) {
        try {
            platform::files::ReplaceFile out(target);
            ADD_FAILURE() << "accepted " << target.toStdString();
        } catch (const platform::files::WriteError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("Não foi possível gravar o arquivo")))
                << e.what();
        }
        QSaveFile save;
        EXPECT_THROW(platform::files::openSaveFile(save, target), platform::files::WriteError) << target.toStdString();
    }
    EXPECT_EQ(entries(), QStringList {});
}

}  // namespace
