// korvo-catalog as a user runs it.
#include "services/catalogue.h"
#include "services/summary.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KORVO_BINARY_DIR") + QStringLiteral("/bin/korvo-catalog"), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CatalogTool, SummaryPrintsWhatTheRegistryHolds)
{
    const ToolRun r = tool({QStringLiteral("summary")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    services::registerCatalogue(services::CatalogueSettings{});
    const QString expected = services::formatCounts(services::countsFromRegistry());
    services::releaseCatalogue();
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.out.contains(QStringLiteral("| `WSCargas` | 468 | 234 | 89 | 91 | 0 | 117 | 36 |")))
        << r.out.toStdString();
}

TEST(CatalogTool, WsdlAndXmlCommands)
{
    QTemporaryDir dir;
    const ToolRun wsdl = tool(
        {QStringLiteral("wsdl"), QStringLiteral("ICargas"), dir.filePath(QStringLiteral("c.wsdl"))});
    EXPECT_EQ(wsdl.exitCode, 0) << wsdl.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("c.wsdl"))));
    const ToolRun xml = tool(
        {QStringLiteral("xml"), QStringLiteral("WS_PamCard.requestTO"), dir.filePath(QStringLiteral("r.xml"))});
    EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();
    EXPECT_TRUE(xml.out.contains(QStringLiteral("sem diferença"))) << xml.out.toStdString();

    const ToolRun unknown = tool({QStringLiteral("wsdl"), QStringLiteral("IPortaQueNaoExiste")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("porta desconhecida"))) << unknown.err.toStdString();
    const ToolRun notAClass = tool(
        {QStringLiteral("xml"), QStringLiteral("ArrayOfint"), dir.filePath(QStringLiteral("a.xml"))});
    EXPECT_EQ(notAClass.exitCode, 1);
    EXPECT_EQ(tool({}).exitCode, 2);
}

// A provider host that cannot stand in a namespace (a quote ended the namespace declaration
// and left a malformed WSDL behind) is reported and replaced by the reserved host, so what
// the tool writes stays well formed.
TEST(CatalogTool, ProviderHostThatNoNamespaceCanHold)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("korvo"));
    QFile conf(dir.filePath(QStringLiteral("korvo/catalogo.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("ravex_host = frota\"<&.example.org\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    const QString file = dir.filePath(QStringLiteral("r.wsdl"));
    const ToolRun r = tool({QStringLiteral("wsdl"), QStringLiteral("SiviraFullWebServiceSoap"), file}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("ravex_host: o endereço \"frota\"<&.example.org\" contém o caractere '\"'")))
        << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    while (!x.atEnd())
        x.readNext();
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    f.seek(0);
    EXPECT_TRUE(f.readAll().contains("rastreamento.invalid"));
}

}  // namespace
