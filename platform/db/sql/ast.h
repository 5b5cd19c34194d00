#pragma once
// Syntax tree of an Oracle statement, shared by every target's emitter. The analyzer
// annotates it in place (resolved columns, types, lowered Oracle functions, the join
// plan of (+) outer joins); emitters only print it.

#include "platform/db/sql/lexer.h"
#include "platform/db/sql/operators.h"
#include "platform/db/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace platform::db::sql {

struct Query;
struct FromItem;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    Number,  // text = literal as written
    String,  // text = value ('' is turned into Null by the parser)
    Null,
    Bind,        // text = upper-cased name; index = 1-based position in Translation::parameters
    Column,      // parts = dotted name as written (folded); outerJoin = followed by (+)
    Star,        // COUNT(*)
    Unary,       // unaryOp; args = operand
    Binary,      // binaryOp; a chain of one precedence (a AND b AND c, a + b - c) is one
                 // node with every operand in args, never a nest: see Expr::ops
    Function,    // before analysis: parts = dotted name; args; distinct; over
    Call,        // after analysis: text = target function; quotedName = server object name
    Case,        // args = [operand?] when/then pairs [else]; hasOperand, hasElse
    Between,     // args = value, low, high; negated
    In,          // args = value, list...; or sub; negated
    Like,        // args = value, pattern[, escape]; negated
    IsNull,      // args = value; negated
    Exists,      // sub
    Subquery,    // scalar subquery: sub
    SysFunc,     // USER, SYSDATE before analysis (text)
    TextAsPeer,  // args = text, parameter: the text read as a number when the parameter's
                 // value is a number (Oracle compares a text with a number as numbers)
};

struct WindowSpec {
    std::vector<ExprPtr> partitionBy;
    struct Order {
        ExprPtr expr;
        bool desc = false;
        int nulls = 0;  // 0 default, 1 first, 2 last
    };
    std::vector<Order> orderBy;
};

struct Expr {
    ExprKind kind = ExprKind::Null;
    SourcePos pos;
    QString text;
    std::vector<QString> parts;
    std::vector<ExprPtr> args;
    UnaryOp unaryOp = UnaryOp::Not;     // Unary
    BinaryOp binaryOp = BinaryOp::And;  // Binary
    // Binary chain of n operands: ops[i] joins args[i] and args[i + 1]. Empty when the
    // node has two operands or one operator throughout (binaryOp): read it through op().
    std::vector<BinaryOp> ops;
    std::unique_ptr<Query> sub;
    std::unique_ptr<WindowSpec> over;
    bool outerJoin = false;
    bool distinct = false;
    bool negated = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool quotedName = false;   // Call: text is a server object name, printed quoted
    bool decode = false;       // Case built from DECODE: args = operand, search/result pairs [, default]
    bool textNull = false;     // Null written as '' (a text NULL)
    bool dateLiteral = false;  // Number written as DATE '...' or TIMESTAMP '...': text is its day count
    int index = 0;

    // Filled by the analyzer.
    FieldType type = FieldType::Unknown;
    const FromItem* source = nullptr;         // Column: the FROM item it belongs to
    QString column;                           // Column: the column name in that item
    FieldType bindType = FieldType::Unknown;  // Bind: kind of the value it will be bound with, when known
    // A CHAR value: a column of a CHAR type or a text literal. Two of them are compared
    // with blank padding (trailing blanks do not count); any other text, a VARCHAR2
    // column or a parameter, is compared as it is.
    bool blankPadded = false;
    bool isParam() const { return kind == ExprKind::Bind; }
    BinaryOp op(size_t i) const { return ops.empty() ? binaryOp : ops[i]; }
};

struct SelectItem {
    ExprPtr expr;  // null for * and T.*
    bool star = false;
    std::vector<QString> starQualifier;  // T.* -> {"T"}; schema.table.* -> {"S","T"}
    QString alias;                       // as written (folded unless quoted); empty = none
    QString sourceText;                  // text of the expression, for Oracle's default column name
    SourcePos pos;
};

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    bool blankPadded = false;  // a CHAR value (see Expr::blankPadded)
};

struct FromItem {
    enum class Kind { Table, Derived, Join } kind = Kind::Table;
    SourcePos pos;
    QString schema, name;  // Table
    std::unique_ptr<Query> derived;
    QString alias;  // explicit alias or, for a table, its own name
    // Join (explicit ANSI join written in the statement)
    JoinType joinType = JoinType::Inner;
    std::unique_ptr<FromItem> left, right;
    ExprPtr on;

    // Filled by the analyzer.
    std::vector<ColumnInfo> columns;
    QString physical;  // target name of a table
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
    int nulls = 0;
    int aliasOf = -1;  // ORDER BY naming a select-list column: its index
};

// One SELECT ... FROM ... WHERE ... GROUP BY ... HAVING.
struct SelectCore {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<std::unique_ptr<FromItem>> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    SourcePos pos;

    // Whether the WHERE clause holds (+) markers of this SELECT (found by the analyzer).
    bool outerMarks = false;
    // Join plan, filled by the analyzer when the WHERE clause holds (+) markers:
    // inner items (in written order), then LEFT JOINs in dependency order, each with
    // the conjuncts of its ON; the other conjuncts stay in WHERE.
    bool planned = false;
    std::vector<const FromItem*> innerItems;
    struct LeftJoin {
        const FromItem* item;
        std::vector<ExprPtr> on;
    };
    std::vector<LeftJoin> leftJoins;
    std::vector<ExprPtr> whereRest;

    // The result columns (after * expansion), filled by the analyzer.
    std::vector<ColumnInfo> resultColumns;
    // Expanded select list: expression (borrowed or owned) and name.
    struct Output {
        const Expr* expr = nullptr;
        ExprPtr owned;  // a column of a * expansion
        int item = -1;  // otherwise: the select-list item it prints
        QString name;
    };
    std::vector<Output> outputs;
};

struct Query {
    std::vector<std::unique_ptr<SelectCore>> cores;
    std::vector<SetOp> setOps;  // between cores
    std::vector<OrderItem> orderBy;
    SourcePos pos;
    std::vector<ColumnInfo> columns;  // result columns (filled by the analyzer)
};

struct Statement;
using StatementPtr = std::unique_ptr<Statement>;

struct Statement {
    enum class Kind { Select, Delete, Insert, Update, Call, Block, NoOp } kind = Kind::Select;
    SourcePos pos;
    std::unique_ptr<Query> query;     // Select; Insert ... SELECT
    std::unique_ptr<FromItem> table;  // Delete, Insert, Update target
    ExprPtr where;                    // Delete, Update
    std::vector<QString> columns;     // Insert column list; Update SET columns
    std::vector<SourcePos> columnPos;
    std::vector<ExprPtr> values;     // Insert VALUES; Update SET values; Call arguments
    QString callName;                // Call: upper-case dotted name
    std::vector<StatementPtr> body;  // Block
};

}  // namespace platform::db::sql
