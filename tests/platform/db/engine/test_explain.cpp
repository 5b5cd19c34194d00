// explainQuery(): the plan is the one of the engine the query's database runs on, asked in
// that engine's own words, with the query's parameters bound. EXPLAIN ANALYZE runs the
// statement, so only a row-returning statement gets it.

#include "engine_fixture.h"

#include "platform/db/explain.h"
#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"
#include "tests/support/postgres_server.h"

#include <QRegularExpression>

using namespace engine_test;

namespace {

constexpr const char* kByOrderOfClient =
    "SELECT P.OBSERVACAO FROM KORVO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :SEQ "
    "AND P.CODIGO_CLIENTE IN (SELECT X.CODIGO_CLIENTE FROM KORVO_VEN.PEDIDO X WHERE X.PESO > :PESO)";

void bind(Query& q)
{
    q.paramByName("SEQ"_q).setFloat(1);
    q.paramByName("PESO"_q).setFloat(1);
}

using ExplainSqlite = EngineTest;

// SQLite's EXPLAIN QUERY PLAN rows come as a tree: a step under its parent, two blanks
// deeper. It has no analysing mode, so Analyze shows the same plan.
TEST_F(ExplainSqlite, PlanTreeOfTheTranslatedStatement)
{
    Query q("Data_Base"_q);
    q.setSql(QString::fromUtf8(kByOrderOfClient));
    bind(q);
    const QString plan = explainQuery(q);
    const QStringList lines = plan.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("SEARCH P USING "_q)) << plan.toStdString();
    // The subquery's scan is a child of the subquery's step (a whole line matches).
    const qsizetype sub = lines.indexOf(QRegularExpression(QStringLiteral("\\S.*SUBQUERY.*")));
    ASSERT_GE(sub, 0) << plan.toStdString();
    ASSERT_LT(sub + 1, lines.size()) << plan.toStdString();
    EXPECT_TRUE(lines[sub + 1].startsWith("  SCAN X"_q)) << plan.toStdString();
    EXPECT_EQ(explainQuery(q, ExplainMode::Analyze), plan);
    // Asking for the plan runs nothing.
    EXPECT_FALSE(q.active());
}

class ExplainPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_POSTGRES();
        server_ = std::make_unique<korvo_test::PostgresDatabase>();
        platform::db::postgres::PostgresConnection conn(server_->params());
        platform::db::postgres::installOracleRuntime(conn);
        conn.executeScript(
            "CREATE SCHEMA \"KORVO_VEN\";"
            "CREATE TABLE \"KORVO_VEN\".\"PEDIDO\"(\"SEQUENCIAL_PEDIDO\" double precision PRIMARY KEY,"
            " \"CODIGO_CLIENTE\" double precision, \"OBSERVACAO\" varchar(200), \"PESO\" double precision);"
            "INSERT INTO \"KORVO_VEN\".\"PEDIDO\" VALUES (1, 10, 'Primeiro', 12.5), (2, 10, NULL, 1234.5);"_q);
        db_ = std::make_unique<Database>("Servidor"_q);
        db_->setParams(server_->params());
        db_->open();
    }

    double weightOf(int order)
    {
        Query q("Servidor"_q);
        q.setSql("SELECT PESO FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQ"_q);
        q.paramByName("SEQ"_q).setFloat(order);
        q.open();
        return q.field(0).asFloat();
    }

    std::unique_ptr<korvo_test::PostgresDatabase> server_;
    std::unique_ptr<Database> db_;
};

// The server's EXPLAIN text, line by line; Analyze adds what each step read and took.
TEST_F(ExplainPostgres, PlanAndAnalyzeOfARowReturningStatement)
{
    Query q("Servidor"_q);
    q.setSql(QString::fromUtf8(kByOrderOfClient));
    bind(q);
    const QString plan = explainQuery(q);
    EXPECT_TRUE(plan.contains("Scan"_q)) << plan.toStdString();
    EXPECT_TRUE(plan.contains("\n  "_q)) << "steps indented under their parent: " << plan.toStdString();
    EXPECT_FALSE(plan.contains("actual time"_q)) << plan.toStdString();
    const QString analyzed = explainQuery(q, ExplainMode::Analyze);
    EXPECT_TRUE(analyzed.contains("actual time"_q)) << analyzed.toStdString();
    EXPECT_TRUE(analyzed.contains("Execution Time"_q)) << analyzed.toStdString();
}

// A statement that changes rows is never run to be analysed: its plan alone is shown.
TEST_F(ExplainPostgres, AnalyzeLeavesAChangingStatementUnrun)
{
    Query q("Servidor"_q);
    q.setSql("UPDATE KORVO_VEN.PEDIDO SET PESO = PESO + 1 WHERE SEQUENCIAL_PEDIDO = :SEQ"_q);
    q.paramByName("SEQ"_q).setFloat(1);
    const QString plan = explainQuery(q, ExplainMode::Analyze);
    EXPECT_TRUE(plan.startsWith("Update on"_q)) << plan.toStdString();
    EXPECT_FALSE(plan.contains("actual time"_q)) << plan.toStdString();
    EXPECT_EQ(weightOf(1), 12.5);
}

}  // namespace
