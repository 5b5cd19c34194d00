// A text column compared with a parameter: the statement is translated for the kind of
// value bound (text, number, null, none known), the rows are those the comparison that
// decides at run time returns, and a text bound against an indexed text column is looked
// up through the index.

#include "engine_fixture.h"

#include "platform/db/sqlite/sqlite_driver.h"
#include "platform/db/translation_cache.h"

using namespace engine_test;

namespace {

// The column is text, so ORDER BY 1 sorts as text: 0001 comes before 1, and 0002 before 10. The
// expected lists follow that order.
const QString kByBox = "SELECT NUMERO_CAIXA FROM KORVO_VEN.CAIXA_EXPEDIDA WHERE NUMERO_CAIXA = :CAIXA ORDER BY 1"_q;
const QString kBoxIn = "SELECT NUMERO_CAIXA FROM KORVO_VEN.CAIXA_EXPEDIDA WHERE NUMERO_CAIXA IN (:A, :B) ORDER BY 1"_q;

// Each case is checked twice with the same expected rows: bind sets up a Query, while travels
// gives the values directly to the driver.
struct KindCase {
    const char* name;
    QString sql;
    std::function<void(Query&)> bind;
    std::vector<Value> travels;  // the values bound, in marker order, as they reach SQLite
    QStringList expected;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

std::vector<KindCase> kindCases()
{
    return {
        {"TextMatchesOnlyTheSameText",
         kByBox,
         [](Query& q) { q.paramByName("CAIXA"_q).setString("0001"_q); },
         {Value::text("0001"_q)},
         {"0001"_q}},
        {"TextTypedByItsValue",
         kByBox,
         [](Query& q) { q.paramByName("CAIXA"_q).setValue(Value::text("1"_q)); },
         {Value::text("1"_q)},
         {"1"_q}},
        // Oracle reads the text column as a number against a number.
        {"NumberComparesAsNumbers",
         kByBox,
         [](Query& q) { q.paramByName("CAIXA"_q).setFloat(1); },
         {Value::number(1)},
         {"0001"_q, "1"_q}},
        {"IntegerComparesAsNumbers",
         kByBox,
         [](Query& q) { q.paramByName("CAIXA"_q).setInteger(10); },
         {Value::integer(10)},
         {"10"_q}},
        {"TextConvertedToANumberParameter",
         kByBox,
         [](Query& q) {
             Param& p = q.paramByName("CAIXA"_q);
             p.setString("2"_q);
             p.setDataType(FieldType::Float);
         },
         {Value::number(2)},
         {"0002"_q}},
        {"NullOfATextParameter",
         kByBox,
         [](Query& q) {
             Param& p = q.paramByName("CAIXA"_q);
             p.setString("x"_q);
             p.setNull();
         },
         {Value()},
         {}},
        {"NullWithoutAType", kByBox, [](Query& q) { q.paramByName("CAIXA"_q).setValue(Value()); }, {Value()}, {}},
        {"EmptyTextIsNull", kByBox, [](Query& q) { q.paramByName("CAIXA"_q).setString(QString()); }, {Value()}, {}},
        {"ListOfTexts",
         kBoxIn,
         [](Query& q) {
             q.paramByName("A"_q).setString("10"_q);
             q.paramByName("B"_q).setString("0002"_q);
         },
         {Value::text("10"_q), Value::text("0002"_q)},
         {"0002"_q, "10"_q}},
        {"ListOfNumbers",
         kBoxIn,
         [](Query& q) {
             q.paramByName("A"_q).setInteger(1);
             q.paramByName("B"_q).setFloat(2);
         },
         {Value::integer(1), Value::number(2)},
         {"0001"_q, "0002"_q, "1"_q}},
        // Kinds mixed: the first value decides when the statement runs.
        {"ListOfMixedKinds",
         kBoxIn,
         [](Query& q) {
             q.paramByName("A"_q).setString("1"_q);
             q.paramByName("B"_q).setInteger(2);
         },
         {Value::text("1"_q), Value::integer(2)},
         {"1"_q}},
    };
}

class ParameterKinds : public EngineTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override
    {
        // The base goes first because plant_ is used right after it. KORVO_VEN.CAIXA_EXPEDIDA in
        // the Oracle text is the table named here with a double underscore between schema and
        // name.
        EngineTest::SetUp();
        plant_.exec("CREATE TABLE \"KORVO_VEN__CAIXA_EXPEDIDA\"(NUMERO_CAIXA VARCHAR2(20), PESO NUMBER(12,3));"
                    "CREATE INDEX IX_CAIXA_NUMERO ON \"KORVO_VEN__CAIXA_EXPEDIDA\"(NUMERO_CAIXA);"
                    "INSERT INTO \"KORVO_VEN__CAIXA_EXPEDIDA\" VALUES ('0001', 1), ('1', 2), ('0002', 3), ('10', 4);");
    }

    // Casting to a reference throws std::bad_cast if the fixture's connection is of another
    // driver, so a wrong set-up can't go on with a null pointer.
    sqlite::SqliteConnection& connection() { return dynamic_cast<sqlite::SqliteConnection&>(db_->connection()); }

    // Rows of a translation of `oracle` run through the driver, each parameter with its
    // value (given in order of first appearance) at every marker that names it.
    QStringList rowsOf(const QString& oracle, const sql::Translation& t, const std::vector<Value>& byParameter)
    {
        // A translation may repeat a parameter, so t.parameters has a name for each marker while
        // byParameter has one value per name. An unknown name gives -1, which as size_t is out of
        // range and makes at() throw.
        const QStringList names = sql::parameterNames(oracle);
        std::vector<Value> values;
        for (const QString& name : t.parameters)
            values.push_back(byParameter.at(static_cast<std::size_t>(names.indexOf(name))));
        QStringList rows;
        auto cursor = connection().query(t.sql, values, {});
        std::vector<Value> row;
        while (cursor->fetch(row))
            rows << row.at(0).asString();
        return rows;
    }

    // EXPLAIN QUERY PLAN describes the statement without running it, so no values need binding.
    // Column 3 holds the readable detail of each step. If preparing fails, st stays null: the
    // check reports it, no row is read and finalizing null does nothing.
    QString planOf(const QString& target)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "EXPLAIN QUERY PLAN " + target.toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(connection().raw(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return plan.join(u'\n');
    }
};

TEST_P(ParameterKinds, RowsAreThoseOfTheRunTimeComparison)
{
    const KindCase& c = GetParam();
    Query q;
    q.setSql(c.sql);
    c.bind(q);
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.field(0).asString();
    EXPECT_EQ(rows, c.expected);

    // The statement translated with no parameter kind known compares at run time.
    auto& conn = connection();
    // Called without bind types, so the translation can't settle the comparison and leaves a
    // typeof() test in the SQL. Running it with the same values must give the rows that the typed
    // translation gave above.
    const auto untyped = cachedTranslation(c.sql, conn.dialect(), conn.catalogKey(), conn.catalog());
    EXPECT_TRUE(untyped->sql.contains("typeof("_q)) << untyped->sql.toStdString();
    EXPECT_EQ(rowsOf(c.sql, *untyped, c.travels), c.expected);
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engine, ParameterKinds, ::testing::ValuesIn(kindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using ParameterPlans = ParameterKinds;

// A plain TEST_F on the parameterised fixture: it gets the tables and helpers but has no
// parameter, so GetParam() can't be called here.
TEST_F(ParameterPlans, TextBoundAgainstIndexedTextSearchesTheIndex)
{
    auto& conn = connection();
    const auto translated = [&](const sql::BindTypes& kinds) {
        return cachedTranslation(kByBox, conn.dialect(), conn.catalogKey(), conn.catalog(), kinds)->sql;
    };
    const QString asText = translated({{"CAIXA"_q, FieldType::String}});
    const QString asNumber = translated({{"CAIXA"_q, FieldType::Integer}});
    const QString unknown = translated({});

    // SQLite writes SEARCH when it looks rows up by key and SCAN when it walks through them all.
    // The check on the index name shows that the bound text is the key.
    EXPECT_TRUE(planOf(asText).contains("SEARCH"_q)) << planOf(asText).toStdString();
    EXPECT_TRUE(planOf(asText).contains("INDEX IX_CAIXA_NUMERO (NUMERO_CAIXA=?)"_q)) << planOf(asText).toStdString();
    // A number is compared with the column read as a number, decided when translating.
    EXPECT_TRUE(asNumber.contains("ora_to_number("_q)) << asNumber.toStdString();
    EXPECT_FALSE(asNumber.contains("typeof("_q)) << asNumber.toStdString();
    EXPECT_FALSE(asText.contains("ora_to_number("_q)) << asText.toStdString();
    // With the kind unknown, the test on the value's type stands in the way of a direct lookup by
    // the column.
    EXPECT_FALSE(planOf(unknown).contains("(NUMERO_CAIXA=?)"_q)) << planOf(unknown).toStdString();
}

TEST_F(ParameterPlans, EachKindOfValueHasItsOwnCachedTranslation)
{
    Query q;
    // The trailing comment makes this text different from the one other tests use, so no
    // translation of it is cached yet.
    q.setSql(kByBox + " /* kinds */"_q);
    // The tests share the cache and its counters, so only the differences are compared.
    const auto before = translationCacheStats();
    q.paramByName("CAIXA"_q).setString("0001"_q);
    q.open();
    q.paramByName("CAIXA"_q).setString("1"_q);
    q.open();
    q.paramByName("CAIXA"_q).setInteger(1);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    q.paramByName("CAIXA"_q).setFloat(10);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    const auto after = translationCacheStats();
    // The first text misses and the second hits; the integer misses, and the float then reuses the
    // integer's translation, which makes two of each.
    EXPECT_EQ(after.misses - before.misses, 2u) << "one translation for texts, one for numbers";
    EXPECT_EQ(after.hits - before.hits, 2u);
}

}  // namespace
