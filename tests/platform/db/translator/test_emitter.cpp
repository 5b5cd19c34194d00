// The emitter on hand-built trees: what the analyzer did not lower is refused, never
// printed as something else.

#include "platform/db/error.h"
#include "platform/db/sql/emitter.h"

#include <functional>

#include <gtest/gtest.h>

using platform::db::ErrorCode;
using platform::db::TranslationError;
using namespace platform::db::sql;

namespace {

ExprPtr node(ExprKind kind, QString text = {}, SourcePos pos = {})
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->text = std::move(text);
    e->pos = pos;
    return e;
}

ExprPtr function(std::vector<QString> parts, SourcePos pos)
{
    auto e = node(ExprKind::Function, {}, pos);
    e->parts = std::move(parts);
    return e;
}

ExprPtr binary(BinaryOp op, ExprPtr a, ExprPtr b, SourcePos pos = {})
{
    auto e = node(ExprKind::Binary, {}, pos);
    e->binaryOp = op;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// A call statement of a server procedure with one argument: the smallest tree that
// reaches the printing of an expression.
Statement procedureCallWith(ExprPtr argument)
{
    Statement st;
    st.kind = Statement::Kind::Call;
    st.callName = QStringLiteral("KORVO.PKG_KORVO.SET_EMPRESA");
    st.values.push_back(std::move(argument));
    return st;
}

TEST(Emitter, PrintsALoweredCall)
{
    auto call = node(ExprKind::Call, QStringLiteral("coalesce"));
    call->args.push_back(node(ExprKind::Number, QStringLiteral("1")));
    call->args.push_back(node(ExprKind::Number, QStringLiteral("2")));
    SqliteEmitter emitter;
    EXPECT_EQ(emitter.statements(procedureCallWith(std::move(call))),
              QStringList{QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(coalesce(1, 2))")});
}

struct UnloweredCase {
    const char* name;
    std::function<ExprPtr()> argument;
    const char* function;  // as the message names it
    SourcePos pos;
};

void PrintTo(const UnloweredCase& c, std::ostream* os) { *os << c.name; }

class Unlowered : public ::testing::TestWithParam<UnloweredCase> {};

TEST_P(Unlowered, IsRefusedWithItsNameAndPosition)
{
    SqliteEmitter emitter;
    const Statement st = procedureCallWith(GetParam().argument());
    try {
        const QStringList printed = emitter.statements(st);
        ADD_FAILURE() << "printed " << printed.join(u'\n').toStdString();
    } catch (const TranslationError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Unsupported);
        EXPECT_EQ(e.line(), GetParam().pos.line);
        EXPECT_EQ(e.column(), GetParam().pos.column);
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().function))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Unlowered,
    ::testing::Values(
        UnloweredCase{"builtin",
                      [] {
                          return function({QStringLiteral("NVL")}, {2, 7});
                      },
                      "NVL",
                      {2, 7}},
        UnloweredCase{
            "package_function",
            [] {
                return function({QStringLiteral("KORVO"), QStringLiteral("PKG"), QStringLiteral("F")}, {1, 30});
            },
            "KORVO.PKG.F",
            {1, 30}},
        UnloweredCase{"nested_in_an_argument",
                      [] {
                          auto lowered = node(ExprKind::Call, QStringLiteral("max"), {3, 5});
                          lowered->args.push_back(function({QStringLiteral("LAST_DAY")}, {3, 12}));
                          return lowered;
                      },
                      "LAST_DAY",
                      {3, 12}},
        UnloweredCase{"user",
                      [] {
                          return node(ExprKind::SysFunc, QStringLiteral("USER"), {1, 8});
                      },
                      "USER",
                      {1, 8}},
        UnloweredCase{"sysdate_in_arithmetic",
                      [] {
                          return binary(BinaryOp::Add, node(ExprKind::SysFunc, QStringLiteral("SYSDATE"), {4, 2}),
                                        node(ExprKind::Number, QStringLiteral("1")));
                      },
                      "SYSDATE",
                      {4, 2}},
        // The analyzer turns || into a runtime call: left as an operator it is named as written.
        UnloweredCase{"concatenation",
                      [] {
                          return binary(BinaryOp::Concat, node(ExprKind::String, QStringLiteral("a")),
                                        node(ExprKind::String, QStringLiteral("b")), {2, 9});
                      },
                      "operador || não traduzido",
                      {2, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
