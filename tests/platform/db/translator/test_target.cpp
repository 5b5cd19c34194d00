// Each dialect's descriptor, the one thing translate(), the function catalogue, the
// translation cache, the statement trace and explainQuery() read of a target.

#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/target.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::db::sql::Dialect;
using platform::db::sql::Provision;
using platform::db::sql::RuntimeFunction;
using platform::db::sql::Target;
using platform::db::sql::targetOf;

const struct TargetCase {
    Dialect dialect;
    const char* name;  // as the statement trace shows it
    bool passesText;
    bool explains;
} kTargets[] = {
    {Dialect::Oracle, "Oracle", true, false},
    {Dialect::SQLite, "SQLite", false, true},
    {Dialect::PostgreSQL, "PostgreSQL", false, true},
};

TEST(Target, EveryDialectHasADescriptorOfItsOwn)
{
    std::set<const Target*> seen;
    for (const TargetCase& c : kTargets) {
        SCOPED_TRACE(c.name);
        const Target& t = targetOf(c.dialect);
        seen.insert(&t);
        EXPECT_EQ(t.dialect, c.dialect);
        EXPECT_STREQ(t.name, c.name);
        EXPECT_EQ(t.passesText, c.passesText);
        // A target that translates has what translating needs; one that passes the text has none of it.
        EXPECT_EQ(t.emitter != nullptr, !c.passesText);
        EXPECT_EQ(t.functions != nullptr, !c.passesText);
        EXPECT_EQ(t.explain != nullptr, c.explains);
    }
    EXPECT_EQ(seen.size(), std::size(kTargets));
}

// The catalogue answers for a target from that target's column. Oracle's own text calls
// no runtime function, so every one is absent there (the embedded engine's column is not
// anyone else's).
TEST(Target, CatalogueAnswersFromTheTargetsOwnColumn)
{
    for (const RuntimeFunction& f : platform::db::sql::runtimeFunctions()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(&f.in(Dialect::SQLite), &f.sqlite);
        EXPECT_EQ(&f.in(Dialect::PostgreSQL), &f.postgres);
        EXPECT_EQ(f.in(Dialect::Oracle).how, Provision::Absent);
    }
    // One function the targets provide apart: the server's own aggregate, our runtime's on SQLite.
    const RuntimeFunction* listagg = platform::db::sql::findRuntimeFunction(QStringLiteral("ora_listagg"));
    ASSERT_NE(listagg, nullptr);
    EXPECT_EQ(listagg->in(Dialect::SQLite).how, Provision::Registered);
    EXPECT_EQ(listagg->in(Dialect::PostgreSQL).how, Provision::Builtin);
    EXPECT_STREQ(listagg->in(Dialect::PostgreSQL).builtin, "string_agg");
}

}  // namespace
