#pragma once
// Printing an analysed statement in a target dialect. The tree, the typing and the
// Oracle semantics are shared; an emitter decides only how the target spells things
// (parameter markers, joins, function names). SqliteEmitter and PostgresEmitter are the
// two targets' emitters; each target's descriptor (sql/target.h) makes its own.

#include "platform/db/sql/ast.h"
#include "platform/db/sql/translator.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::db::sql {

class Emitter {
public:
    virtual ~Emitter() = default;

    // Target statements of one Oracle statement: one, or one per statement of a block.
    // The tree must be analysed: a function the analyzer did not lower is refused with
    // TranslationError (Unsupported) naming it and its position, never printed otherwise.
    QStringList statements(const Statement& st);
    // A select list too deep for the target's parser written in layers (see emitter.cpp),
    // where that keeps what is computed for which rows.
    void setLayered(bool on) { layered_ = on; }

protected:
    // $1 / ?1 ...
    virtual QString parameterMarker(int index) const = 0;
    // Separator between FROM items that are joined by the WHERE clause. It must bind at
    // least as tightly as the LEFT JOINs that follow, so their ON sees every item before.
    virtual QString innerJoinSeparator() const = 0;
    // The dialect printed: how it spells runtime functions is the function catalogue's.
    virtual Dialect dialect() const = 0;
    // Calling a server procedure as a statement of its own.
    virtual QString procedureCall(const QString& quotedName, const QString& args) const = 0;
    // A statement that does nothing (SET ROLE on a target without Oracle roles).
    virtual QString noOp() const { return QStringLiteral("SELECT 1"); }
    virtual QString setOperator(SetOp op) const;
    // LISTAGG's aggregate: args are the value, the separator, then each ORDER BY key and
    // its direction (see ora_listagg in the function catalogue).
    virtual QString orderedAggregate(const QString& name, const QStringList& args) const;
    // DECODE's match: equal, or both NULL.
    virtual QString nullSafeEquals(const QString& a, const QString& b) const;
    // A NULL literal the analyzer gave a type (NULL when the target needs none).
    virtual QString typedNull(FieldType type) const;
    // The name a runtime call is printed with (the catalogue's spelling for the target).
    virtual QString callName(const Expr& call) const;
    // A text compared with a parameter whose kind was unknown when translating.
    virtual QString textAsPeer(const QString& text, const QString& peer) const;
    // One argument of a runtime function call.
    virtual QString runtimeArgument(const QString& function, const Expr& arg);
    // Whether a derived table in FROM must be named (Oracle lets it go unnamed).
    virtual bool derivedTablesNeedAlias() const { return false; }
    // Whether an outer-joined derived table that is a plain inner join of tables is
    // written as outer joins of those tables, for a target that would otherwise build the
    // whole derived table on every run (see inlinedJoins()).
    virtual bool inlinesOuterJoinedDerivedJoins() const { return false; }

    // Name of a runtime function (ora_* and the target's own) in the target. A function
    // the target lacks is refused (Unsupported) at `pos`.
    QString runtimeFunction(const QString& name, const SourcePos& pos = {}) const;

    QString quote(const QString& ident) const;
    QString literal(const QString& text) const;

    QString statement(const Statement& st);
    QString query(const Query& q);
    // `values`: the select list of a layer (see layeredQuery()), in place of the core's.
    QString core(const SelectCore& c, const std::vector<const Expr*>* values = nullptr);
    QString fromItem(const FromItem& f);
    QString expr(const Expr& e);
    QString orderTerm(const QString& term, bool desc, int nulls) const;
    QString window(const WindowSpec& w);
    QString list(const std::vector<ExprPtr>& v, size_t from = 0, size_t to = static_cast<size_t>(-1));

    // Parentheses only where precedence needs them, long chains regrouped, long argument
    // lists of associative runtime functions split (see emitter.cpp).
    struct Prec {
        enum : int { Or = 1, And, Not, Comparison, Additive = 6, Multiplicative, Sign, Atom = 10 };
    };
    static constexpr size_t chainGroup = 64;
    static constexpr size_t maxCallArguments = 100;
    static int precedence(const Expr& e);
    QString operand(const Expr& e, int least);
    QString chain(const Expr& e);
    static bool isRegroupable(const QString& runtimeName);
    std::vector<const Expr*> flattenedArguments(const Expr& call) const;
    QString regroupedCall(const QString& name, QStringList args) const;

private:
    // An outer-joined derived table written as outer joins of its tables.
    struct InlinedDerived {
        std::vector<const FromItem*> order;            // its tables: the anchor first
        std::vector<std::vector<const Expr*>> placed;  // its WHERE conjuncts, by the table that completes them
        QString guard;                                 // a column of the anchor that is null only without a match
    };
    bool prepareInline(const SelectCore::LeftJoin& lj, InlinedDerived& out);
    QString inlinedJoins(const SelectCore::LeftJoin& lj, const InlinedDerived& d);

    QString layeredQuery(const Query& q);
    bool splitLayer(const Expr& e, int cost, bool conditional, const QString& below, std::vector<const Expr*>& down,
                    QHash<const Expr*, QString>& refs) const;
    QString layerColumn(size_t index) const;

    bool layered_ = false;
    int layerTables_ = 0;
    QHash<const Expr*, QString> hoisted_;  // a part of a layer -> its column in the layer below

    int unnamedDerived_ = 0;
    QHash<const FromItem*, QString> renamed_;                  // table of an inlined derived table -> its alias
    QHash<const FromItem*, QHash<QString, QString>> inlined_;  // inlined derived table -> column -> expression
};

class SqliteEmitter final : public Emitter {
protected:
    Dialect dialect() const override { return Dialect::SQLite; }
    bool inlinesOuterJoinedDerivedJoins() const override { return true; }
    QString parameterMarker(int index) const override;
    QString innerJoinSeparator() const override;
    QString procedureCall(const QString& quotedName, const QString& args) const override;
};

// PostgreSQL: $n markers, explicit cross joins, IS NOT DISTINCT FROM, named derived tables;
// the ora_* runtime is installed on the database (platform/db/postgres/oracle_runtime.h).
class PostgresEmitter final : public Emitter {
protected:
    Dialect dialect() const override { return Dialect::PostgreSQL; }
    QString parameterMarker(int index) const override;
    QString innerJoinSeparator() const override;
    QString procedureCall(const QString& quotedName, const QString& args) const override;
    QString runtimeArgument(const QString& function, const Expr& arg) override;
    QString nullSafeEquals(const QString& a, const QString& b) const override;
    QString orderedAggregate(const QString& name, const QStringList& args) const override;
    QString typedNull(FieldType type) const override;
    QString callName(const Expr& call) const override;
    QString textAsPeer(const QString& text, const QString& peer) const override;
    bool derivedTablesNeedAlias() const override { return true; }
};

}  // namespace platform::db::sql
