// Forward-only queries: the same rows and typed values as a query that keeps its rows,
// the operations that need another row refused without harm, and the untyped-column rule.

#include "engine_fixture.h"

using namespace engine_test;

namespace {

using ForwardOnlyTest = EngineTest;

// What one pass over a query yields, held as copies. A forward-only query has no row to go back
// to, so two queries can be compared afterwards just from what was saved on the way.
struct Walk {
    std::vector<std::vector<Value>> rows;  // copies of every field, row by row
    // Types are taken twice because an untyped column can go from Unknown to a real type during
    // the walk.
    std::vector<FieldType> typesAtOpen;
    std::vector<FieldType> typesAtEnd;
    std::vector<QString> texts;  // asString() of every field, as reports print them
};

// Opens the query, saves each row before next() gives it up, and closes it. The types at the end
// are read past the last row, where a forward-only query still answers dataType() although value()
// is refused.
Walk walk(Query& q)
{
    Walk w;
    q.open();
    for (int c = 0; c < q.fieldCount(); ++c)
        w.typesAtOpen.push_back(q.field(c).dataType());
    for (; !q.eof(); q.next()) {
        std::vector<Value> row;
        for (int c = 0; c < q.fieldCount(); ++c) {
            row.push_back(q.field(c).value());
            w.texts.push_back(q.field(c).asString());
        }
        w.rows.push_back(std::move(row));
    }
    for (int c = 0; c < q.fieldCount(); ++c)
        w.typesAtEnd.push_back(q.field(c).dataType());
    q.close();
    return w;
}

// One statement run both ways. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores; rows is the count the statement must return.
struct SameRowsCase {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, Value>> params;
    std::size_t rows;
};

class ForwardOnlySameRows : public EngineTest, public ::testing::WithParamInterface<SameRowsCase> {};

TEST_P(ForwardOnlySameRows, AsTheQueryThatKeepsItsRows)
{
    const SameRowsCase& c = GetParam();
    // The table created as KORVO_VEN__NOTA is the one the statements call KORVO_VEN.NOTA. Short,
    // long and null values follow one another, so leftovers of a previous row would show: 'curto'
    // is followed by a longer text, then by 'Pão', then by a null.
    plant_.exec("CREATE TABLE \"KORVO_VEN__NOTA\"(ID NUMBER(10), TEXTO VARCHAR2(200), DADOS BLOB, QUANDO DATE);"
                "INSERT INTO \"KORVO_VEN__NOTA\" VALUES (1, 'curto', x'01', 45306.5),"
                " (2, 'um texto bem mais comprido que o primeiro', x'0203040506', NULL),"
                " (3, 'Pão', NULL, 45307), (4, NULL, x'07', 45308.25), (5, 'ação à vista', x'08', NULL);");
    // The mode is set before walk() opens the query, since an open query refuses to change it.
    auto run = [&](bool forwardOnly) {
        Query q;
        q.setUniDirectional(forwardOnly);
        q.setSql(QString::fromUtf8(c.sql));
        for (const auto& [name, value] : c.params)
            q.paramByName(QString::fromUtf8(name)).setValue(value);
        return walk(q);
    };
    const Walk kept = run(false);
    const Walk forward = run(true);
    // Checked first because two empty results would also compare equal and prove nothing.
    ASSERT_EQ(kept.rows.size(), c.rows) << "the statement must return rows to compare";
    EXPECT_EQ(forward.rows, kept.rows);
    EXPECT_EQ(forward.texts, kept.texts);
    EXPECT_EQ(forward.typesAtOpen, kept.typesAtOpen);
    EXPECT_EQ(forward.typesAtEnd, kept.typesAtEnd);
}

// In the untyped case the bound value alone gives V its type. IDs 1 and 4 yield null, so the walk
// starts with a null, meets text at 2 and 3, and meets a null again after the type is known.
INSTANTIATE_TEST_SUITE_P(
    Statements, ForwardOnlySameRows,
    ::testing::Values(
        SameRowsCase{"orders",
                     "SELECT SEQUENCIAL_PEDIDO, CODIGO_CLIENTE, OBSERVACAO, DATA_PEDIDO, PESO, FOTO "
                     "FROM KORVO_VEN.PEDIDO ORDER BY SEQUENCIAL_PEDIDO DESC",
                     {},
                     3},
        SameRowsCase{"notes", "SELECT ID, TEXTO, DADOS, QUANDO FROM KORVO_VEN.NOTA ORDER BY ID", {}, 5},
        SameRowsCase{"expressions",
                     "SELECT ID * 1.5 AS METADE, UPPER(TEXTO) AS GRITO, QUANDO + 1 AS DEPOIS, "
                     "NVL(TEXTO, 'sem texto') AS T FROM KORVO_VEN.NOTA ORDER BY ID DESC",
                     {},
                     5},
        SameRowsCase{"parameters",
                     "SELECT OBSERVACAO, PESO FROM KORVO_VEN.PEDIDO WHERE CODIGO_CLIENTE = :CLIENTE "
                     "AND DATA_PEDIDO >= :DESDE ORDER BY 1",
                     {{"CLIENTE", Value::number(10)}, {"DESDE", Value::dateTime(45306)}},
                     2},
        SameRowsCase{"untyped",
                     "SELECT ID, CASE WHEN ID IN (1, 4) THEN NULL ELSE :VALOR END AS V FROM KORVO_VEN.NOTA ORDER BY ID",
                     {{"VALOR", Value::text("ação"_q)}},
                     5}),
    [](const ::testing::TestParamInfo<SameRowsCase>& info) { return std::string(info.param.name); });

TEST_F(ForwardOnlyTest, OperationsThatNeedAnotherRowAreRefusedAndChangeNothing)
{
    struct Refused {
        const char* name;
        std::function<void(Query&)> op;
    };
    // The operations run from the second row, which is index 1 for moveTo() and valueAt() but 2
    // for recNo(). Index 0 is thus already gone and index 2 not yet reached.
    const std::vector<Refused> refused = {
        {"first", [](Query& q) { q.first(); }},
        {"prior", [](Query& q) { q.prior(); }},
        {"last", [](Query& q) { q.last(); }},
        {"moveTo backwards", [](Query& q) { q.moveTo(0); }},
        {"valueAt of an earlier row", [](Query& q) { q.valueAt(0, 0); }},
        {"valueAt of a later row", [](Query& q) { q.valueAt(2, 0); }},
        {"bookmark", [](Query& q) { q.bookmark(); }},
        {"gotoBookmark", [](Query& q) { q.gotoBookmark(1); }},
        {"fetchMore", [](Query& q) { q.fetchMore(1); }},
        {"recordCount before the end", [](Query& q) { q.recordCount(); }},
        {"cached edit",
         [](Query& q) {
             // The refusal may come from either of these two calls; the test accepts whichever
             // raises first.
             q.setCachedUpdates(true);
             q.field(1).setValue(Value::text("outro"_q));
         }},
    };
    // A new query is opened for each operation, so one refusal cannot affect the next.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        Query q;
        q.setUniDirectional(true);
        q.setSql("SELECT SEQUENCIAL_PEDIDO, OBSERVACAO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
        q.open();
        q.next();
        QString message;
        EXPECT_EQ(errorOf([&] { r.op(q); }, &message), ErrorCode::General);
        // General is also used for other errors, so the word in the message shows that the refusal
        // is about the mode.
        EXPECT_TRUE(message.contains("unidirecional"_q)) << message.toStdString();
        // Still on the second row, and still walking forward.
        EXPECT_EQ(q.recNo(), 2);
        EXPECT_FALSE(q.eof());
        EXPECT_EQ(q.field(0).asInteger(), 2);
        EXPECT_TRUE(q.field(1).isNull());
        q.next();
        EXPECT_EQ(q.field(0).asInteger(), 3);
        EXPECT_EQ(q.field(1).asString(), "Pão de açúcar"_q);
    }
}

TEST_F(ForwardOnlyTest, WalksForwardAndEndsWithoutACurrentRow)
{
    Query q;
    EXPECT_FALSE(q.uniDirectional());
    q.setUniDirectional(true);
    q.setSql("SELECT SEQUENCIAL_PEDIDO, OBSERVACAO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    q.open();
    // The mode is fixed while the query is open; the refused change must leave it as it was.
    EXPECT_EQ(errorOf([&] { q.setUniDirectional(false); }), ErrorCode::General);
    EXPECT_TRUE(q.uniDirectional());
    EXPECT_FALSE(q.isEmpty());
    EXPECT_TRUE(q.bof());
    q.first();  // not moved yet: nothing to go back to
    EXPECT_EQ(q.recNo(), 1);
    // Row index 0 is the current row, so valueAt() may read it, and doing so fetches nothing more:
    // the count stays at 1.
    EXPECT_EQ(q.valueAt(0, 1), Value::text("Primeiro"_q));
    EXPECT_EQ(q.fetchedCount(), 1);

    // Moving forward is allowed. Index 2 is the third row, hence recNo() 3, and the row skipped on
    // the way is gone.
    q.moveTo(2);
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 3);
    const Value kept = q.field(1).value();

    // Stepping past the last row leaves recNo() at 3 and makes recordCount() available, but there
    // is no current row any more: reading a field raises an error instead of showing the last
    // value.
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.fetchedAll());
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(kept, Value::text("Pão de açúcar"_q)) << "a copy outlives the row";
    QString message;
    EXPECT_EQ(errorOf([&] { q.field(1).value(); }, &message), ErrorCode::General);
    EXPECT_TRUE(message.contains("unidirecional"_q)) << message.toStdString();
    // The same call was accepted right after opening; now the walk has moved, so the first row
    // cannot be had again.
    EXPECT_EQ(errorOf([&] { q.first(); }), ErrorCode::General);
    q.next();
    EXPECT_TRUE(q.eof());

    // Reopened, it starts over; switched off, it keeps its rows again.
    q.close();
    q.open();
    EXPECT_EQ(q.field(1).asString(), "Primeiro"_q);
    q.close();
    q.setUniDirectional(false);
    q.open();
    q.last();
    q.prior();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

// With no rows at all, fields read as null and recNo() is 0, unlike the end of a walk over rows,
// where reading a value is an error. recordCount() and first() work too, since the end is already
// known.
TEST_F(ForwardOnlyTest, EmptyResultReadsNullsAndCountsNothing)
{
    Query q;
    q.setUniDirectional(true);
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE CODIGO_CLIENTE = :CLIENTE"_q);
    q.paramByName("CLIENTE"_q).setInteger(99);
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_EQ(q.recordCount(), 0);
    q.first();

    // Same statement, another value: the parameters are bound on each open.
    q.paramByName("CLIENTE"_q).setInteger(20);
    // The query was not closed in between, yet this open must run the statement again: client 20
    // has one order, number 3, where client 99 had none.
    q.open();
    EXPECT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field(0).asInteger(), 3);
}

TEST_F(ForwardOnlyTest, UntypedColumnTakesTheTypeOfItsFirstValueWhenThatRowIsReached)
{
    // Row 1 holds a null in the untyped column; row 2 the first value.
    Query q;
    q.setUniDirectional(true);
    q.setSql("SELECT SEQUENCIAL_PEDIDO, CASE WHEN SEQUENCIAL_PEDIDO = 1 THEN NULL ELSE :VALOR END AS V "
             "FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    q.paramByName("VALOR"_q).setValue(Value::text("ação"_q));
    q.open();
    // A precondition rather than the point of the test: if the column had a type from the start,
    // the change at row 2 could not be seen.
    ASSERT_EQ(q.field(1).dataType(), FieldType::Unknown) << "the translator typed the expression: choose another";
    EXPECT_TRUE(q.field(1).isNull());
    q.next();
    EXPECT_EQ(q.field(1).dataType(), FieldType::String);
    EXPECT_EQ(q.field(1).value(), Value::text("ação"_q));
    q.next();
    EXPECT_EQ(q.field(1).dataType(), FieldType::String);
    EXPECT_EQ(q.field(1).asString(), "ação"_q);
}

}  // namespace
