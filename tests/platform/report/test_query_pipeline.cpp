// A report fed by a database query through the query pipeline (real SQLite file).

#include "platform/db/database.h"
#include "platform/db/driver.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/report/generator.h"
#include "platform/report/query_pipeline.h"
#include "platform/report/report.h"

#include "report_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace platform::report;

namespace {

TEST(QueryPipeline, GroupsAndSumsFromADatabaseQuery)
{
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    // DATA_PRODUCAO is a day count (45352 = 01/03/2024); one weight is null.
    sqlite3_exec(raw, R"SQL(
        CREATE TABLE "DUAL"(DUMMY VARCHAR2(1)); INSERT INTO "DUAL" VALUES ('X');
        CREATE TABLE "KORVO_PCP__CAIXA"(PEDIDO NUMBER(10), CAIXA VARCHAR2(30), PESO NUMBER(12,3), DATA_PRODUCAO DATE);
        INSERT INTO "KORVO_PCP__CAIXA" VALUES (10, '000123', 1.5, 45352);
        INSERT INTO "KORVO_PCP__CAIXA" VALUES (10, '000124', NULL, 45352);
        INSERT INTO "KORVO_PCP__CAIXA" VALUES (11, '000200', 2.25, 45353);
    )SQL",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    platform::db::Database db(QStringLiteral("Data_Base"));
    platform::db::ParamList params;
    params.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    params.set(QStringLiteral("DATABASE NAME"), path);
    db.setParams(params);
    platform::db::Query q;
    q.setSql(QStringLiteral("SELECT PEDIDO, CAIXA, PESO, DATA_PRODUCAO FROM KORVO_PCP.CAIXA ORDER BY PEDIDO, CAIXA"));
    q.open();

    QueryPipeline pipe(&q);
    Report r;
    r.setPipeline(&pipe);
    r.detail().setHeight(mm(4));
    r.detail().addField(QStringLiteral("caixa"), 0, 0, mm(30), mm(4));  // names ignore case
    r.detail()
        .addField(QStringLiteral("PESO"), mm(35), 0, mm(30), mm(4))
        ->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    r.detail().addField(QStringLiteral("DATA_PRODUCAO"), mm(70), 0, mm(30), mm(4));
    Group& g = r.addGroup(QStringLiteral("PEDIDO"));
    g.footer().setHeight(mm(4));
    g.footer().addLabel(QStringLiteral("Pedido"), 0, 0, mm(20), mm(4));
    g.footer().addField(QStringLiteral("PEDIDO"), mm(20), 0, mm(10), mm(4));
    g.footer()
        .addSum(QStringLiteral("PESO"), &g, mm(35), 0, mm(30), mm(4))
        ->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    Generator gen(r);
    gen.run();
    EXPECT_EQ(reporttest::allLines(gen.document()),
              (QStringList{QStringLiteral("000123 1,500 01/03/2024"), QStringLiteral("000124 01/03/2024"),
                           QStringLiteral("Pedido 10 1,500"), QStringLiteral("000200 2,250 02/03/2024"),
                           QStringLiteral("Pedido 11 2,250")}));
}

}  // namespace
