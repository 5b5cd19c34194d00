// Deep and long statements: nesting beyond the stated depth is refused with a clear
// error (never a crash), chains of any length translate and run, and whatever the
// translator accepts, SQLite's parser takes.

#include "translator_fixture.h"

#include "platform/db/error.h"
#include "platform/db/sql/parser.h"
#include "platform/db/sql/target.h"

#include <functional>
#include <random>

using namespace translator_test;
using namespace Qt::Literals::StringLiterals;
using platform::db::ErrorCode;
using platform::db::TranslationError;

namespace {

QString repeat(const char* piece, int n) { return QString::fromUtf8(piece).repeated(n); }

QString joined(int n, const std::function<QString(int)>& term, const char* separator)
{
    QStringList terms;
    for (int i = 0; i < n; ++i)
        terms << term(i);
    return terms.join(QString::fromUtf8(separator));
}

struct DeepCase {
    const char* name;
    std::function<QString()> statement;
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepStatement : public TranslatorFixture, public ::testing::WithParamInterface<DeepCase> {};

TEST_P(DeepStatement, IsRefusedWithAClearError)
{
    const QString sql = GetParam().statement();
    for (const auto target : {platform::db::sql::Dialect::SQLite, platform::db::sql::Dialect::PostgreSQL}) {
        SCOPED_TRACE(platform::db::sql::targetOf(target).name);
        try {
            const auto tr = translate(sql, target);
            ADD_FAILURE() << "accepted a statement of " << sql.size() << " characters";
        } catch (const TranslationError& e) {
            EXPECT_EQ(e.code(), ErrorCode::Unsupported);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("instrução complexa demais")))
                << e.message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepStatement,
    ::testing::Values(
        DeepCase{"Parentheses",
                 [] { return "SELECT "_L1 + repeat("(", 5000) + "1"_L1 + repeat(")", 5000) + " FROM DUAL"_L1; }},
        DeepCase{"FunctionCalls",
                 [] { return "SELECT "_L1 + repeat("ABS(", 10000) + "1"_L1 + repeat(")", 10000) + " FROM DUAL"_L1; }},
        DeepCase{"Cases",
                 [] {
                     return "SELECT "_L1 + repeat("CASE WHEN 1 = 1 THEN ", 10000) + "1"_L1 + repeat(" END", 10000)
                            + " FROM DUAL"_L1;
                 }},
        DeepCase{"ScalarSubqueries",
                 [] {
                     return "SELECT "_L1 + repeat("(SELECT ", 10000) + "1"_L1 + repeat(" FROM DUAL)", 10000)
                            + " FROM DUAL"_L1;
                 }},
        DeepCase{"DerivedTables",
                 [] {
                     return "SELECT * FROM "_L1 + repeat("(SELECT * FROM ", 10000) + "DUAL"_L1 + repeat(")", 10000);
                 }},
        DeepCase{"ExistsInWhere",
                 [] {
                     return "SELECT 1 FROM DUAL WHERE "_L1 + repeat("EXISTS (SELECT 1 FROM DUAL WHERE ", 10000)
                            + "1 = 1"_L1 + repeat(")", 10000);
                 }},
        DeepCase{"Nots", [] { return "SELECT 1 FROM DUAL WHERE "_L1 + repeat("NOT ", 10000) + "1 = 1"_L1; }},
        DeepCase{"Signs", [] { return "SELECT "_L1 + repeat("- ", 10000) + "1 FROM DUAL"_L1; }},
        DeepCase{"Joins",
                 [] {
                     return "SELECT 1 FROM DUAL D0"_L1
                            + joined(
                                10000, [](int i) { return QStringLiteral(" JOIN DUAL D%1 ON 1 = 1").arg(i + 1); }, "");
                 }},
        DeepCase{"AlternatingConcatAndSum",
                 [] {
                     return "SELECT 1"_L1
                            + joined(
                                20000, [](int i) { return i % 2 ? " || 1"_L1 : " + 1"_L1; }, "")
                            + " FROM DUAL"_L1;
                 }},
        DeepCase{"LongerThanTheLimit",
                 [] {
                     return "SELECT 1"_L1 + repeat(" + 1", platform::db::sql::maxStatementLength / 4) + " FROM DUAL"_L1;
                 }},
        // Inputs found by the fuzz target (each overflowed the stack of a sanitizer build).
        DeepCase{"FuzzUnaryPlus1004", [] { return "SELECT "_L1 + repeat("+", 1004) + "1 FROM DUAL"_L1; }},
        DeepCase{"FuzzParentheses1000",
                 [] { return "SELECT "_L1 + repeat("(", 1000) + "1"_L1 + repeat(")", 1000) + " FROM DUAL"_L1; }},
        // Within the translator's depth, beyond what SQLite's parser takes.
        DeepCase{"NestedCallsBeyondSqlite",
                 [] { return "SELECT "_L1 + repeat("ABS(", 150) + "1"_L1 + repeat(")", 150) + " FROM DUAL"_L1; }},
        DeepCase{"DivisionChainBeyondSqlite", [] { return "SELECT 1"_L1 + repeat(" / 1", 150) + " FROM DUAL"_L1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Oracle runs every one of these; SQLite's parser keeps a stack of about a hundred
// entries and spends up to six on one level of a call or a CASE, so what can be written
// flat is written so, a select list still too deep is computed in layers, and the rest is
// refused naming the depth, never sent to fail there, never computed where Oracle does not.
class Nesting : public TranslatorFixture, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(Nesting, RunsOnSqliteAsOracleDoesOrIsRefusedNamingTheDepth)
{
    const NestingCase& c = GetParam();
    QStringList got;
    try {
        got = rows(c.oracle);
    } catch (const TranslationError& e) {
        EXPECT_NE(c.onSqlite, NestingCase::Runs) << e.message().toStdString();
        EXPECT_EQ(e.code(), ErrorCode::Unsupported);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("instrução complexa demais para o banco SQLite")))
            << e.message().toStdString();
        EXPECT_TRUE(
            e.message().contains(QStringLiteral(" níveis de parênteses, funções, CASE ou subconsultas aninhados")))
            << e.message().toStdString();
        return;
    }
    EXPECT_NE(c.onSqlite, NestingCase::IsRefused) << "now runs (the case can move to those that do)";
    EXPECT_EQ(got, c.expected) << translate(c.oracle).sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, Nesting, ::testing::ValuesIn(nestingCases()),
                         [](const ::testing::TestParamInfo<NestingCase>& i) { return i.param.name; });

class NestingInLayers : public TranslatorFixture {};

// Parameters in the bottom layer (the condition, the nest's core) and the top one: each
// marker keeps the value of its name wherever the layers put it in the text.
TEST_F(NestingInLayers, ParametersKeepTheirValues)
{
    QString nest = QStringLiteral("L.DESCRICAO || :B");
    for (int i = 39; i >= 0; --i)
        nest = (i % 3 == 0   ? "UPPER("_L1
                : i % 3 == 1 ? "TRIM("_L1
                             : "SUBSTR("_L1)
               + nest + (i % 3 == 2 ? ", 1, 5)"_L1 : ")"_L1);
    const QString sql = "SELECT :A || "_L1 + nest + " || :C X FROM KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA = :D"_L1;
    ASSERT_TRUE(translate(sql).sql.startsWith("WITH "_L1)) << "not computed in layers";
    EXPECT_EQ(rows(sql, {{"A"_L1, "<"_L1}, {"B"_L1, "  x"_L1}, {"C"_L1, ">"_L1}, {"D"_L1, "10"_L1}}),
              QStringList{"<AVES>"_L1});
}

class LongChain : public TranslatorFixture {};

TEST_F(LongChain, OfAnyOperatorRunsLeftToRight)
{
    // 20,000 terms (about 40 KB) of one precedence: one flat node in every pass.
    const int n = 20000;
    EXPECT_EQ(rows("SELECT "_L1
                   + joined(
                       n, [](int) { return "1"_L1; }, " + ")
                   + " FROM DUAL"_L1),
              QStringList{QString::number(n)});
    // SQLite's planner takes time quadratic in the number of AND / OR terms (seconds for
    // 20,000): 5,000 are well past its limit of 1,000 levels and quick.
    const int terms = 5000;
    EXPECT_EQ(rows("SELECT 1 FROM DUAL WHERE "_L1
                   + joined(
                       terms, [](int i) { return QStringLiteral("%1 = %1").arg(i); }, " AND ")),
              QStringList{"1"_L1});
    EXPECT_EQ(rows("SELECT 1 FROM DUAL WHERE "_L1
                   + joined(
                       terms, [](int i) { return QStringLiteral("%1 = %2").arg(i).arg(terms - 1); }, " OR ")),
              QStringList{"1"_L1});
    EXPECT_EQ(rows("SELECT 1 FROM DUAL WHERE "_L1
                   + joined(
                       terms, [](int i) { return QStringLiteral("%1 = %2").arg(i).arg(-1); }, " OR ")),
              QStringList{});
    EXPECT_EQ(rows("SELECT "_L1
                   + joined(
                       n, [](int) { return "1"_L1; }, " * ")
                   + " FROM DUAL"_L1),
              QStringList{"1"_L1});
    const QStringList concat = rows("SELECT "_L1
                                    + joined(
                                        n, [](int i) { return i % 3 ? "'a'"_L1 : "''"_L1; }, " || ")
                                    + " FROM DUAL"_L1);
    ASSERT_EQ(concat.size(), 1);
    EXPECT_EQ(concat.front(), QString(n - (n + 2) / 3, u'a'));

    // Signs that change along the chain: the regrouping must keep a - b + c.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> digit(0, 9);
    QString sql = QStringLiteral("SELECT 5");
    long long expected = 5;
    for (int i = 0; i < n; ++i) {
        const int v = digit(random);
        const bool minus = random() % 2;
        sql += minus ? QStringLiteral(" - %1").arg(v) : QStringLiteral(" + %1").arg(v);
        expected += minus ? -v : v;
    }
    EXPECT_EQ(rows(sql + " FROM DUAL"_L1), QStringList{QString::number(expected)});
}

// Found by the fuzz target: a flat chain of 1,015 terms overflowed the stack of a
// sanitizer build when the tree nested once per term.
TEST_F(LongChain, FoundByTheFuzzTarget)
{
    EXPECT_EQ(rows("SELECT 1"_L1 + repeat("+1", 1014) + " FROM DUAL"_L1), QStringList{"1015"_L1});
}

TEST_F(LongChain, OfConcatenationsOfTextAndNumbers)
{
    // Beyond SQLite's 127 arguments of a function call, ora_concat is split in groups.
    QString expected;
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < 1000; ++i) {
        sql += (i ? " || "_L1 : QString()) + (i % 2 ? QStringLiteral("'%1'").arg(i) : QString::number(i) + ".5"_L1);
        expected += i % 2 ? QString::number(i) : i ? QString::number(i) + ".5"_L1 : ".5"_L1;  // Oracle writes 0.5 as .5
    }
    EXPECT_EQ(rows(sql + " FROM DUAL"_L1), QStringList{expected});
}

TEST_F(LongChain, ArgumentListsOfCoalesceAndGreatest)
{
    const QString nulls = joined(
        300, [](int) { return "NULL"_L1; }, ", ");
    EXPECT_EQ(rows("SELECT COALESCE("_L1 + nulls + ", 7) FROM DUAL"_L1), QStringList{"7"_L1});
    EXPECT_EQ(rows("SELECT GREATEST("_L1
                   + joined(
                       300, [](int i) { return QString::number(i); }, ", ")
                   + ") FROM DUAL"_L1),
              QStringList{"299"_L1});
    EXPECT_EQ(rows("SELECT GREATEST(1, "_L1 + nulls + ") FROM DUAL"_L1), QStringList{"NULL"_L1});
}

// Shapes the module could write, nested ever deeper: up to the depth where one is
// refused, every one is translated and runs; from there on every one is refused; no
// other outcome.
TEST_F(LongChain, WhatTheTranslatorAcceptsSqliteRuns)
{
    struct Shape {
        const char* name;
        const char* open;
        const char* close;
        int atLeast;  // depth that must still be accepted (98: the translator's own limit)
    };
    const Shape shapes[] = {
        {"parentheses", "1 + (", ")", 98},
        {"calls", "ABS(", ")", 98},
        {"calls_in_arithmetic", "1 + 2 * ABS(", ")", 98},
        {"nvl", "NVL(NULL, ", ")", 98},
        {"case", "CASE WHEN 1 = 1 THEN ", " END", 12},
        {"decode", "DECODE(1, 1, ", ", 0)", 10},
        {"subquery", "(SELECT ", " FROM DUAL)", 8},
        {"text_to_number", "TO_NUMBER(SUBSTR('1' || ", ", 1, 5))", 49},
        {"and_or", "(1 = 1 AND (1 = 0 OR ", "))", 15},
    };
    for (const Shape& s : shapes) {
        bool refused = false;
        int acceptedUpTo = 0;
        for (int depth = 1; depth <= 120; ++depth) {
            const bool predicate = QByteArray(s.name) == "and_or";
            const QString inner = predicate ? QStringLiteral("1 = 1") : QStringLiteral("1");
            const QString body = repeat(s.open, depth) + inner + repeat(s.close, depth);
            const QString sql = predicate ? "SELECT 1 FROM DUAL WHERE "_L1 + body
                                          : "SELECT "_L1 + body + " X FROM DUAL"_L1;
            try {
                const QStringList got = rows(sql);
                EXPECT_FALSE(refused) << s.name << ": depth " << depth << " accepted after a shallower one was refused";
                EXPECT_EQ(got.size(), 1) << s.name << " depth " << depth;
                acceptedUpTo = depth;
            } catch (const TranslationError& e) {
                EXPECT_EQ(e.code(), ErrorCode::Unsupported)
                    << s.name << " depth " << depth << ": " << e.message().toStdString();
                refused = true;
            }
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_GE(acceptedUpTo, s.atLeast) << s.name;
    }
}

}  // namespace
