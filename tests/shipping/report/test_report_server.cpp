// The whole plant's report on the PostgreSQL server: opening it and laying out its first
// pages leaves the shipping rows on the connection (a statement run while they stream would
// have the driver read every one of them into memory first, and rows read off the socket far
// ahead of the reader pile up in memory too), and the report read to its end prints what
// the embedded plant prints.

#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/database.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "platform/report/generator.h"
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
    db->afterConnect = [](Database&) {
        Query q;
        q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
        q.execSql();
        q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(1); END;"));
        q.execSql();
    };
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

}  // namespace
