// The helper every written file goes through: a file replaces its target only on commit,
// keeps the target's permissions, follows a link without replacing it, leaves nothing
// behind when it is dropped, replaces only regular files, and says why it failed in
// Portuguese.

#include "platform/files/replace_file.h"
#include "platform/report/devices.h"
#include "platform/report/units.h"
#include "platform/xlsx/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives "<absent>" and not an empty array, so a failed comparison
// tells a missing file from an empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// ASSERT_* needs a function returning void and leaves only this helper: after a failure here the
// calling test goes on, already marked as failed.
void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// Writes through the name the helper hands out, as a writer that opens a file by name does.
void writeByName(const platform::files::ReplaceFile& out, const QByteArray& data)
{
    // The QFile closes when the helper returns, which flushes its buffer, so the bytes are in the
    // file before the caller can commit.
    QFile f(out.writePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.errorString().toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// Gives each test a folder of its own, so that a listing of it shows exactly what the writer left
// there.
class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Hidden and system entries are included so that a leftover temporary file shows even under a
    // dot name. Folders are not listed. QDir sorts by name by default, which lets tests compare
    // against a list in a fixed order.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QTemporaryDir dir;
};

TEST_F(ReplaceFileTest, TargetChangesOnlyOnCommit)
{
    const QString target = dir.filePath(QStringLiteral("saida.xlsx"));
    put(target, "anterior");
    {
        // The inner scope ends before the final checks, so they see the folder after the helper's
        // destructor has run.
        platform::files::ReplaceFile out(target);
        writeByName(out, "novo conteúdo");
        // The new bytes are already written at this point, yet the target must still read as the
        // old file.
        EXPECT_EQ(contents(target), QByteArray("anterior"));
        out.commit();
    }
    EXPECT_EQ(contents(target), QByteArray("novo conteúdo"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("saida.xlsx")});
}

TEST_F(ReplaceFileTest, DroppedOrDiscardedLeavesThePreviousFileAndNothingElse)
{
    const QString target = dir.filePath(QStringLiteral("saida.xlsx"));
    put(target, "anterior");
    {
        // First way to give up: the object goes out of scope without commit(), as happens when an
        // exception unwinds a writer. The block after it does the same through an explicit
        // discard().
        platform::files::ReplaceFile out(target);
        writeByName(out, "metade");
    }
    {
        platform::files::ReplaceFile out(target);
        writeByName(out, "metade");
        out.discard();
    }
    EXPECT_EQ(contents(target), QByteArray("anterior"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("saida.xlsx")});

    // A new target that was never committed does not appear at all.
    const QString fresh = dir.filePath(QStringLiteral("novo.xlsx"));
    {
        // With no earlier file there is nothing to restore, so the test is that neither the target
        // nor a partial file appears beside saida.xlsx.
        platform::files::ReplaceFile out(fresh);
        writeByName(out, "metade");
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("saida.xlsx")});
}

TEST_F(ReplaceFileTest, ReplacementKeepsTheTargetsPermissionsAndLink)
{
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("atalho.pdf"));
    put(real, "anterior");
    // 0640 differs from the 0600 of a private temporary file and from the common 0644 of a new
    // one, so a replacement that did not copy the mode would show.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    {
        // The helper is given the link, not the file. Replacing the name as given would turn the
        // link into a regular file and leave real.pdf with its old content.
        platform::files::ReplaceFile out(link);
        writeByName(out, "novo");
        out.commit();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), QByteArray("novo"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // st_mode also holds the file type; the mask keeps the permission, setuid, setgid and sticky
    // bits, so 0100640 becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The same through FileWriter, the road of writers that stream their bytes.
    platform::files::FileWriter writer(link);
    writer.write("pelo fluxo");
    writer.commit();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), QByteArray("pelo fluxo"));
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // `writer` is still in scope, so commit() itself, not the destructor, must have cleared away
    // any temporary file.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("atalho.pdf"), QStringLiteral("real.pdf")}));
}

// A folder that is missing, or a target that is a folder: refused before anything is
// written, with the path in the user's message.
TEST_F(ReplaceFileTest, UnwritablePlacesAreRefusedUpFront)
{
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& target : {dir.filePath(QStringLiteral("sem/pasta/x.xlsx")), folder}) {
        try {
            // Construction alone has to throw. A writer that found out only at commit() would have
            // let its caller produce the whole file for nothing.
            platform::files::ReplaceFile out(target);
            ADD_FAILURE() << "accepted " << target.toStdString();
        } catch (const platform::files::WriteError& e) {
            EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Não foi possível gravar o arquivo")))
                << e.userText().toStdString();
        }
        EXPECT_THROW(platform::files::FileWriter writer(target), platform::files::WriteError) << target.toStdString();
    }
    // The listing leaves folders out, so "pasta" does not count and the expected list is empty.
    EXPECT_EQ(entries(), QStringList{});
}

// --- only regular files are replaced -------------------------------------------------------

using platform::files::WriteError;
using platform::files::WriteFailure;

// What stands at the target path. The last three are symbolic links, which a writer has to judge
// by what they lead to.
enum class Node { Fifo, Device, Socket, Folder, DanglingLink, LinkToFifo, LinkToDevice };

// `name` goes into the test's name and its messages; `failure` is the reason expected from each of
// the writers.
struct NodeCase {
    const char* name;
    Node node;
    WriteFailure failure;
};

// Only the folder has a failure of its own. The dangling link counts as not a regular file, so a
// writer must not create the missing file through it.
const NodeCase kNodes[] = {
    {"fifo", Node::Fifo, WriteFailure::NotARegularFile},
    {"device", Node::Device, WriteFailure::NotARegularFile},
    {"socket", Node::Socket, WriteFailure::NotARegularFile},
    {"folder", Node::Folder, WriteFailure::IsFolder},
    {"dangling_link", Node::DanglingLink, WriteFailure::NotARegularFile},
    {"link_to_fifo", Node::LinkToFifo, WriteFailure::NotARegularFile},
    {"link_to_device", Node::LinkToDevice, WriteFailure::NotARegularFile},
};

// The two file helpers, and the PDF and spreadsheet writers, which must refuse the same targets in
// the same way.
enum class Writer { ReplaceFile, FileWriter, Pdf, Xlsx };

struct WriterCase {
    const char* name;
    Writer writer;
};

// Used by both SpecialTargetTest and RealPlacesGiveTheirReason, so a writer added here, with its
// branch in writeThrough, is covered by both.
const WriterCase kWriters[] = {
    {"replace_file", Writer::ReplaceFile},
    {"file_writer", Writer::FileWriter},
    {"pdf", Writer::Pdf},
    {"xlsx", Writer::Xlsx},
};

// Writes a small file at `path` through one of the module's writers.
void writeThrough(Writer writer, const QString& path)
{
    // Each branch goes through to its final step (commit, writePdf or save) and lets WriteError
    // escape. Callers can then expect the same error without knowing whether it came on opening or
    // on finishing.
    switch (writer) {
    case Writer::ReplaceFile: {
        platform::files::ReplaceFile out(path);
        writeByName(out, "conteúdo");
        out.commit();
        return;
    }
    case Writer::FileWriter: {
        platform::files::FileWriter out(path);
        out.write("conteúdo");
        out.commit();
        return;
    }
    case Writer::Pdf: {
        platform::report::Document doc;
        // An A4 page, 210 by 297 mm, converted by mm() to the report's units. One empty page is
        // enough for a document.
        doc.pageSize = QSizeF(platform::report::mm(210), platform::report::mm(297));
        doc.pages.emplace_back();
        platform::report::writePdf(doc, path);
        return;
    }
    case Writer::Xlsx: {
        platform::xlsx::Workbook book(path);
        book.addWorksheet(QStringLiteral("Relatório")).writeText(0, 0, QStringLiteral("conteúdo"));
        book.save();
        return;
    }
    }
}

// Runs each kind of node against each writer; the parameter is the pair that Combine builds.
class SpecialTargetTest : public ::testing::TestWithParam<std::tuple<NodeCase, WriterCase>> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Makes the node at `path`; false (with the reason in `why`) where the system refuses.
    bool make(Node node, const QString& path, std::string& why)
    {
        const QByteArray name = QFile::encodeName(path);
        switch (node) {
        // When the call fails, the comma expression stores the system's reason and yields false.
        // errno is read at once, before another call can change it.
        case Node::Fifo: return ::mkfifo(name.constData(), 0666) == 0 || (why = std::strerror(errno), false);
        case Node::Device:
            // The numbers of /dev/null, in the test's own folder.
            if (::geteuid() != 0) {
                why = "device nodes need the super-user";
                return false;
            }
            // S_IFCHR makes it a character device. Its numbers are compared again after the write
            // through st_rdev.
            return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 || (why = std::strerror(errno), false);
        case Node::Socket: {
            // Kept in the member so that TearDown closes it, on the failure paths too.
            sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // sun_path is a small fixed array (108 bytes on Linux). The >= keeps one byte for the
            // terminating zero, which the zeroed `addr` supplies, so 107 bytes of path is the
            // longest accepted there.
            if (sock < 0 || size_t(name.size()) >= sizeof addr.sun_path) {
                why = "no socket";
                return false;
            }
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            // bind() is what creates the socket's node in the folder; socket() alone leaves
            // nothing on disk.
            return ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
                   || (why = std::strerror(errno), false);
        }
        case Node::Folder: return QDir().mkdir(path);
        // QFile::link takes the existing name first and the link second. Nothing creates
        // nao-existe.pdf, which is what leaves the link dangling.
        case Node::DanglingLink: return QFile::link(dir.filePath(QStringLiteral("nao-existe.pdf")), path);
        case Node::LinkToFifo:
            // Makes the real node under a second name, then links to it from `path`. The folder
            // therefore holds two entries before the write starts.
            return make(Node::Fifo, dir.filePath(QStringLiteral("fila")), why)
                   && QFile::link(dir.filePath(QStringLiteral("fila")), path);
        case Node::LinkToDevice:
            return make(Node::Device, dir.filePath(QStringLiteral("nulo")), why)
                   && QFile::link(dir.filePath(QStringLiteral("nulo")), path);
        }
        return false;
    }
    // -1 means that no socket was made, as in the cases for other nodes.
    void TearDown() override
    {
        if (sock >= 0)
            ::close(sock);
    }

    // Unlike entries() above, this lists folders too, since a folder can be the target. Sorting by
    // name makes the lists from before and after comparable.
    QStringList everything() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    int sock = -1;
};

// A device, FIFO, socket or folder at the target, or reached through a link, is refused
// before anything is written: the node is still what it was (a device node keeps its
// numbers), and no file was left beside it.
TEST_P(SpecialTargetTest, IsRefusedAndLeftAsItWas)
{
    const auto& [node, writer] = GetParam();
    const QString target = dir.filePath(QStringLiteral("saida"));
    std::string why;
    // A system that cannot make the node skips the case and does not fail it. Without the
    // super-user that covers device and link_to_device, 2 nodes by 4 writers, or 8 tests.
    if (!make(node.node, target, why))
        GTEST_SKIP() << "cannot make the " << node.name << " here: " << why;
    // Taken after make(), so the node behind a link is part of the expected listing.
    const QStringList before = everything();
    struct stat was {};
    // lstat looks at the link itself and does not follow it, so a link replaced by a file would be
    // noticed.
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &was), 0);

    try {
        // Opening a FIFO for writing normally blocks until a reader comes, so a writer that opened
        // the target before checking its type could hang here.
        writeThrough(writer.writer, target);
        ADD_FAILURE() << "the " << node.name << " was written";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.failure(), node.failure) << e.userText().toStdString();
        // The message names the path the caller gave, also when the node at fault is the one
        // behind a link.
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(target)))
            << e.userText().toStdString();
        // Nothing was there to keep when the target is a node; a folder is kept as any target.
        EXPECT_TRUE(e.userText().endsWith(node.failure == WriteFailure::NotARegularFile
                                              ? QStringLiteral("; nada foi alterado.")
                                              : QStringLiteral(". O arquivo anterior, se havia um, foi mantido.")))
            << e.userText().toStdString();
    }
    struct stat is {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &is), 0);
    // Three signs that the node is the same one: its type bits, its device numbers, and its inode,
    // which would normally change if it were deleted and made again.
    EXPECT_EQ(is.st_mode & S_IFMT, was.st_mode & S_IFMT);
    EXPECT_EQ(is.st_rdev, was.st_rdev);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(everything(), before);
    // The checks above saw only the link, so the device behind it is examined by its own name.
    if (node.node == Node::LinkToDevice) {
        struct stat dev {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath(QStringLiteral("nulo"))).constData(), &dev), 0);
        EXPECT_TRUE(S_ISCHR(dev.st_mode));
    }
}

// 7 nodes by 4 writers give 28 tests, with names such as fifo_pdf and link_to_device_xlsx.
INSTANTIATE_TEST_SUITE_P(Targets, SpecialTargetTest,
                         ::testing::Combine(::testing::ValuesIn(kNodes), ::testing::ValuesIn(kWriters)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A node put in the target's place while the file is written is not replaced either.
TEST(ReplaceFileRace, ANodeThatTookTheTargetsPlaceIsNotReplaced)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saida.pdf"));
    put(target, "anterior");
    // The target is still a regular file here, so the check made on opening passes. Only a second
    // check at commit() can notice the swap below.
    platform::files::FileWriter out(target);
    out.write("novo");
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
    try {
        out.commit();
        ADD_FAILURE() << "the FIFO was replaced";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.failure(), WriteFailure::NotARegularFile);
    }
    // exists() is needed as well, because isFile() is also false for a path with nothing there.
    EXPECT_TRUE(QFileInfo(target).isFile() == false && QFileInfo(target).exists());
    // `out` is still alive, so the failed commit() must already have removed its temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("saida.pdf")});
}

// --- why a write failed, in the user's words --------------------------------------------------

// Every system error number the writers meet, with the failure it means and the words the
// user reads; none of them is the system's English text.
TEST(WriteReasons, EachSystemErrorHasPortugueseWords)
{
    struct Case {
        int err;
        WriteFailure failure;
        const char16_t* reason;
    };
    // Numbers that share a failure can still differ in words: ENOSPC and EDQUOT are both DiskFull,
    // but one speaks of the disk and the other of the quota. The text therefore has to follow the
    // number, not the WriteFailure. ENOLINK, 67 on Linux, stands for the numbers without words of
    // their own, which show the number instead.
    const Case cases[] = {
        {ENOSPC, WriteFailure::DiskFull, u"não há espaço livre no disco"},
        {EDQUOT, WriteFailure::DiskFull, u"a cota de espaço em disco do usuário acabou"},
        {EACCES, WriteFailure::NoPermission, u"sem permissão para gravar nesse local"},
        {EPERM, WriteFailure::NoPermission, u"o sistema não permite a operação nesse local"},
        {EROFS, WriteFailure::ReadOnlyDisk, u"o disco está montado somente para leitura"},
        {ENOENT, WriteFailure::MissingFolder, u"a pasta não existe"},
        {ENOTDIR, WriteFailure::NotAFolder, u"uma parte do caminho não é uma pasta"},
        {EISDIR, WriteFailure::IsFolder, u"o caminho é uma pasta"},
        {ENAMETOOLONG, WriteFailure::NameTooLong, u"o nome do arquivo ou do caminho é longo demais"},
        {EINVAL, WriteFailure::Other, u"o sistema de arquivos desse local não aceita a gravação"},
        {EFBIG, WriteFailure::Other, u"o arquivo passa do tamanho máximo permitido"},
        {EIO, WriteFailure::Other, u"erro de leitura ou gravação no disco"},
        {ENOLINK, WriteFailure::Other, u"erro do sistema nº 67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.err));
        // The two free functions are checked first, then a WriteError built from the same number,
        // which has to put the same reason between the path and the closing sentence.
        EXPECT_EQ(platform::files::failureOf(c.err), c.failure);
        EXPECT_EQ(platform::files::reasonText(c.err), QString::fromUtf16(c.reason));
        const WriteError e(QStringLiteral("/tmp/relatorio.pdf"), c.err);
        EXPECT_EQ(e.userText(),
                  QStringLiteral("Não foi possível gravar o arquivo \"/tmp/relatorio.pdf\": %1. O arquivo "
                                 "anterior, se havia um, foi mantido.")
                      .arg(QString::fromUtf16(c.reason)));
        // The system's own words stay in the technical text only.
        EXPECT_FALSE(e.userText().contains(QString::fromLocal8Bit(std::strerror(c.err))));
        EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(c.err))));
    }
}

// The reasons the system really gives for paths that cannot be written.
TEST(WriteReasons, RealPlacesGiveTheirReason)
{
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("arquivo.txt")), "x");
    struct Case {
        const char* name;
        QString path;
        WriteFailure failure;
        const char16_t* reason;
    };
    // Nothing here is simulated. arquivo.txt, made above, is used as if it were a folder, and 300
    // letters exceed the 255 bytes Linux file systems usually allow in one name.
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("sem/pasta/a.pdf")), WriteFailure::MissingFolder,
         u"a pasta não existe"},
        {"a file as folder", dir.filePath(QStringLiteral("arquivo.txt/a.pdf")), WriteFailure::NotAFolder,
         u"uma parte do caminho não é uma pasta"},
        {"name too long", dir.filePath(QString(300, u'a')), WriteFailure::NameTooLong,
         u"o nome do arquivo ou do caminho é longo demais"},
        // /proc makes no files: neither a full disk nor a missing folder.
        {"proc", QStringLiteral("/proc/relatorio.pdf"), WriteFailure::Other, u"esse local não aceita arquivos novos"},
    };
    for (const Case& c : cases) {
        // 4 paths by 4 writers, 16 attempts. The trace names the pair, since the failure lines are
        // the same for each.
        for (const WriterCase& w : kWriters) {
            SCOPED_TRACE(std::string(c.name) + " through " + w.name);
            try {
                writeThrough(w.writer, c.path);
                ADD_FAILURE() << "written";
            } catch (const WriteError& e) {
                EXPECT_EQ(e.failure(), c.failure) << e.userText().toStdString();
                // reason() is the cause alone, without the path or the closing sentence that
                // userText() adds.
                EXPECT_EQ(e.reason(), QString::fromUtf16(c.reason));
            }
        }
    }
}

// --- names for new files ---------------------------------------------------------------------

TEST(FileNames, TitlesBecomeSafeFileNames)
{
    // Path separators and characters such as : * ? " < > | each become a hyphen, while control
    // characters are dropped. Spaces and dots are trimmed from both ends, so " / " ends as "-" but
    // " . " ends empty and takes the fallback name. The last title is cut from 150 to 100
    // characters, which is 200 bytes in UTF-8 and still fits a 255-byte name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Conferência de Expedição - Analítico"),
         QStringLiteral("Conferência de Expedição - Analítico")},
        {QStringLiteral("Vendas 01/03/2024: Região \"Sul\""), QStringLiteral("Vendas 01-03-2024- Região -Sul-")},
        {QStringLiteral("  ..escondido.  "), QStringLiteral("escondido")},
        {QStringLiteral("linha\nquebrada\t"), QStringLiteral("linhaquebrada")},
        {QStringLiteral("a\\b*c?d<e>f|g"), QStringLiteral("a-b-c-d-e-f-g")},
        {QStringLiteral(" / "), QStringLiteral("-")},
        {QStringLiteral(" . "), QStringLiteral("Report")},
        {QString(), QStringLiteral("Report")},
        {QString(150, u'é'), QString(100, u'é')},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(platform::files::safeFileName(title, QStringLiteral("Report")), name) << title.toStdString();
}

// Print to file proposes the documents folder (made when missing) and the report's title.
TEST(FileNames, PrintToFileProposesTheDocumentsFolder)
{
    QTemporaryDir home;
    // Qt finds the documents folder from HOME and from the user-dirs.dirs file in the
    // configuration folder. Both variables are redirected so that the test neither reads nor
    // creates anything in the real home.
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Confirms that the redirection worked before the proposals below are checked.
    EXPECT_TRUE(docs.startsWith(home.path())) << docs.toStdString();
    EXPECT_EQ(platform::report::printToFileProposal(QStringLiteral("Conferência de Expedição - Analítico")),
              docs + QStringLiteral("/Conferência de Expedição - Analítico.pdf"));
    // The temporary home started empty, so the folder exists only because asking for a proposal
    // made it.
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_EQ(platform::report::printToFileProposal(QStringLiteral("Report")), docs + QStringLiteral("/Report.pdf"));
    // An extension already in the title is recognised in either case and replaced, giving
    // saida.pdf and not saida.PDF.pdf.
    EXPECT_EQ(platform::report::printToFileProposal(QStringLiteral("saida.PDF")), docs + QStringLiteral("/saida.pdf"));
    // The environment belongs to the whole process, so later tests would see the temporary home
    // after its deletion. The checks above are EXPECT_*, which do not return early, so a failed
    // one still reaches this point.
    qputenv("HOME", savedHome);
    // qgetenv gives a null array for a variable that was not set, and an empty one for a variable
    // set to nothing. Only the first must be unset again.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
