// The print button through a real print system: a CUPS daemon of the test's own (its own
// configuration folder and socket, no system service touched) with a queue whose backend
// writes each job to a file. The load list printed from the window reads, page by page, as
// the batch tool's PDF of the same filters (the print time aside); a stopped queue and a
// printer that went away are told to the user in Portuguese, and nothing is printed.

#include "window_fixture.h"

#include "tests/platform/report/report_test_support.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <csignal>
#include <unistd.h>

using namespace windowtest;

namespace {

// Drives the window's print button against a print daemon started for this program and compares
// what comes out of the queue with the batch tool's PDF. A process-wide object writes the daemon's
// configuration into a temporary folder, starts it and waits for an answer; when it cannot, it
// keeps the reason and the tests skip. Each test then adds a queue of its own, opens the window,
// types a load list and acts inside the print dialog. The queue must exist before the dialog
// opens, and the client library's socket variable must be set before that library is first used.
QString tool(const QString& name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const QString path = QString::fromLatin1(dir) + u'/' + name;
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// One daemon for the whole program: the print system's client library reads CUPS_SERVER
// once, at its first use, so every test talks to the same socket.
class PrivateCups {
public:
    // Built on first use and destroyed at program exit, so the daemon outlives each single test
    // and its folder is removed only at the end.
    static PrivateCups& instance()
    {
        static PrivateCups cups;
        return cups;
    }
    // An empty reason means the daemon answered. Each early return in the constructor therefore
    // has to set whyNot_ first, or the tests would go on without a print system.
    bool running() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }

    // Runs one of the print system's commands against this daemon.
    bool run(const QString& program, const QStringList& args, QString* output = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket_);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool(program), args);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    // A queue (the default one) whose jobs land in `file`.
    bool addQueue(const QString& name, const QString& file) const
    {
        // The -E must follow -p: there it enables the queue and makes it accept jobs, while placed
        // first it would ask for encryption. The second command runs only if the first succeeded,
        // and makes this queue the default that the dialog offers.
        return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                               QStringLiteral("korvo-arquivo:") + file, QStringLiteral("-E")})
               && run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }
    QString outputFolder() const { return dir_.filePath(QStringLiteral("saida")); }
    QString log() const
    {
        QFile f(dir_.filePath(QStringLiteral("log/error_log")));
        // Only the last 3000 bytes, enough for a failure message; an absent log reads as empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(3000)) : QString();
    }

private:
    PrivateCups()
    {
        const QString cupsd = tool(QStringLiteral("cupsd"));
        if (cupsd.isEmpty() || tool(QStringLiteral("lpadmin")).isEmpty()) {
            whyNot_ = QStringLiteral("cupsd or lpadmin is not installed (Debian: cups, cups-client)");
            return;
        }
        if (geteuid() != 0) {
            whyNot_ = QStringLiteral("cupsd runs its backends as root here: the test needs root");
            return;
        }
        if (!dir_.isValid()) {
            whyNot_ = QStringLiteral("no temporary folder");
            return;
        }
        // Everything the two configuration files below refer to has to exist before the daemon
        // starts.
        const QDir d(dir_.path());
        for (const char* sub : {"spool/tmp", "cache", "state", "log", "bin/backend", "saida"})
            d.mkpath(QString::fromLatin1(sub));
        // The daemon drops to the lp group for its own work: the folders must be reachable.
        for (const QString& sub :
             {QString(), QStringLiteral("bin"), QStringLiteral("bin/backend"), QStringLiteral("saida")})
            QFile::setPermissions(d.filePath(sub), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther);
        // The system's filters and helpers, and a backend of ours.
        for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"}) {
            const QString system = QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub);
            if (QFileInfo::exists(system))
                QFile::link(system, d.filePath(QStringLiteral("bin/") + QString::fromLatin1(sub)));
        }
        const QString backend = d.filePath(QStringLiteral("bin/backend/korvo-arquivo"));
        // Called without arguments, a backend must list its devices. Otherwise the sixth argument
        // is the job's file, or the job comes on standard input. For korvo-arquivo:/a/b.pdf the
        // data goes to /a/b.pdf.part and is then renamed, so a test that sees /a/b.pdf sees a
        // finished file.
        write(
            backend,
            "#!/bin/sh\n"
            "# Writes each job to the file its device URI names (korvo-arquivo:/folder/file).\n"
            "if [ $# -eq 0 ]; then echo 'file korvo-arquivo \"Unknown\" \"Arquivo\"'; exit 0; fi\n"
            "out=${DEVICE_URI#korvo-arquivo:}\n"
            "if [ -n \"$6\" ]; then cat \"$6\" >\"$out.part\"; else cat >\"$out.part\"; fi && mv \"$out.part\" \"$out\"\n");
        // CUPS runs a backend as root only when group and others have no access to it. Wider
        // permissions would run it as an ordinary user, who cannot write into the output folder.
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);  // run as root
        socket_ = d.filePath(QStringLiteral("cups.sock"));
        const QByteArray root = QFile::encodeName(d.path());
        // The policy's single limit asks for no authentication, so lpadmin and cupsdisable work
        // without a password. Browsing is off to keep network printers out of the picture.
        write(d.filePath(QStringLiteral("cupsd.conf")),
              "Listen " + QFile::encodeName(socket_)
                  + "\n"
                    "LogLevel info\nWebInterface No\nBrowsing Off\nBrowseLocalProtocols none\nDefaultPolicy korvo\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy korvo>\n  JobPrivateAccess all\n  JobPrivateValues none\n  SubscriptionPrivateAccess all\n"
                    "  SubscriptionPrivateValues none\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        // Every path the daemon writes to is moved under the temporary folder; only the data
        // folder is the system's.
        write(d.filePath(QStringLiteral("cups-files.conf")),
              "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root + "/spool/tmp\nCacheDir "
                  + root + "/cache\nStateDir " + root + "/state\nAccessLog " + root + "/log/access_log\nErrorLog "
                  + root + "/log/error_log\nPageLog " + root + "/log/page_log\nServerBin " + root
                  + "/bin\nDataDir /usr/share/cups\nGroup lp\n");
        // With -f the daemon stays in the foreground, so pid_ is the daemon itself. Without it the
        // process would fork and the destructor would signal a parent that is already gone.
        if (!QProcess::startDetached(cupsd,
                                     {QStringLiteral("-f"), QStringLiteral("-c"),
                                      d.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                                      d.filePath(QStringLiteral("cups-files.conf"))},
                                     d.path(), &pid_)) {
            whyNot_ = QStringLiteral("cupsd did not start");
            return;
        }
        // run() sets the variable for its child processes; this sets it for the program itself,
        // whose print dialog must reach the same socket.
        qputenv("CUPS_SERVER", QFile::encodeName(socket_));
        QString out;
        // The socket is not ready as soon as the process starts, so it is asked up to 100 times
        // with 100 ms between tries, about ten seconds plus the commands' own time. Returning from
        // here leaves whyNot_ empty, which is what counts as success.
        for (int i = 0; i < 100; ++i) {
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out)
                && out.contains(QStringLiteral("is running")))
                return;
            QTest::qWait(100);
        }
        whyNot_ = QStringLiteral("cupsd did not answer on its socket: ") + out + log();
    }
    ~PrivateCups()
    {
        // A pid of 0 means no daemon was started; passing 0 to kill would signal this program's
        // whole process group.
        if (pid_ <= 0)
            return;
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
        // Signal 0 only tests whether the process still exists. The wait, at most 5 seconds, lets
        // the daemon finish before dir_ is destroyed and its folder deleted.
        for (int i = 0; i < 100 && ::kill(static_cast<pid_t>(pid_), 0) == 0; ++i)
            ::usleep(50000);
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    QTemporaryDir dir_;
    QString socket_;
    qint64 pid_ = 0;
    QString whyNot_;
};

// The pages' lines (pdftotext -layout, blanks squeezed) with the footer's print time, beside
// "Página N de M", as "<hora>".
std::vector<QStringList> pagesOf(const QString& file)
{
    // The lookahead masks a time only if the page count follows on the same line: "99/99/9999
    // 99:99:99 Página 1 de 3" becomes "<hora> Página 1 de 3", while a date in the report's body is
    // still compared.
    static const QRegularExpression printTime(
        QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d(?=.*Página \\d+ de \\d+)"));
    std::vector<QStringList> pages = reporttest::pdfPages(file);
    for (QStringList& page : pages)
        for (QString& line : page)
            line.replace(printTime, QStringLiteral("<hora>"));
    return pages;
}

class WindowPrintCupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrivateCups& cups = PrivateCups::instance();
        if (!cups.running())
            GTEST_SKIP() << "no private print system: " << cups.whyNot().toStdString();
        // A new number for each test gives a new queue and file name, so a file left by an earlier
        // test is never taken for this one's output.
        queue = QStringLiteral("Korvo_Expedicao_%1").arg(++count);
        output = QDir(cups.outputFolder()).filePath(queue + QStringLiteral(".pdf"));
        ASSERT_TRUE(cups.addQueue(queue, output)) << cups.log().toStdString();
        romaneio = scalarOfPlant(
            QStringLiteral("SELECT MIN(SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.ROMANEIO WHERE CODIGO_EMPRESA = 1"));
        opened = std::make_unique<OpenWindow>(1);
        w = opened->window;
    }
    void TearDown() override
    {
        // Also runs after a skipped SetUp, when opened and queue are still empty. The window goes
        // before its queue, and the removal's result is ignored because a test may have deleted
        // the queue already.
        opened.reset();
        if (!queue.isEmpty() && PrivateCups::instance().running())
            PrivateCups::instance().run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
    }
    QString scalarOfPlant(const QString& sql)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-sql"),
                {QStringLiteral("--db"), demoPlant().path(), sql});
        p.waitForFinished(60000);
        // The value is the last line of the output, whatever is printed above it.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').last().trimmed();
    }
    // The load list typed into its field, as a user types it, then the print button clicked.
    void typeLoadListAndPrint(std::function<void(QPrintDialog*)> inDialog)
    {
        w->nEdit1->setFocus(Qt::MouseFocusReason);
        // Selects what the field holds, so the typed digits replace it instead of being added to
        // it.
        QTest::keyClick(w->nEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->nEdit1, romaneio);
        ASSERT_EQ(QString::number(w->nEdit1->value(), 'f', 0), romaneio);
        // Set up before the click, because the dialog is modal and the click may not return until
        // it closes.
        whenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
                  [inDialog] { inDialog(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())); }, 60000);
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    }

    static inline int count = 0;
    testsupport::RecordMessages recorded;
    QString queue, output, romaneio;
    std::unique_ptr<OpenWindow> opened;
    shipping::TF_RExpedicao* w = nullptr;
};

TEST_F(WindowPrintCupsTest, ThePrintButtonPrintsTheLoadListThroughTheQueue)
{
    QString chosen;
    bool native = false;
    typeLoadListAndPrint([&](QPrintDialog* d) {
        chosen = d->printer()->printerName();
        // Native format means the job goes to the print system; a PDF format would have Qt write a
        // file itself and bypass the queue.
        native = d->printer()->outputFormat() == QPrinter::NativeFormat;
        // For a person to look at: KORVO_SCREENSHOTS=<folder> xvfb-run bin/test_shipping_window_cups
        if (const QString folder = qEnvironmentVariable("KORVO_SCREENSHOTS"); !folder.isEmpty())
            d->grab().save(QDir(folder).filePath(QStringLiteral("impressao_cups.png")));
        d->accept();
    });
    EXPECT_EQ(chosen, queue) << "the print system's default printer is offered";
    EXPECT_TRUE(native);
    // The daemon prints after the dialog has closed, so the file is awaited for up to a minute.
    for (int i = 0; i < 600 && !QFileInfo::exists(output); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(QFileInfo::exists(output)) << "the queue wrote no file\n"
                                           << PrivateCups::instance().log().toStdString();
    EXPECT_TRUE(recorded.messages().empty());

    QTemporaryDir dir;
    const QString batch = dir.filePath(QStringLiteral("lote.pdf"));
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-report"),
            {QStringLiteral("--db"), demoPlant().path(), QStringLiteral("--empresa"), QStringLiteral("1"),
             QStringLiteral("--romaneio"), romaneio, QStringLiteral("--pdf"), batch});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto printed = pagesOf(output), expected = pagesOf(batch);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(printed.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        // Equal line counts are required before the loop indexes both pages with the same number.
        ASSERT_EQ(printed[p].size(), expected[p].size()) << "page " << p + 1;
        for (qsizetype i = 0; i < expected[p].size(); ++i)
            EXPECT_TRUE(reporttest::sameLineAsWritten(printed[p][i], expected[p][i]))
                << "page " << p + 1 << "\nprinted: " << printed[p][i].toStdString()
                << "\nbatch:   " << expected[p][i].toStdString();
    }
}

struct FaultCase {
    const char* name;
    std::function<void(const QString& queue)> fault;  // done while the dialog is up, the queue chosen
    // The start of the expected text, with %1 standing for the queue's name.
    const char16_t* message;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class PrinterFaultTest : public WindowPrintCupsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PrinterFaultTest, ToldInPortugueseAndNothingPrinted)
{
    typeLoadListAndPrint([&](QPrintDialog* d) {
        // The fault comes after the dialog has chosen the queue and before it is accepted, so the
        // window finds the printer changed at the moment of printing.
        GetParam().fault(queue);
        d->accept();
    });
    QStringList texts;
    for (const auto& m : recorded.messages())
        texts << m.text;
    EXPECT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    // value(0) gives an empty string when no message was recorded, so the check fails without
    // reading past the list.
    EXPECT_TRUE(texts.value(0).startsWith(QString::fromUtf16(GetParam().message).arg(queue)))
        << texts.join(u'|').toStdString();
    // A job sent by mistake would reach the file only after a delay, so its absence is checked a
    // second later.
    QTest::qWait(1000);
    EXPECT_FALSE(QFileInfo::exists(output)) << "a job was printed";
}

// A stopped queue is still known to the daemon, while a removed one is not, hence two different
// messages.
INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterFaultTest,
    ::testing::Values(
        FaultCase{"queueStopped",
                  [](const QString& queue) { PrivateCups::instance().run(QStringLiteral("cupsdisable"), {queue}); },
                  u"A impressora \"%1\" está parada e não imprime agora."},
        FaultCase{"printerRemoved",
                  [](const QString& queue) {
                      PrivateCups::instance().run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
                  },
                  u"A impressora \"%1\" não foi encontrada."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
