// Progress handlers: called while a statement works, before its first row as well as
// between rows; a handler that says stop cancels the statement and closes the query,
// which opens again as new; a handler that never stops changes nothing, and queries
// without one never call it.

#include "engine_fixture.h"

#include <stdexcept>

using namespace engine_test;

namespace {

constexpr int kNumbers = 300;

// A grouped, sorted total over a cross join (90,000 joined rows): SQLite works through
// all of them before the first row comes, as with the plant-wide shipping report.
const char* const kGrouped =
    "SELECT MOD(A.N, 7) AS RESTO, COUNT(*) AS QTDE FROM KORVO_VEN.NUMERO A, KORVO_VEN.NUMERO B "
    "GROUP BY MOD(A.N, 7) ORDER BY RESTO";
// The same join row by row: rows come as they are joined.
const char* const kJoined = "SELECT A.N, B.N AS M FROM KORVO_VEN.NUMERO A, KORVO_VEN.NUMERO B";

class CancelTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plant_.exec("CREATE TABLE \"KORVO_VEN__NUMERO\"(N NUMBER(10));"
                    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 300)"
                    " INSERT INTO \"KORVO_VEN__NUMERO\" SELECT X FROM C;");
    }

    // Rows of the grouped statement as (remainder, count), worked out here.
    static std::vector<std::pair<std::int64_t, std::int64_t>> expectedGroups()
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> groups;
        for (int r = 0; r < 7; ++r) {
            std::int64_t n = 0;
            for (int i = 1; i <= kNumbers; ++i)
                n += i % 7 == r ? 1 : 0;
            groups.emplace_back(r, n * kNumbers);
        }
        return groups;
    }

    static std::vector<std::pair<std::int64_t, std::int64_t>> readGroups(Query& q)
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;
        for (; !q.eof(); q.next())
            rows.emplace_back(q.field(0).asInteger(), q.field(1).asInteger());
        return rows;
    }

    // Stops on its n-th call.
    static std::function<bool()> stopOnCall(int n, int& calls)
    {
        return [n, &calls] { return ++calls < n; };
    }
};

TEST_F(CancelTest, StopBeforeTheFirstRowClosesTheQueryWhichOpensAgain)
{
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "keeps rows");
        Query q;
        q.setUniDirectional(forwardOnly);
        q.setSql(QString::fromUtf8(kGrouped));
        int calls = 0;
        q.setProgressHandler(stopOnCall(3, calls));
        QString message;
        EXPECT_EQ(errorOf([&] { q.open(); }, &message), ErrorCode::Cancelled);
        EXPECT_EQ(message, "Operação cancelada pelo usuário."_q);
        EXPECT_EQ(calls, 3) << "the statement went on after the handler said stop";
        EXPECT_FALSE(q.active());
        EXPECT_TRUE(q.eof());

        int later = 0;
        q.setProgressHandler([&later] {
            ++later;
            return true;
        });
        q.open();
        EXPECT_GT(later, 0);
        EXPECT_EQ(readGroups(q), expectedGroups());
    }
}

TEST_F(CancelTest, StopBetweenRowsClosesTheQueryAndKeepsNoRow)
{
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "keeps rows");
        Query q;
        q.setUniDirectional(forwardOnly);
        q.setSql(QString::fromUtf8(kJoined));
        int calls = 0;
        q.setProgressHandler(stopOnCall(20, calls));
        q.open();
        ASSERT_FALSE(q.eof()) << "rows come before the handler stops the statement";
        long long read = 0;
        const ErrorCode code = errorOf([&] {
            for (; !q.eof(); q.next())
                ++read;
        });
        EXPECT_EQ(code, ErrorCode::Cancelled);
        EXPECT_EQ(calls, 20);
        EXPECT_GT(read, 0);
        EXPECT_LT(read, kNumbers * kNumbers);
        EXPECT_FALSE(q.active());
        EXPECT_EQ(q.fieldCount(), 0);
        EXPECT_EQ(errorOf([&] { q.next(); }), ErrorCode::NotOpen);

        q.setProgressHandler({});
        q.open();
        long long all = 0;
        for (; !q.eof(); q.next())
            ++all;
        EXPECT_EQ(all, kNumbers * kNumbers);
        EXPECT_EQ(calls, 20) << "a removed handler is still called";
    }
}

// Both the row count the kept rows give and the rows themselves are those of the same
// query without a handler.
TEST_F(CancelTest, HandlerThatNeverStopsChangesNoResult)
{
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "keeps rows");
        auto run = [&](bool watched, int& calls) {
            Query q;
            q.setUniDirectional(forwardOnly);
            q.setSql(QString::fromUtf8(kJoined));
            if (watched)
                q.setProgressHandler([&calls] {
                    ++calls;
                    return true;
                });
            q.open();
            std::vector<std::pair<std::int64_t, std::int64_t>> rows;
            for (; !q.eof(); q.next())
                rows.emplace_back(q.field(0).asInteger(), q.field(1).asInteger());
            return rows;
        };
        int watchedCalls = 0, plainCalls = 0;
        const auto plain = run(false, plainCalls);
        const auto watched = run(true, watchedCalls);
        EXPECT_GT(watchedCalls, 0);
        ASSERT_EQ(plain.size(), static_cast<std::size_t>(kNumbers * kNumbers));
        EXPECT_EQ(watched, plain);
    }
}

// The handler belongs to its query: another query on the same connection, run between
// two fetches of the first, works without calling it and cannot be stopped by it.
TEST_F(CancelTest, OtherQueriesOnTheConnectionAreNotWatched)
{
    Query watched;
    watched.setSql(QString::fromUtf8(kJoined));
    int calls = 0;
    bool allow = true;
    watched.setProgressHandler([&] {
        ++calls;
        return allow;
    });
    watched.open();
    watched.next();
    ASSERT_TRUE(watched.active());

    allow = false;  // would stop any statement that called it
    const int before = calls;
    Query other;
    other.setSql(QString::fromUtf8(kGrouped));
    other.open();
    EXPECT_EQ(readGroups(other), expectedGroups());
    EXPECT_EQ(calls, before);

    // The first query is still where it was, and its handler still works on it.
    EXPECT_TRUE(watched.active());
    EXPECT_EQ(watched.recNo(), 2);
    EXPECT_EQ(errorOf([&] { watched.last(); }), ErrorCode::Cancelled);
    EXPECT_FALSE(watched.active());
}

// An exception of the handler itself stops the statement, before the first row or between
// rows, reaches the caller as it is and leaves the query closed, never looking like a
// result that simply ended.
TEST_F(CancelTest, HandlerExceptionStopsTheStatementAndTravelsOut)
{
    const struct {
        const char* name;
        const char* sql;
        bool forwardOnly;
        bool duringOpen;
    } cases[] = {{"before the first row", kGrouped, false, true},
                 {"between kept rows", kJoined, false, false},
                 {"between forward-only rows", kJoined, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Query q;
        q.setUniDirectional(c.forwardOnly);
        q.setSql(QString::fromUtf8(c.sql));
        int calls = 0;
        q.setProgressHandler([&calls]() -> bool {
            if (++calls == 2)
                throw std::runtime_error("janela fechada");
            return true;
        });
        if (c.duringOpen) {
            EXPECT_THROW(q.open(), std::runtime_error);
        } else {
            q.open();
            EXPECT_THROW(
                {
                    for (; !q.eof(); q.next()) {
                    }
                },
                std::runtime_error);
        }
        EXPECT_EQ(calls, 2);
        EXPECT_FALSE(q.active());

        q.setProgressHandler({});
        q.open();
        EXPECT_TRUE(q.active());
        EXPECT_FALSE(q.eof());
    }
}

}  // namespace
