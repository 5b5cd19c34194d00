// korvo-report, the batch road: options, refusals with the window's messages and exit
// status 2, files written only when complete.
#include "plantdb/postgres_plant.h"
#include "platform/db/postgres/postgres_driver.h"
#include "shipping/tools/report_options.h"
#include "tests/shipping/demo_plant.h"
#include "tests/support/postgres_server.h"
#include "tests/support/tmpfs_mount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using shipping::batch::parseReportOptions;

struct ToolRun {
    int exitCode;
    QString out, err;
};

ToolRun korvoReport(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-report"), args);
    if (!p.waitForFinished(120000))
        throw std::runtime_error("korvo-report did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(ReportOptions, FiltersAndDefaults)
{
    auto r = parseReportOptions({QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--pdf"), QStringLiteral("o.pdf")});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->filter.romaneio.checked);  // as the window opens: load list 0
    EXPECT_EQ(r.options->filter.romaneio.code, 0);

    r = parseReportOptions({QStringLiteral("--db"), QStringLiteral("x.db"), QStringLiteral("--xlsx"), QStringLiteral("o.xlsx"),
                            QStringLiteral("--pedido"), QStringLiteral("12"), QStringLiteral("--movimento"),
                            QStringLiteral("01/02/2026 08:30,01/02/2026 17:00"), QStringLiteral("--tipo"),
                            QStringLiteral("sintetico"), QStringLiteral("--quebra"), QStringLiteral("pedido")});
    ASSERT_TRUE(r.options);
    const auto& f = r.options->filter;
    EXPECT_FALSE(f.romaneio.checked);
    EXPECT_TRUE(f.pedido.checked);
    EXPECT_EQ(f.pedido.code, 12);
    EXPECT_TRUE(f.movimento.checked);
    EXPECT_NEAR(f.movimento.end - f.movimento.start, 8.5 / 24, 1e-9);
    EXPECT_EQ(f.printType, shipping::PrintType::Sintetico);
    EXPECT_EQ(f.quebra, shipping::Quebra::Pedido);
}

TEST(ReportOptions, RefusesBadInput)
{
    const QStringList base{QStringLiteral("--db"), QStringLiteral("x.db")};
    const QStringList bad[] = {
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--xlsx"), QStringLiteral("b.xlsx")},
        {},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--producao"), QStringLiteral("31/02/2026,01/03/2026")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--romaneio"), QStringLiteral("1x")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--tipo"), QStringLiteral("resumo")},
        {QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("--faturamento"), QStringLiteral("01/01/2026 10:00,02/01/2026")},
        {QStringLiteral("--pdf")},
    };
    for (const QStringList& args : bad) {
        const auto r = parseReportOptions(base + args);
        EXPECT_FALSE(r.options) << args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.output.startsWith(QLatin1String("korvo-report: "))) << r.output.toStdString();
    }
}

TEST(KorvoReport, WritesTheReportAndRefusesLikeTheWindow)
{
    const QString db = shipping::test::demoPlantPath();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));

    const ToolRun help = korvoReport({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--romaneio N")));

    const ToolRun ok = korvoReport({QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                                QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Total Geral:"))) << ok.out.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    EXPECT_TRUE(good.startsWith("%PDF-"));
    f.close();

    struct Refusal {
        QStringList args;
        const char16_t* message;
    };
    const Refusal refusals[] = {
        {{QStringLiteral("--regiao"), QStringLiteral("1")}, u"É Necessário escolher uma das opções!!!"},
        {{QStringLiteral("--producao"), QStringLiteral("02/01/2026,01/01/2026")}, u"Data de Produção Inválida!!!"},
        {{QStringLiteral("--op"), QStringLiteral("0")},
         u"É Necessário escolher mais uma das opções ou informar um número de Ordem de Produção!!!"},
        {{QStringLiteral("--romaneio"), QStringLiteral("0")}, u"Não há nada para Imprimir ou Usuário sem permissões!"},
        {{QStringLiteral("--romaneio"), QStringLiteral("999999")},
         u"Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!"},
        {{QStringLiteral("--linhas"), QStringLiteral("1,x")}, u"Lista de linhas inválida"},
        {{QStringLiteral("--empresa"), QStringLiteral("99"), QStringLiteral("--romaneio"), QStringLiteral("1")},
         u"Empresa 99 não encontrada"},
    };
    for (const Refusal& r : refusals) {
        const ToolRun result = korvoReport(QStringList{QStringLiteral("--db"), db, QStringLiteral("--pdf"), pdf} + r.args);
        EXPECT_EQ(result.exitCode, 2) << r.args.join(u' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf16(r.message))) << result.err.toStdString();
    }
    // None of the refused runs touched the file written before.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const QString xlsx = dir.filePath(QStringLiteral("linhas.xlsx"));
    const ToolRun sheet = korvoReport({QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                                   QStringLiteral("--tipo"), QStringLiteral("sintetico"), QStringLiteral("--xlsx"), xlsx});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    EXPECT_TRUE(QFile::exists(xlsx));
}

// The report only reads the plant: a plant on read-only media serves it, and stays byte
// for byte as it was.
TEST(KorvoReport, ReadsAPlantOnReadOnlyMedia)
{
    QTemporaryDir media, out;
    testsupport::TmpfsMount mount(media.path(), "64m");
    const QString db = media.filePath(QStringLiteral("planta.db"));
    ASSERT_TRUE(QFile::copy(shipping::test::demoPlantPath(), db));
    auto hash = [&db] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QByteArray before = hash();
    if (mount.mounted()) {
        ASSERT_TRUE(mount.makeReadOnly());
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "no read-only medium can be made here: " << mount.whyNot();
        ASSERT_TRUE(QFile::setPermissions(db, QFileDevice::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
    const ToolRun r = korvoReport({QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                                   QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Total Geral:"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(hash(), before);
    EXPECT_EQ(QDir(media.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("planta.db")});
    if (!mount.mounted())
        QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The plant copied to the test server and read through an ODBC data source, as an Oracle
// plant is reached: the same pages and totals as from the file, and the password of the
// target is nowhere in what the tool says.
TEST(KorvoReport, ReadsAPlantThroughOdbc)
{
    KORVO_REQUIRE_POSTGRES_ODBC();
    korvo_test::PostgresDatabase server;
    {
        platform::db::postgres::PostgresConnection admin(server.params());
        plantdb::copyPlantToPostgres(shipping::test::demoPlantPath(), admin, server.runPassword());
    }
    korvo_test::OdbcDataSource dsn(server, QStringLiteral("KORVO_PLANTA_RELATORIO"));
    const QString password = QString::fromLatin1(QUrl::toPercentEncoding(server.runPassword()));
    const QString target = QStringLiteral("odbc://VENDEDOR:%1@%2?dialect=postgresql").arg(password, dsn.name());

    QTemporaryDir dir;
    struct Road {
        const char* name;
        QString db;
    };
    const Road roads[] = {{"file", shipping::test::demoPlantPath()}, {"odbc", target}};
    QString totals[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(roads[i].name);
        const ToolRun r = korvoReport({QStringLiteral("--db"), roads[i].db, QStringLiteral("--usuario"), QStringLiteral("VENDEDOR"),
                                       QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"),
                                       dir.filePath(QStringLiteral("%1.pdf").arg(i))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(server.runPassword()) || r.err.contains(server.runPassword()));
        // "Relatório gravado em FILE (N páginas)." and the "Total Geral" line, the file's name apart.
        const qsizetype pages = r.out.indexOf(QStringLiteral(" ("));
        const qsizetype total = r.out.indexOf(QStringLiteral("Total Geral:"));
        ASSERT_TRUE(pages > 0 && total > pages) << r.out.toStdString();
        totals[i] = r.out.mid(pages);
    }
    EXPECT_EQ(totals[1], totals[0]);

    // A data source that is not there: the tool says so in Portuguese, without the password.
    const ToolRun missing = korvoReport({QStringLiteral("--db"), QStringLiteral("odbc://VENDEDOR:%1@KORVO_NAO_EXISTE").arg(password),
                                         QStringLiteral("--romaneio"), QStringLiteral("1"), QStringLiteral("--pdf"),
                                         dir.filePath(QStringLiteral("nenhum.pdf"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("a fonte de dados (DSN) não foi encontrada"))) << missing.err.toStdString();
    EXPECT_FALSE(missing.err.contains(server.runPassword()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nenhum.pdf"))));
}

// Given a FIFO or a device node as its output (made in a folder of the test's own, with
// the numbers of /dev/null), the tool refuses in Portuguese and the node stays what it was:
// run as root, a device node was once replaced by the report.
TEST(KorvoReport, RefusesADeviceOrFifoAsItsOutput)
{
    const QString db = shipping::test::demoPlantPath();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* option;
        bool device;
    };
    const Case cases[] = {
        {"fifo as pdf", "--pdf", false},
        {"fifo as xlsx", "--xlsx", false},
        {"device as pdf", "--pdf", true},
        {"device as xlsx", "--xlsx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device && ::geteuid() != 0)
            continue;  // device nodes need the super-user
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(c.device ? ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) : ::mkfifo(name.constData(), 0666), 0);
        QStringList args{QStringLiteral("--db"), db, QStringLiteral("--romaneio"), QStringLiteral("1"),
                         QString::fromLatin1(c.option), path};
        if (QLatin1String(c.option) == QLatin1String("--xlsx"))
            args << QStringLiteral("--tipo") << QStringLiteral("sintetico");
        const ToolRun r = korvoReport(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("não a um arquivo comum"))) << r.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        EXPECT_TRUE(c.device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode));
    }
    // Nothing but the nodes in the folder: no file was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              ::geteuid() == 0 ? 4 : 2);
}

}  // namespace
