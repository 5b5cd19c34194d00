// Statement rewriting by the marker lines.

#include "forms/sqltext.h"

#include <gtest/gtest.h>

using namespace forms::sqltext;

namespace {

// Decodes each literal as UTF-8. An empty list gives an empty QStringList.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// Puts a bar between lines, so one comparison checks both the text and where the line breaks fall.
// This works because no statement in these tests contains a bar of its own.
std::string joined(const QStringList& l) { return l.join(u'|').toStdString(); }

TEST(SqlText, QuoteIdentifierDoublesQuotes)
{
    EXPECT_EQ(quoteIdentifier(QStringLiteral("Romaneio")), QStringLiteral("\"Romaneio\""));
    // The inner quote is doubled and the whole is then wrapped: the three characters A"B become
    // six.
    EXPECT_EQ(quoteIdentifier(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
    // Blanks and accented letters pass through unchanged inside the quotes.
    EXPECT_EQ(quoteIdentifier(QStringLiteral("Região Venda")), QStringLiteral("\"Região Venda\""));
}

TEST(SqlText, ConsultSortKeepsOneOrderByForTheLastColumn)
{
    const QStringList base = lines({"SELECT A, B", "FROM T"});
    // The base has no markers, so both are appended, WHERE before ORDER BY, and the sort line
    // follows them: two lines become five.
    const QStringList once = consultSortedBy(base, QStringLiteral("A"));
    EXPECT_EQ(joined(once), "SELECT A, B|FROM T|/* Clausula WHERE */|/* Clausula ORDER BY */|ORDER BY \"A\"");
    // Feeding the result back in finds the markers already there, so only the sort line changes
    // and the count stays at five.
    const QStringList twice = consultSortedBy(once, QStringLiteral("B"));
    EXPECT_EQ(joined(twice), "SELECT A, B|FROM T|/* Clausula WHERE */|/* Clausula ORDER BY */|ORDER BY \"B\"");
    // The opening quote in the pattern matters: without it the marker line, which also contains
    // ORDER BY, would be counted too.
    EXPECT_EQ(twice.filter(QStringLiteral("ORDER BY \"")).size(), 1);
    EXPECT_EQ(consultSortedBy(base, QStringLiteral("A\"B")).last(), QStringLiteral("ORDER BY \"A\"\"B\""));

    // A marker on the very first line counts as none: the markers are appended again.
    const QStringList first = lines({"/* Clausula ORDER BY */ SELECT 1 X FROM DUAL"});
    EXPECT_EQ(
        joined(consultSortedBy(first, QStringLiteral("X"))),
        "/* Clausula ORDER BY */ SELECT 1 X FROM DUAL|/* Clausula WHERE */|/* Clausula ORDER BY */|ORDER BY \"X\"");
}

TEST(SqlText, SearchConditionReplacesTheLinesBetweenTheMarkers)
{
    const QStringList wrapped = lines({"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", "/* Clausula WHERE */",
                                       "/* Clausula ORDER BY */", "ORDER BY \"X\""});
    // Nothing stands between the markers yet, so the condition is inserted and six lines become
    // seven. The caller passes a whole line, WHERE included.
    const QStringList a = withSearchCondition(wrapped, QStringLiteral("WHERE Upper(\"X\") LIKE :WordSearch"));
    EXPECT_EQ(joined(a), "SELECT * FROM (|SELECT 1 X FROM DUAL|)|/* Clausula WHERE */|WHERE Upper(\"X\") LIKE "
                         ":WordSearch|/* Clausula ORDER BY */|ORDER BY \"X\"");
    // The earlier condition is replaced, not joined with AND, so the statement stays at seven
    // lines and holds :WordSearch once.
    const QStringList b = withSearchCondition(a, QStringLiteral("WHERE \"X\" = :WordSearch"));
    EXPECT_EQ(joined(b), "SELECT * FROM (|SELECT 1 X FROM DUAL|)|/* Clausula WHERE */|WHERE \"X\" = "
                         ":WordSearch|/* Clausula ORDER BY */|ORDER BY \"X\"");
}

TEST(SqlText, TitleSortReplacesFromTheOrderMarkerAndKeepsTheSearch)
{
    // The last line, after the ORDER BY, goes as well, because everything from the order marker on
    // is replaced: eight lines become seven. The search condition stands before that marker and
    // survives.
    const QStringList s = lines({"SELECT * FROM (", "Q", ")", "/* Clausula WHERE */", "WHERE \"A\" = :WordSearch",
                                 "/* Clausula ORDER BY */", "ORDER BY \"A\"", " AND ATIVO = 1 "});
    EXPECT_EQ(
        joined(sortedFromOrderMarker(s, QStringLiteral("B"))),
        "SELECT * FROM (|Q|)|/* Clausula WHERE */|WHERE \"A\" = :WordSearch|/* Clausula ORDER BY */|ORDER BY \"B\"");
}

TEST(SqlText, WholeTextSortAlternates)
{
    // The part before the first keyword keeps its own blanks, so blanks pile up there with
    // each click; only the words matter.
    auto words = [](const QString& s) { return s.simplified().toStdString(); };
    const QString base = QStringLiteral("SELECT A, B FROM T WHERE A > :P\n");
    const QString asc = toggledSortText(base, QStringLiteral("A"));
    // WHERE comes back in lower case with a blank added before it, next to the one already there,
    // hence the two blanks. The trailing line break of the base is gone.
    EXPECT_EQ(asc.toStdString(), "SELECT A, B FROM T  where A > :P order by \"A\" ASC /* ORDER ASC */");
    const QString desc = toggledSortText(asc, QStringLiteral("A"));
    EXPECT_EQ(words(desc), "SELECT A, B FROM T where A > :P order by \"A\" DESC /* ORDER DESC */");
    const QString asc2 = toggledSortText(desc, QStringLiteral("A"));
    // The third click gives the ascending text again, compared by words because the blanks before
    // "where" differ.
    EXPECT_EQ(words(asc2), words(asc));
    // Another column starts ascending.
    EXPECT_EQ(words(toggledSortText(desc, QStringLiteral("B"))),
              "SELECT A, B FROM T where A > :P order by \"B\" ASC /* ORDER ASC */");
    // Without WHERE; an old order-by that is exactly the quoted name is dropped.
    EXPECT_EQ(toggledSortText(QStringLiteral("SELECT 1 FROM T"), QStringLiteral("X")).toStdString(),
              "SELECT 1 FROM T order by \"X\" ASC /* ORDER ASC */");
    // This ORDER BY has no direction and no trailing comment, unlike the ones the function writes.
    // No new one is added, and the blank before the cut stays in the result.
    EXPECT_EQ(toggledSortText(QStringLiteral("SELECT 1 FROM T order by \"X\""), QStringLiteral("X")).toStdString(),
              "SELECT 1 FROM T ");
}

}  // namespace

namespace {

// The cuts of the title sort are the statement's own WHERE and ORDER BY, not the same
// letters inside a literal, a subquery or a longer name, and a text whose lower-case
// form is longer (İ) is cut where it says.
struct ToggleCase {
    // Becomes the last part of the test's name, so it must be unique in the list and use only
    // characters that GoogleTest accepts there.
    const char* name;
    const char* text;
    // Compared exactly, blanks included: two before a rewritten "where", one before "order by"
    // when the statement has no WHERE of its own.
    const char* expected;
};

class ToggledSortCuts : public ::testing::TestWithParam<ToggleCase> {};

// Every case sorts by column A, and no input already ends in a sort on the quoted name, so each
// expected text ends in the ascending form.
TEST_P(ToggledSortCuts, FallOnTheStatementsOwnWords)
{
    EXPECT_EQ(toggledSortText(QString::fromUtf8(GetParam().text), QStringLiteral("A")).toStdString(),
              GetParam().expected);
}

// Letter case shows where the cut fell: the statement's own WHERE comes back in lower case, while
// one inside a subquery keeps its capitals. İ lower-cases to two UTF-16 units, so with four of
// them before WHERE, a position taken from a lower-cased copy would be four too far in the
// original text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToggledSortCuts,
    ::testing::Values(
        ToggleCase{"DottedCapitalI", "SELECT A FROM T WHERE B = 'İSTANBUL İ' ORDER BY B",
                   "SELECT A FROM T  where B = 'İSTANBUL İ' order by \"A\" ASC /* ORDER ASC */"},
        ToggleCase{"DottedCapitalIBeforeWhere", "SELECT 'İİİİ' A FROM T WHERE B = 1",
                   "SELECT 'İİİİ' A FROM T  where B = 1 order by \"A\" ASC /* ORDER ASC */"},
        ToggleCase{
            "WhereInASubquery", "SELECT A FROM (SELECT A FROM T WHERE A > 1 ORDER BY A) X WHERE A < 5",
            "SELECT A FROM (SELECT A FROM T WHERE A > 1 ORDER BY A) X  where A < 5 order by \"A\" ASC /* ORDER ASC */"},
        ToggleCase{"WhereInALiteral", "SELECT A FROM T WHERE B = 'where x order by y'",
                   "SELECT A FROM T  where B = 'where x order by y' order by \"A\" ASC /* ORDER ASC */"},
        ToggleCase{"WhereInAComment", "SELECT A /* where */ FROM T",
                   "SELECT A /* where */ FROM T order by \"A\" ASC /* ORDER ASC */"},
        ToggleCase{"WhereInsideAName", "SELECT A, SOMEWHERE, REORDER_BY FROM T",
                   "SELECT A, SOMEWHERE, REORDER_BY FROM T order by \"A\" ASC /* ORDER ASC */"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
