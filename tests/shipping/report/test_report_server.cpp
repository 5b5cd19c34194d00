// The whole plant's report on the PostgreSQL server: opening it and laying out its first
// pages leaves the shipping rows on the connection (a statement run while they stream would
// have the driver read every one of them into memory first, and rows read off the socket far
// ahead of the reader pile up in memory too), and the report read to its end prints what
// the embedded plant prints. One report object printing load list after load list on one
// connection prepares its statements once.

#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/database.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "platform/report/generator.h"
#include "session/server_helpers.h"
#include "tests/shipping/demo_plant.h"
#include "tests/support/postgres_server.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace shipping;
using platform::db::Database;
using platform::db::ParamList;
using platform::db::Query;

// The module's session on a plant: "Data_Base" as KORVO, company 1.
std::unique_ptr<Database> moduleSession(const ParamList& params)
{
    auto db = std::make_unique<Database>(QStringLiteral("Data_Base"));
    db->setParams(params);
    db->afterConnect = [](Database& connected) { session::prepareSession(connected, 1); };
    db->open();
    return db;
}

// Company 1's analytic report of every movement date.
PrintRequest wholePlant()
{
    PrintRequest r;
    r.filter.empresa = 1;
    r.filter.mode = FilterMode::Region;
    r.filter.romaneio = {};
    r.filter.movimento = {true, double(QDate(1899, 12, 30).daysTo(QDate(1990, 1, 1))),
                          double(QDate(1899, 12, 30).daysTo(QDate(2100, 1, 1)))};
    r.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
    r.titulo = defaultTitle(PrintType::Analitico);
    return r;
}

struct Backend {
    QString state, waitEvent, query;
};

// What the server process of the plant's KORVO session is doing.
Backend korvoBackend(platform::db::postgres::PostgresConnection& admin, const QString& database)
{
    auto cursor = admin.query(QStringLiteral("SELECT state, COALESCE(wait_event, ''), query FROM pg_stat_activity "
                                             "WHERE datname = $1 AND usename = 'KORVO'"),
                              {platform::db::Value::text(database)}, {});
    std::vector<platform::db::Value> row;
    if (!cursor->fetch(row))
        return {};
    return {row[0].asString(), row[1].asString(), row[2].asString()};
}

TEST(ShippingReportServer, WholePlantOpensWithItsRowsLeftOnTheServer)
{
    KORVO_REQUIRE_POSTGRES();
    // Big enough that the shipping rows cannot all wait in the socket's buffers.
    plantdb::Options demo;
    demo.scale = 8;
    korvo_test::PostgresDatabase server;
    plantdb::PostgresPlantOptions options;
    options.demo = demo;
    options.loginPassword = server.runPassword();
    plantdb::createPostgresDemoPlant(server.uri(), options);
    platform::db::postgres::PostgresConnection admin(server.params());

    ShippingReport::Totals onServer;
    {
        auto session = moduleSession(server.paramsAs(QStringLiteral("KORVO"), server.runPassword()));
        // The server is still sending the shipping query's rows, and waits for the reader.
        auto expectShippingRowsWaiting = [&] {
            Backend b;
            QElapsedTimer t;
            t.start();
            do {
                b = korvoBackend(admin, server.name());
                if (b.waitEvent == QLatin1String("ClientWrite"))
                    break;
                QThread::msleep(20);
            } while (t.elapsed() < 5000);
            EXPECT_EQ(b.state.toStdString(), "active");
            EXPECT_EQ(b.waitEvent.toStdString(), "ClientWrite");
            EXPECT_TRUE(b.query.contains(QLatin1String("NUMERO_ROMANEIO"), Qt::CaseInsensitive))
                << "the statement sending is the shipping query: " << b.query.left(200).toStdString();
        };
        ShippingReport report;  // the logo read from the plant, as the window reads it
        ASSERT_TRUE(report.open(wholePlant()));
        {
            SCOPED_TRACE("opened");
            expectShippingRowsWaiting();
        }
        {
            // The preview's first pages: the header's logo read no statement, and the rows
            // come off the connection as the layout reads them, not far ahead of it.
            SCOPED_TRACE("pages laid out, as the preview shows them");
            platform::report::Generator preview(report.report());
            preview.runUntil(30);
            ASSERT_GE(preview.completedPages(), 30);
            expectShippingRowsWaiting();
        }

        QTemporaryDir dir;
        EXPECT_GT(report.writePdf(dir.filePath(QStringLiteral("r.pdf"))), 10);
        onServer = report.totalGeral();
    }

    (void)test::demoPlantPath();  // the plant's server objects on the embedded engine
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plant.db"));
    plantdb::createDemoDatabase(file, demo);
    ParamList params;
    params.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    params.set(QStringLiteral("DATABASE NAME"), file);
    params.set(QStringLiteral("USER NAME"), QStringLiteral("KORVO"));
    auto session = moduleSession(params);
    ShippingReport report;
    ASSERT_TRUE(report.open(wholePlant()));
    report.writePdf(dir.filePath(QStringLiteral("r.pdf")));
    const ShippingReport::Totals embedded = report.totalGeral();
    EXPECT_GT(embedded.quantidade, 0);
    EXPECT_NEAR(onServer.peso, embedded.peso, 1e-6);
    EXPECT_NEAR(onServer.pesoBruto, embedded.pesoBruto, 1e-6);
    EXPECT_EQ(onServer.quantidade, embedded.quantidade);
    EXPECT_EQ(onServer.qtdeLote, embedded.qtdeLote);
}

// A report window prints load list after load list with one report object: its statements
// are prepared on the connection by the first print and reused by the next ones, and each
// print reads the lot summary of its own load list, sent behind its shipping query.
TEST(ShippingReportServer, PrintsOnOneConnectionPrepareTheirStatementsOnce)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase server;
    plantdb::PostgresPlantOptions options;
    options.demo.scale = 1;
    options.loginPassword = server.runPassword();
    plantdb::createPostgresDemoPlant(server.uri(), options);
    auto session = moduleSession(server.paramsAs(QStringLiteral("KORVO"), server.runPassword()));

    std::vector<double> lists;
    {
        Query q;
        q.setSql(QStringLiteral(
            "SELECT DISTINCT P.SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
            "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE P.CODIGO_EMPRESA = 1 AND IP.SEQUENCIAL_PEDIDO = "
            "P.SEQUENCIAL_PEDIDO AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO ORDER BY 1"));
        q.open();
        for (; !q.eof() && lists.size() < 3; q.next())
            lists.push_back(q.field(0).asFloat());
    }
    ASSERT_EQ(lists.size(), 3u);
    // Asked on the session's own connection, where the statements are prepared.
    auto prepared = [&] {
        auto cursor = session->connection().query(QStringLiteral("SELECT count(*) FROM pg_prepared_statements"), {},
                                                  {});
        std::vector<platform::db::Value> row;
        EXPECT_TRUE(cursor->fetch(row));
        return row.at(0).asInteger();
    };

    ShippingReport report;
    report.setLogoSource([] { return std::optional<QImage>(); });
    struct Printed {
        ShippingReport::Totals totals;
        double lotSummaryRows = 0;
    };
    auto print = [&](double romaneio) {
        PrintRequest r;
        r.filter.empresa = 1;
        r.filter.mode = FilterMode::Region;
        r.filter.romaneio = {true, romaneio};
        r.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
        r.titulo = defaultTitle(PrintType::Analitico);
        Printed p;
        if (!report.open(r))
            return p;
        platform::report::Generator gen(report.report());
        gen.run();
        p.totals = report.totalGeral();
        Query& lots = report.Q_ResumoAbate();
        EXPECT_TRUE(lots.active()) << "the last band did not read the lot summary";
        for (lots.first(); lots.active() && !lots.eof(); lots.next())
            ++p.lotSummaryRows;
        return p;
    };
    const Printed first = print(lists[0]);
    const qint64 afterFirst = prepared();  // the count's own statement included
    EXPECT_GT(first.totals.quantidade, 0);
    EXPECT_GT(first.lotSummaryRows, 0);
    const Printed second = print(lists[1]);
    const Printed third = print(lists[2]);
    const Printed again = print(lists[0]);
    EXPECT_EQ(prepared(), afterFirst);
    EXPECT_GT(second.lotSummaryRows + third.lotSummaryRows, 0);
    EXPECT_EQ(again.totals.quantidade, first.totals.quantidade);
    EXPECT_NEAR(again.totals.peso, first.totals.peso, 1e-9);
    EXPECT_EQ(again.lotSummaryRows, first.lotSummaryRows);
    EXPECT_FALSE(second.totals.peso == first.totals.peso && third.totals.peso == first.totals.peso)
        << "three load lists printed alike";
}

}  // namespace
