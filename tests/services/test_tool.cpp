// korvo-catalog as a user runs it.
#include "services/catalogue.h"
#include "services/summary.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun tool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KORVO_BINARY_DIR") + QStringLiteral("/bin/korvo-catalog"), args);
    if (!p.waitForFinished(120000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
}

TEST(CatalogTool, SummaryPrintsWhatTheRegistryHolds)
{
    const ToolRun r = tool({ QStringLiteral("summary") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    services::registerCatalogue(services::CatalogueSettings{});
    const QString expected = services::formatCounts(services::countsFromRegistry());
    services::releaseCatalogue();
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(r.out.contains(QStringLiteral("| `WSCargas` | 468 | 234 | 89 | 91 | 0 | 117 | 36 |"))) << r.out.toStdString();
}

TEST(CatalogTool, WsdlAndXmlCommands)
{
    QTemporaryDir dir;
    const ToolRun wsdl = tool({ QStringLiteral("wsdl"), QStringLiteral("ICargas"), dir.filePath(QStringLiteral("c.wsdl")) });
    EXPECT_EQ(wsdl.exitCode, 0) << wsdl.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("c.wsdl"))));
    const ToolRun xml = tool({ QStringLiteral("xml"), QStringLiteral("WS_PamCard.requestTO"), dir.filePath(QStringLiteral("r.xml")) });
    EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();
    EXPECT_TRUE(xml.out.contains(QStringLiteral("sem diferença"))) << xml.out.toStdString();

    const ToolRun unknown = tool({ QStringLiteral("wsdl"), QStringLiteral("IPortaQueNaoExiste") });
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("porta desconhecida"))) << unknown.err.toStdString();
    const ToolRun notAClass = tool({ QStringLiteral("xml"), QStringLiteral("ArrayOfint"), dir.filePath(QStringLiteral("a.xml")) });
    EXPECT_EQ(notAClass.exitCode, 1);
    EXPECT_EQ(tool({}).exitCode, 2);
}

}  // namespace
