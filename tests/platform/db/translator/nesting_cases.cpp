/*
 * Builds a table of deeply nested Oracle expressions, each with the rows it must yield and whether
 * SQLite is to run it, refuse it or may do either. Fixed cases wrap constructs at four depths,
 * with operands chosen so that the expected value can be worked out by hand. Random cases draw a
 * chain of text functions and fold it twice, once into SQL and once through C++ models, so the
 * expected rows follow from the same draw. The table is built once, and its random part depends on
 * the order of the draws.
 */
#include "translator_fixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace translator_test {

namespace {

// One construct nested `depth` times around `inner`: open(i) before, close(i) after, the
// outermost level being i = 0.
QString nest(int depth, const std::function<QString(int)>& open, const QString& inner,
             const std::function<QString(int)>& close)
{
    QString s;
    for (int i = 0; i < depth; ++i)
        s += open(i);
    s += inner;
    // Counts down so that open(i) and close(i) frame the same level even when their text depends
    // on i: depth 2 gives open(0) open(1) inner close(1) close(0).
    for (int i = depth - 1; i >= 0; --i)
        s += close(i);
    return s;
}

QString dual(const QString& expression)
{
    return QStringLiteral("SELECT ") + expression + QStringLiteral(" X FROM DUAL");
}

// Random nests of text functions over a column, with what Oracle computes for them
// (NULL for an empty text, as Oracle has it): deep enough that SQLite computes them in
// layers, and every function evaluating its argument.
struct TextFunction {
    const char* open;
    const char* close;
    // TO_CHAR(LENGTH( counts 2, being two calls. randomNests adds these up to decide when a nest
    // is deep enough, so a wrong number shifts its depth.
    int levels;  // of the translator's count
    std::function<std::optional<QString>(const std::optional<QString>&, const QString& code)> oracle;
};

// Models that can empty a text must return through here: RTRIM of 'oo' leaves nothing, and the
// next function has to see NULL, so that NVL gives 'n'.
std::optional<QString> text(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

const std::vector<TextFunction>& textFunctions()
{
    using T = std::optional<QString>;
    // NULL stays NULL except in CONCAT, || and NVL. trimmed() drops all white space where TRIM
    // drops blanks; they agree here because the texts hold no other white space.
    static const std::vector<TextFunction> functions = {
        {"UPPER(", ")", 1, [](const T& x, const QString&) { return x ? text(x->toUpper()) : x; }},
        {"LOWER(", ")", 1, [](const T& x, const QString&) { return x ? text(x->toLower()) : x; }},
        {"TRIM(", ")", 1, [](const T& x, const QString&) { return x ? text(x->trimmed()) : x; }},
        {"SUBSTR(", ", 2)", 1, [](const T& x, const QString&) { return x ? text(x->mid(1)) : x; }},
        {"SUBSTR(", ", 1, 6)", 1, [](const T& x, const QString&) { return x ? text(x->left(6)) : x; }},
        {"CONCAT(", ", 'ab')", 1,
         [](const T& x, const QString&) { return text(x.value_or(QString()) + QStringLiteral("ab")); }},
        {"(", " || ' z')", 1,
         [](const T& x, const QString&) { return text(x.value_or(QString()) + QStringLiteral(" z")); }},
        {"REPLACE(", ", 'a', 'o')", 1,
         [](const T& x, const QString&) { return x ? text(QString(*x).replace(u'a', u'o')) : x; }},
        {"NVL(", ", 'n')", 1, [](const T& x, const QString&) { return x ? x : T(QStringLiteral("n")); }},
        {"LPAD(", ", 8, '*')", 1,
         [](const T& x, const QString&) {
             // Pads on the left up to 8 characters and cuts longer texts to their first 8: 'Aves'
             // becomes '****Aves'.
             return x ? text(x->size() >= 8 ? x->left(8) : QString(8 - x->size(), u'*') + *x) : x;
         }},
        {"RTRIM(", ", 'o')", 1,
         [](const T& x, const QString&) {
             if (!x)
                 return x;
             QString s = *x;
             while (s.endsWith(u'o'))
                 s.chop(1);
             return text(s);
         }},
        {"TO_CHAR(LENGTH(", "))", 2, [](const T& x, const QString&) { return x ? T(QString::number(x->size())) : x; }},
    };
    return functions;
}

// With these too, a nest has parts SQLite must not compute for every row: such a nest is
// computed in layers only as far as those parts allow, or refused.
const std::vector<TextFunction>& guardedFunctions()
{
    using T = std::optional<QString>;
    static const std::vector<TextFunction> functions = [] {
        std::vector<TextFunction> all = textFunctions();
        // A branch taken for one row.
        all.push_back(
            {"CASE WHEN L.CODIGO_LINHA = '01' THEN ", " ELSE 'k' END", 2,
             [](const T& x, const QString& code) { return code == QLatin1String("01") ? x : T(QStringLiteral("k")); }});
        // A branch never taken, which would fail (ORA-01722) if it were computed.
        all.push_back({"CASE WHEN L.CODIGO_LINHA = 'zz' THEN TO_CHAR(TO_NUMBER(", ")) ELSE 'w' END", 4,
                       [](const T&, const QString&) { return T(QStringLiteral("w")); }});
        // A later argument of COALESCE, read only when the first is NULL (NVL reads both).
        all.push_back({"COALESCE(SUBSTR(L.CODIGO_LINHA, 2, 1), TO_CHAR(TO_NUMBER(", ")))", 4,
                       [](const T&, const QString& code) { return text(code.mid(1, 1)); }});
        return all;
    }();
    return functions;
}

}  // namespace

const std::vector<NestingCase>& nestingCases()
{
    static const std::vector<NestingCase> cases = [] {
        std::vector<NestingCase> out;
        // The deepest nest the translator takes: the statement and its select item are two
        // of its levels.
        for (const int depth : {10, 40, 60, 98}) {
            const QString d = QString::number(depth);
            // The deciding level lies away from both ends, so its value must win over the levels
            // inside it and come up through those outside. Depth 10 gives 5.
            const int middle = depth / 2;
            // For statements with one row of one column. The depth in the name keeps the four
            // rounds apart.
            auto add = [&](const char* name, const QString& oracle, const QString& expected,
                           NestingCase::OnSqlite onSqlite = NestingCase::Runs) {
                out.push_back({std::string(name) + "_" + d.toStdString(), oracle, QStringList{expected}, onSqlite});
            };
            // The first value not NULL, in the order written: the one in the middle.
            add("NvlInTheFirstArgument",
                dual(nest(
                    depth, [](int) { return QStringLiteral("NVL("); }, QStringLiteral("NULL"),
                    [middle](int i) {
                        // With depth 10, levels 9 to 6 yield NULL, level 5 turns it into 'v5', and
                        // levels 4 to 0 pass that on.
                        return i == middle ? QStringLiteral(", 'v%1')").arg(i) : QStringLiteral(", NULL)");
                    })),
                QStringLiteral("v%1").arg(middle));
            add("NvlInTheSecondArgument",
                dual(nest(
                         depth,
                         [middle](int i) {
                             return i == middle ? QStringLiteral("NVL(L.DESCRICAO, ") : QStringLiteral("NVL(NULL, ");
                         },
                         QStringLiteral("'fim'"), [](int) { return QStringLiteral(")"); }))
                    .replace(QStringLiteral("FROM DUAL"),
                             QStringLiteral("FROM KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA = '10'")),
                QStringLiteral("Aves"));
            // For depth 10 the innermost call reads COALESCE(NULL, NULL, 7, 9); its 7 then comes
            // before the number that each outer level offers.
            add("CoalesceOfNumbers",
                dual(nest(
                    depth, [](int) { return QStringLiteral("COALESCE(NULL, "); }, QStringLiteral("NULL, 7"),
                    [](int i) { return QStringLiteral(", %1)").arg(i); })),
                QStringLiteral("7"));
            // The first search value that matches, each level testing its own.
            add("DecodeInTheDefault",
                dual(nest(
                    depth, [middle](int i) { return QStringLiteral("DECODE(%1, %2, 'r%2', ").arg(middle).arg(i); },
                    QStringLiteral("'nenhum'"), [](int) { return QStringLiteral(")"); })),
                QStringLiteral("r%1").arg(middle));
            // DECODE takes two NULLs as equal, unlike the = operator. Only the innermost level
            // searches for NULL; the others search for a number, do not match and go on to their
            // default.
            add("DecodeOfNullInTheDefault",
                dual(nest(
                    depth,
                    [depth](int i) {
                        return i == depth - 1 ? QStringLiteral("DECODE(NULL, NULL, 'nulo', ")
                                              : QStringLiteral("DECODE(NULL, %1, 'r', ").arg(i);
                    },
                    QStringLiteral("'nenhum'"), [](int) { return QStringLiteral(")"); })),
                QStringLiteral("nulo"));
            add("CaseInTheElse",
                dual(nest(
                    depth,
                    [middle](int i) {
                        // arg(i) fills both %1 places and arg(middle) then fills %2. With depth
                        // 10, levels 5 to 9 all hold, and the outermost of them wins with 'c5'.
                        return QStringLiteral("CASE WHEN %1 >= %2 THEN 'c%1' ELSE ").arg(i).arg(middle);
                    },
                    QStringLiteral("'nenhum'"), [](int) { return QStringLiteral(" END"); })),
                QStringLiteral("c%1").arg(middle));
            // Oracle's NULL joins as an empty text.
            QString letters;
            for (int i = 0; i < depth; ++i)
                letters += QChar(u'a' + i % 26);
            add("ConcatenationInParentheses",
                dual(nest(
                    depth, [](int i) { return QStringLiteral("'%1' || (").arg(QChar(u'a' + i % 26)); },
                    QStringLiteral("NULL"), [](int) { return QStringLiteral(")"); })),
                letters);
            QString numbers;
            // Counts down because the innermost CONCAT, which has the highest number, appends
            // first: depth 10 gives 9876543210.
            for (int i = depth - 1; i >= 0; --i)
                numbers += QString::number(i);
            add("ConcatOfConcat",
                dual(nest(
                    depth, [](int) { return QStringLiteral("CONCAT("); }, QStringLiteral("''"),
                    [](int i) { return QStringLiteral(", %1)").arg(i); })),
                numbers);
            add("SumInParentheses",
                dual(nest(
                    depth, [](int i) { return QStringLiteral("%1 + (").arg(i + 1); }, QStringLiteral("0"),
                    [](int) { return QStringLiteral(")"); })),
                QString::number(depth * (depth + 1) / 2));
            int sign = 1;
            // Levels 0, 3, 6 and so on bring a factor of -1. Depths 10, 40 and 60 have 4, 14 and
            // 20 of them, giving 1; depth 98 has 33, giving -1.
            for (int i = 0; i < depth; ++i)
                sign *= i % 3 == 0 ? -1 : 1;
            add("ProductInParentheses",
                dual(nest(
                    depth, [](int i) { return QStringLiteral("%1 * (").arg(i % 3 == 0 ? -1 : 1); }, QStringLiteral("1"),
                    [](int) { return QStringLiteral(")"); })),
                QString::number(sign));
            // A chain of divisions is one level for Oracle, a nest of calls once translated.
            add("DivisionChain", dual(QStringLiteral("3") + QStringLiteral(" / 1").repeated(depth)),
                QStringLiteral("3"));
            // Nests SQLite's parser cannot take as they stand (about 30 calls deep at most):
            // the select list is computed in layers.
            const auto mix = [depth](const QString& inner) {
                return nest(
                    depth,
                    [](int i) {
                        // This choice and the one for the closing text must agree on i % 3, as
                        // only SUBSTR takes more arguments. The innermost function varies with the
                        // depth: UPPER for 10 and 40, SUBSTR for 60, TRIM for 98.
                        return i % 3 == 0   ? QStringLiteral("UPPER(")
                               : i % 3 == 1 ? QStringLiteral("TRIM(")
                                            : QStringLiteral("SUBSTR(");
                    },
                    inner, [](int i) { return i % 3 == 2 ? QStringLiteral(", 1, 5)") : QStringLiteral(")"); });
            };
            // One round of the three functions settles the text and later rounds leave it alone,
            // so the result is the same at every depth.
            add("SubstrTrimUpper", dual(mix(QStringLiteral("'  ab  '"))), QStringLiteral("AB"));
            // The text from each level is converted back to a number by the sum around it, so each
            // level adds 1.
            add("ToCharOfNumbers",
                dual(nest(
                    depth, [](int) { return QStringLiteral("TO_CHAR(1 + "); }, QStringLiteral("0"),
                    [](int) { return QStringLiteral(")"); })),
                QString::number(depth));
            // Columns, a condition, an order and DISTINCT: the rows and their order are the
            // statement's.
            out.push_back(
                {"SubstrTrimUpperOfAColumn_" + d.toStdString(),
                 QStringLiteral("SELECT DISTINCT L.CODIGO_LINHA, ") + mix(QStringLiteral("L.DESCRICAO || ' '"))
                     + QStringLiteral(
                         " X FROM KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA <> '2' ORDER BY L.CODIGO_LINHA DESC"),
                 {QStringLiteral("10|AVES"), QStringLiteral("01|BOVIN")}});
            // These add levels of their own inside the nest.
            const int calls = std::min(depth, 94);
            const std::string c = std::to_string(calls);
            // The number of calls is even in each round, so ABS is innermost and drops the sign
            // before ROUND sees the value; the calls further out no longer change it.
            out.push_back({"NestedCallsOverAnAggregate_" + c,
                           nest(
                               calls, [](int i) { return i % 2 ? QStringLiteral("ABS(") : QStringLiteral("ROUND("); },
                               QStringLiteral("-SUM(LENGTH(L.DESCRICAO)) / 2"),
                               [](int) {
                                   return QStringLiteral(")");
                               }).prepend(QStringLiteral("SELECT "))
                               + QStringLiteral(" X FROM KORVO_VEN.LINHA L"),
                           {QStringLiteral("9")}});
            // Oracle never computes the branch not taken (here it would fail, ORA-01722):
            // it cannot be taken out of the CASE, and the nest is refused.
            out.push_back({"DeepCallsInABranchNotTaken_" + c,
                           QStringLiteral("SELECT CASE WHEN L.CODIGO_LINHA = 'x' THEN ")
                               + nest(
                                   calls, [](int) { return QStringLiteral("ABS("); },
                                   QStringLiteral("TO_NUMBER(L.DESCRICAO)"), [](int) { return QStringLiteral(")"); })
                               + QStringLiteral(" ELSE 0 END X FROM KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA = '2'"),
                           {QStringLiteral("0")},
                           calls > 30 ? NestingCase::IsRefused : NestingCase::Runs});
            // Each condition holds, as i + 1 is at least 1, so 'ok' comes up through every THEN.
            // Of the four depths only 10 is expected to run.
            add("CaseInTheThen",
                dual(nest(
                    depth, [](int i) { return QStringLiteral("CASE WHEN %1 > 0 THEN ").arg(i + 1); },
                    QStringLiteral("'ok'"), [](int) { return QStringLiteral(" ELSE 'no' END"); })),
                QStringLiteral("ok"), depth > 18 ? NestingCase::IsRefused : NestingCase::Runs);
            // Unfolded, the signs alternate: 1 - (2 - (3 - (4 - 0))) is 1 - 2 + 3 - 4 = -2. Depth
            // 10 gives -5.
            add("DifferenceInParentheses",
                dual(nest(
                    depth, [](int i) { return QStringLiteral("%1 - (").arg(i + 1); }, QStringLiteral("0"),
                    [](int) { return QStringLiteral(")"); })),
                QString::number(depth % 2 ? (depth + 1) / 2 : -depth / 2));
        }
        // The fixed seed repeats the same nests on each run, so a failing case can be found again
        // by name. Another standard library may map the numbers to other functions, but the
        // expected rows are computed from whatever was drawn.
        std::mt19937 random(20);
        // Guarded functions among the `guarded` innermost levels.
        auto randomNests = [&](const char* name, int guarded, NestingCase::OnSqlite onSqlite) {
            const std::vector<TextFunction>& plain = textFunctions();
            const std::vector<TextFunction>& all = guardedFunctions();
            for (int k = 0; k < 16; ++k) {
                // Four nests of each size. The loop below may overshoot: 94 levels plus a function
                // of 4 make 98, the depth of the deepest fixed nests, so a larger size or a
                // heavier function would go beyond it.
                const int levels = std::array{35, 50, 70, 95}[static_cast<size_t>(k % 4)];
                // Holds pointers into the static function tables, so those must not be copied into
                // locals or changed after they are built.
                std::vector<const TextFunction*> chain;  // innermost first
                for (int used = 0; used < levels;) {
                    const std::vector<TextFunction>& functions = used < guarded ? all : plain;
                    const TextFunction& f =
                        functions[std::uniform_int_distribution<size_t>(0, functions.size() - 1)(random)];
                    chain.push_back(&f);
                    used += f.levels;
                }
                QString expression = QStringLiteral("L.DESCRICAO");
                // The last function drawn ends up outermost. The models below must run through the
                // chain in this same order, starting from the column's plain value.
                for (const TextFunction* f : chain)
                    expression = QString::fromUtf8(f->open) + expression + QString::fromUtf8(f->close);
                QStringList expected;
                // These pairs stand for the rows of the table, in the order that the statement's
                // ORDER BY gives them: '01' before '10'.
                for (const auto& [code, description] : {std::pair{"01", "Bovinos"}, std::pair{"10", "Aves"}}) {
                    std::optional<QString> v = QString::fromUtf8(description);
                    for (const TextFunction* f : chain)
                        v = f->oracle(v, QString::fromUtf8(code));
                    expected << QString::fromUtf8(code) + u'|' + v.value_or(QStringLiteral("NULL"));
                }
                // Code '2' is left out because it has no second character: the COALESCE in
                // guardedFunctions() would go on to its TO_NUMBER argument, which the model does
                // not follow.
                out.push_back({name + std::to_string(k),
                               QStringLiteral("SELECT L.CODIGO_LINHA, ") + expression
                                   + QStringLiteral(" X FROM KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA <> '2' ORDER BY 1"),
                               expected, onSqlite});
            }
        };
        // The three calls share one generator, so reordering them, or changing how much one draws,
        // changes the nests of those after it.
        randomNests("RandomTextNest_", 0, NestingCase::Runs);
        // The last draw from the guarded table starts with at most 11 levels used, so guarded
        // parts end within the innermost 15.
        randomNests("RandomGuardedInside_", 12, NestingCase::RunsOrIsRefused);
        // 100 is above the largest size, so every draw is from the guarded table.
        randomNests("RandomGuardedAnywhere_", 100, NestingCase::RunsOrIsRefused);
        return out;
    }();
    return cases;
}

// GoogleTest finds this overload by the argument's type and prints the case by name instead of
// dumping the object.
void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }

}  // namespace translator_test
