// Faults while the module's writers (PDF and xlsx) write a file: a medium that fills up
// and a process killed midway. Either way the previous file stays exactly as it was and
// nothing is left beside it; on the full medium a small file still fits afterwards, so
// the failed attempt took no space with it.

#include "platform/error/error.h"
#include "platform/files/replace_file.h"
#include "platform/report/document.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/units.h"
#include "platform/xlsx/workbook.h"
#include "tests/support/tmpfs_mount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using platform::report::mm;

enum class Format { Pdf, Xlsx };

const char* formatName(Format f) { return f == Format::Pdf ? "pdf" : "xlsx"; }

// Numbers that do not repeat, so the files compress badly and grow with their length.
struct Noise {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// A PDF of `pages` dense pages, written through the real writer; `progress` hears of each
// page written.
void writePdf(const QString& path, int pages, const std::function<void(int)>& progress = {})
{
    using namespace platform::report;
    Document doc;
    doc.pageSize = QSizeF(mm(210), mm(297));
    doc.fontIndex(QFont(QStringLiteral("Arial"), 8));
    PdfWriter pdf(path);
    Noise noise;
    for (int p = 0; p < pages; ++p) {
        Page& page = doc.pages.emplace_back();
        for (int line = 0; line < 70; ++line) {
            const QString text = QStringLiteral("Caixa %1 lote %2 peso %3 kg")
                                     .arg(noise.next() % 100000000)
                                     .arg(noise.next() % 1000000)
                                     .arg(double(noise.next() % 1000000) / 1000.0, 0, 'f', 3);
            Op op;
            op.kind = Op::Text;
            op.flags = static_cast<std::uint16_t>((Qt::AlignLeft | Qt::AlignTop).toInt());
            op.x = float(mm(10));
            op.y = float(mm(10 + line * 3.9));
            op.w = float(mm(190));
            op.h = float(mm(3.8));
            op.offset = std::uint32_t(page.text.size());
            op.length = std::uint32_t(text.size());
            page.text += text;
            page.ops.push_back(op);
        }
        pdf.writePage(doc, p);
        doc.releasePage(p);
        if (progress)
            progress(p + 1);
    }
    pdf.finish(doc);
}

// A workbook of `rows` rows; `beforeSave` runs when the cells are in and the file is about
// to be written.
void writeXlsx(const QString& path, int rows, const std::function<void()>& beforeSave = {})
{
    platform::xlsx::Workbook book(path);
    platform::xlsx::Worksheet& sheet = book.addWorksheet(QStringLiteral("Relatório"));
    Noise noise;
    for (int r = 0; r < rows; ++r) {
        sheet.writeText(r, 0, QStringLiteral("lote %1").arg(noise.next() % 1000000000000ull));
        sheet.writeNumber(r, 1, double(noise.next() % 100000000) / 1000.0);
        sheet.writeText(r, 2, QString::number(noise.next(), 36));
    }
    if (beforeSave)
        beforeSave();
    book.save();
}

void writeBig(Format f, const QString& path)
{
    if (f == Format::Pdf)
        writePdf(path, 400);
    else
        writeXlsx(path, 120000);
}

void writeSmall(Format f, const QString& path)
{
    if (f == Format::Pdf)
        writePdf(path, 1);
    else
        writeXlsx(path, 3);
}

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

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool looksComplete(Format f, const QString& path)
{
    const QByteArray d = contents(path);
    if (f == Format::Pdf)
        return d.startsWith("%PDF-") && d.trimmed().endsWith("%%EOF");
    return d.startsWith("PK") && d.size() > 22 && d.mid(d.size() - 22, 4) == QByteArray("PK\x05\x06", 4);
}

const QByteArray kPrevious = "o arquivo anterior, que tem de sobreviver";

// --- a medium that fills up ---------------------------------------------------------------

enum class Medium { SmallTmpfs, FileSizeLimit };

struct FullCase {
    const char* name;
    Format format;
    Medium medium;
};

class FullMediumTest : public ::testing::TestWithParam<FullCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        folder = base.path();
        if (GetParam().medium == Medium::SmallTmpfs) {
            // A real file system with room for about 160 KiB.
            tmpfs = std::make_unique<testsupport::TmpfsMount>(folder, "160k");
            if (!tmpfs->mounted())
                GTEST_SKIP() << "a tmpfs cannot be mounted here (" << tmpfs->whyNot()
                             << "); the file size limit case covers the same failure";
        }
    }

    // Runs `fn` with writes beyond 160 KiB refused by the system (EFBIG), when the case
    // asks for it.
    void underTheLimit(const std::function<void()>& fn)
    {
        if (GetParam().medium != Medium::FileSizeLimit) {
            fn();
            return;
        }
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 160 * 1024;
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        try {
            fn();
        } catch (...) {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
            throw;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

    QTemporaryDir base;
    QString folder;
    std::unique_ptr<testsupport::TmpfsMount> tmpfs;
};

TEST_P(FullMediumTest, FailedWriteKeepsThePreviousFile)
{
    const Format format = GetParam().format;
    const QString target = folder + QStringLiteral("/relatorio.") + QLatin1String(formatName(format));
    put(target, kPrevious);

    bool threw = false;
    underTheLimit([&] {
        try {
            writeBig(format, target);
        } catch (const std::runtime_error& e) {
            threw = true;
            // The user reads Portuguese; the library's own words stay in the technical text.
            EXPECT_TRUE(platform::userTextOf(e).contains(QStringLiteral("Não foi possível gravar")))
                << platform::userTextOf(e).toStdString();
        }
    });
    EXPECT_TRUE(threw) << "the medium took the whole file: the case does not fill it";
    EXPECT_EQ(contents(target), kPrevious);
    EXPECT_EQ(entries(folder), QStringList{QFileInfo(target).fileName()});

    // The space of the failed attempt is free again: a small file replaces the old one.
    underTheLimit([&] { writeSmall(format, target); });
    EXPECT_TRUE(looksComplete(format, target));
    EXPECT_EQ(entries(folder), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Cases, FullMediumTest,
                         ::testing::Values(FullCase{"pdf_on_small_tmpfs", Format::Pdf, Medium::SmallTmpfs},
                                           FullCase{"xlsx_on_small_tmpfs", Format::Xlsx, Medium::SmallTmpfs},
                                           FullCase{"pdf_beyond_file_size_limit", Format::Pdf, Medium::FileSizeLimit},
                                           FullCase{"xlsx_beyond_file_size_limit", Format::Xlsx,
                                                    Medium::FileSizeLimit}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a process killed midway --------------------------------------------------------------

// The child side: runs only when started by KilledExportTest, writes a big file through
// the real writer and says when it is midway by creating the mark file.
TEST(WriteFaultChild, WritesUntilKilled)
{
    const QString kind = qEnvironmentVariable("KORVO_WRITE_FAULT_CHILD");
    if (kind.isEmpty())
        GTEST_SKIP() << "started only by KilledExportTest";
    const QString target = qEnvironmentVariable("KORVO_WRITE_FAULT_TARGET");
    const QString mark = qEnvironmentVariable("KORVO_WRITE_FAULT_MARK");
    auto signalMidway = [&] {
        QFile m(mark);
        (void)m.open(QIODevice::WriteOnly);
    };
    if (kind == QLatin1String("pdf")) {
        writePdf(target, 1000000, [&](int page) {
            if (page == 30)
                signalMidway();
        });
    } else {
        writeXlsx(target, 250000, signalMidway);
    }
    FAIL() << "the export ended before it was killed";
}

class KilledExportTest : public ::testing::TestWithParam<Format> {};

TEST_P(KilledExportTest, PreviousFileSurvivesKillNine)
{
    const Format format = GetParam();
    QTemporaryDir out, marks;
    ASSERT_TRUE(out.isValid() && marks.isValid());
    const QString target = out.filePath(QStringLiteral("relatorio.") + QLatin1String(formatName(format)));
    const QString mark = marks.filePath(QStringLiteral("midway"));
    put(target, kPrevious);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_WRITE_FAULT_CHILD"), QLatin1String(formatName(format)));
    env.insert(QStringLiteral("KORVO_WRITE_FAULT_TARGET"), target);
    env.insert(QStringLiteral("KORVO_WRITE_FAULT_MARK"), mark);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WriteFaultChild.*")});
    ASSERT_TRUE(child.waitForStarted());

    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(mark) && child.state() == QProcess::Running && waited.elapsed() < 240000)
        QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(mark)) << "the child never got midway: "
                                         << child.readAllStandardOutput().toStdString();
    // The xlsx file is written when the workbook is saved, right after the mark: give the
    // packing a moment to start.
    if (format == Format::Xlsx)
        QThread::msleep(150);
    ASSERT_EQ(child.state(), QProcess::Running) << "the child finished before it could be killed";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(contents(target), kPrevious);
    EXPECT_EQ(entries(out.path()), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledExportTest, ::testing::Values(Format::Pdf, Format::Xlsx),
                         [](const auto& info) { return std::string(formatName(info.param)); });

}  // namespace
