#pragma once
// Operators, join types and set operations of the syntax tree, each with its one Oracle
// spelling. The parser recognises a token by the spelling given here, and the emitter
// and the translator's messages print the same spelling, so a new value gets its text in
// one place; the switches below and those that take the values apart name every value
// (no default:), so the compiler points at each one a new value must reach.

namespace platform::db::sql {

enum class UnaryOp { Not, Minus, Plus };

// A chain of one precedence (a AND b AND c, a + b - c) is one node: see Expr::ops.
enum class BinaryOp {
    Or,
    And,
    Equal,
    NotEqual,  // also written != and ^=, read as <>
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Add,
    Subtract,
    Concat,
    Multiply,
    Divide,
};

// An explicit ANSI join written in the statement (RIGHT, FULL and NATURAL are refused).
enum class JoinType { Inner, Left, Cross };

enum class SetOp { Union, UnionAll, Intersect, Minus };

constexpr const char* spelling(UnaryOp op)
{
    switch (op) {
    case UnaryOp::Not: return "NOT";
    case UnaryOp::Minus: return "-";
    case UnaryOp::Plus: return "+";
    }
    return "";
}

constexpr const char* spelling(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Or: return "OR";
    case BinaryOp::And: return "AND";
    case BinaryOp::Equal: return "=";
    case BinaryOp::NotEqual: return "<>";
    case BinaryOp::Less: return "<";
    case BinaryOp::Greater: return ">";
    case BinaryOp::LessEqual: return "<=";
    case BinaryOp::GreaterEqual: return ">=";
    case BinaryOp::Add: return "+";
    case BinaryOp::Subtract: return "-";
    case BinaryOp::Concat: return "||";
    case BinaryOp::Multiply: return "*";
    case BinaryOp::Divide: return "/";
    }
    return "";
}

constexpr const char* spelling(JoinType type)
{
    switch (type) {
    case JoinType::Inner: return "INNER";
    case JoinType::Left: return "LEFT";
    case JoinType::Cross: return "CROSS";
    }
    return "";
}

constexpr const char* spelling(SetOp op)
{
    switch (op) {
    case SetOp::Union: return "UNION";
    case SetOp::UnionAll: return "UNION ALL";
    case SetOp::Intersect: return "INTERSECT";
    case SetOp::Minus: return "MINUS";
    }
    return "";
}

constexpr bool isComparison(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Equal:
    case BinaryOp::NotEqual:
    case BinaryOp::Less:
    case BinaryOp::Greater:
    case BinaryOp::LessEqual:
    case BinaryOp::GreaterEqual: return true;
    case BinaryOp::Or:
    case BinaryOp::And:
    case BinaryOp::Add:
    case BinaryOp::Subtract:
    case BinaryOp::Concat:
    case BinaryOp::Multiply:
    case BinaryOp::Divide: return false;
    }
    return false;
}

}  // namespace platform::db::sql
