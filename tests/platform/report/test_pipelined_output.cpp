// A whole report to PDF with its rows read on the caller's thread and laid out and written
// on others, against the same report on one thread: the same pages in the same order, the
// same page count in "Página N de M", and a failure midway (the rows, a band's handler, a
// full medium, a cancel from the progress) surfacing as the same error, with no thread
// left behind and no file.

#include "platform/error/error.h"
#include "platform/format/format.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "platform/report/units.h"

#include "report_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/resource.h>

using namespace platform::report;

namespace {

constexpr int kRows = 12000;  // about 180 pages
// The first 2,000 rows are laid out on the caller's thread, and the reader runs at most
// sixteen batches of 256 rows ahead of the layout: failing further on, the rows fail
// once the layout's thread has begun.
constexpr int kFailAt = 10000;

enum class Fault { None, RowRead, Handler, FullMedium, Cancel };

// The report's own threads (by the names they carry) still in this process.
int reportThreadsLeft()
{
    int left = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        left += name == "report-layout" || name == "pdf-pages" || name == "pdf-output";
    }
    return left;
}

// The name of the thread running the caller.
QString threadName()
{
    QFile f(QStringLiteral("/proc/thread-self/comm"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Rows like a shipping list; the row read after `failAt` fails as a lost connection does.
class Rows : public MemoryPipeline {
public:
    explicit Rows(int failAt)
        : MemoryPipeline({QStringLiteral("GRUPO"), QStringLiteral("N"), QStringLiteral("TEXTO"),
                          QStringLiteral("VALOR"), QStringLiteral("DIA"), QStringLiteral("OCULTO")}),
          failAt_(failAt)
    {
        for (int i = 0; i < kRows; ++i) {
            QVariant text;
            if (i % 7 == 3)
                text = QString();  // a null text
            else if (i % 11 == 5)
                text = QString(QLatin1String(""));
            else
                text = QStringLiteral("Caixa %1 – conferência nº %2").arg(i).arg(i * 37 % 1000);
            addRow({i / 500, i, text, i * 1.25, QDateTime(QDate(2024, 1, 1).addDays(i % 60), QTime(0, 0), Qt::UTC),
                    QStringLiteral("oculto %1").arg(i)});
        }
    }
    void next() override
    {
        if (++read_ == failAt_)
            throw platform::Error(QStringLiteral("A conexão com o banco de dados foi perdida."),
                                  QStringLiteral("connection lost"));
        MemoryPipeline::next();
    }
    void first() override
    {
        read_ = 0;
        MemoryPipeline::first();
    }

private:
    int failAt_;
    int read_ = 0;
};

struct Outcome {
    std::vector<QStringList> pages;  // pdftotext, page by page
    QString error;                   // the user's text of what was thrown
    bool fileLeft = false;
    QStringList handlerThreads;   // where the detail's handler ran
    QStringList progressThreads;  // where the progress was told (a cancel's road)
};

Outcome printWhole(const QString& threads, Fault fault, const QString& file)
{
    qputenv("KORVO_REPORT_THREADS", threads.toUtf8());
    Rows data(fault == Fault::RowRead ? kFailAt : -1);
    Report r;
    r.setPipeline(&data);
    r.pageHeader().setHeight(mm(8));
    r.pageHeader().addLabel(QStringLiteral("Conferência de Expedição"), 0, 0, mm(100), mm(5));
    Group& g = r.addGroup(QStringLiteral("GRUPO"));
    g.header().setHeight(mm(6));
    g.header().addLabel(QStringLiteral("Grupo:"), 0, mm(1), mm(15), mm(4));
    g.header().addField(QStringLiteral("GRUPO"), mm(16), mm(1), mm(20), mm(4));
    g.setReprintHeader(true);
    g.footer().setHeight(mm(5));
    g.footer().addLabel(QStringLiteral("Total do grupo:"), 0, 0, mm(30), mm(4));
    g.footer()
        .addSum(QStringLiteral("VALOR"), &g, mm(40), 0, mm(30), mm(4))
        ->setDisplayFormat(QStringLiteral("#,##0.00"));
    Band& d = r.detail();
    d.setHeight(mm(4));
    d.addField(QStringLiteral("N"), 0, 0, mm(15), mm(3.5));
    d.addField(QStringLiteral("TEXTO"), mm(16), 0, mm(70), mm(3.5));
    d.addField(QStringLiteral("VALOR"), mm(90), 0, mm(25), mm(3.5))->setDisplayFormat(QStringLiteral("#,##0.00"));
    d.addField(QStringLiteral("DIA"), mm(120), 0, mm(25), mm(3.5))->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // A handler that reads a field no item shows, as event handlers of the layouts do.
    auto* hidden = d.addLabel(QString(), mm(150), 0, mm(40), mm(3.5));
    Outcome out;
    int seen = 0;
    d.beforePrint = [&](Band&) {
        if (seen++ % 500 == 0)
            out.handlerThreads.append(threadName());
        if (fault == Fault::Handler && seen == kFailAt)
            throw platform::Error(QStringLiteral("O relatório não pôde ser montado."),
                                  QStringLiteral("handler failed"));
        hidden->setText(r.fieldValue(QStringLiteral("OCULTO")).toString());
    };
    r.pageFooter().setHeight(mm(6));
    auto* page = r.pageFooter().add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(150), mm(1), mm(40), mm(4));
    r.summary().setHeight(mm(6));
    r.summary().addLabel(QStringLiteral("Total Geral:"), 0, mm(1), mm(30), mm(4));
    r.summary().addSum(QStringLiteral("VALOR"), nullptr, mm(40), mm(1), mm(30), mm(4));

    rlimit saved{};
    std::optional<rlimit> restore;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (fault == Fault::FullMedium) {
        // Room for about two thirds of the file: the medium fills up once the threads run
        // (EFBIG, as ENOSPC would).
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = 400 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        restore = saved;
    }
    try {
        if (fault == Fault::Cancel) {
            // The print action's road: a progress dialog that is cancelled on page 100.
            PdfWriter pdf(file);
            Generator gen(r);
            Document& doc = gen.document();
            gen.runPipelined(
                [&](int p) {
                    pdf.writePage(doc, p);
                    doc.releasePage(p);
                },
                [&](int pages) {
                    if (out.progressThreads.isEmpty() || out.progressThreads.last() != threadName())
                        out.progressThreads.append(threadName());
                    if (pages >= 100)
                        throw platform::Error(QStringLiteral("Impressão cancelada pelo usuário."),
                                              QStringLiteral("cancelled"));
                });
            pdf.finish(doc);
        } else {
            writeReportPdf(r, file);
        }
    } catch (const std::exception& e) {
        out.error = platform::userTextOf(e);
    }
    if (restore)
        ::setrlimit(RLIMIT_FSIZE, &*restore);
    std::signal(SIGXFSZ, previousHandler);
    qunsetenv("KORVO_REPORT_THREADS");
    out.fileLeft = QFileInfo::exists(file);
    return out;
}

struct PipelinedCase {
    const char* name;
    Fault fault;
};

class PipelinedOutputTest : public ::testing::TestWithParam<PipelinedCase> {
protected:
    void SetUp() override
    {
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_P(PipelinedOutputTest, SameAsOnOneThread)
{
    const Fault fault = GetParam().fault;
    // One file name for both: a write error names the file. The files are read back once
    // both are written (reading starts a process, which a thread sanitizer takes badly).
    const QString file = dir.filePath(QStringLiteral("expedicao.pdf"));
    const QString first = dir.filePath(QStringLiteral("primeiro.pdf"));
    Outcome single = printWhole(QStringLiteral("1"), fault, file);
    if (single.fileLeft) {
        ASSERT_TRUE(QFile::rename(file, first));
    }
    Outcome threaded = printWhole(QStringLiteral("4"), fault, file);
    EXPECT_EQ(reportThreadsLeft(), 0) << "a thread of the report outlived it";

    // Each road was the one asked for: on one thread the handler always ran on the caller;
    // on several, on the caller for the first rows and then on the layout's thread.
    ASSERT_FALSE(single.handlerThreads.isEmpty());
    ASSERT_FALSE(threaded.handlerThreads.isEmpty());
    EXPECT_FALSE(single.handlerThreads.contains(QStringLiteral("report-layout")));
    EXPECT_NE(threaded.handlerThreads.first(), QStringLiteral("report-layout"));
    EXPECT_EQ(threaded.handlerThreads.last(), QStringLiteral("report-layout"));

    if (fault == Fault::None) {
        EXPECT_TRUE(single.error.isEmpty()) << single.error.toStdString();
        EXPECT_TRUE(threaded.error.isEmpty()) << threaded.error.toStdString();
        single.pages = reporttest::pdfPages(first);
        threaded.pages = reporttest::pdfPages(file);
        ASSERT_GT(single.pages.size(), 150u);
        const QString last = QStringLiteral("Página %1 de %1").arg(single.pages.size());
        EXPECT_TRUE(single.pages.back().join(u' ').contains(last)) << single.pages.back().join(u'|').toStdString();
        EXPECT_TRUE(single.pages.back().join(u' ').contains(QStringLiteral("oculto %1").arg(kRows - 1)));
        ASSERT_EQ(threaded.pages.size(), single.pages.size());
        for (std::size_t i = 0; i < single.pages.size(); ++i)
            EXPECT_EQ(threaded.pages[i], single.pages[i]) << "page " << i + 1;
        return;
    }
    EXPECT_FALSE(single.error.isEmpty());
    EXPECT_EQ(threaded.error.toStdString(), single.error.toStdString());
    EXPECT_FALSE(threaded.progressThreads.contains(QStringLiteral("report-layout")))
        << "the progress dialog was told from the layout's thread";
    EXPECT_FALSE(single.fileLeft);
    EXPECT_FALSE(threaded.fileLeft);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, PipelinedOutputTest,
                         ::testing::Values(PipelinedCase{"Whole", Fault::None},
                                           PipelinedCase{"RowReadFails", Fault::RowRead},
                                           PipelinedCase{"HandlerFails", Fault::Handler},
                                           PipelinedCase{"MediumFillsUp", Fault::FullMedium},
                                           PipelinedCase{"CancelledFromTheProgress", Fault::Cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
