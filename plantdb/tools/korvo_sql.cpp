// korvo-sql: runs Oracle-dialect statements through the engine against a plant database.
//
//   korvo-sql --db FILE|URI [--user NAME] [--param NAME:TYPE=VALUE ...] [--explain | --analyze]
//             [-f FILE | SQL | -]
//
// The database is a plant file (SQLite), a postgresql:// connection string or an odbc://
// data source (platform/db/connection_target.h). The text
// (the argument, standard input, or the file given with -f) may hold several statements,
// separated by lines holding only ";" (or "/"): they run in order on one connection, so
// what one sets in the session (the current company, the national-language settings, the
// hand-off rows) is seen by the next. A --param binds every statement that names it.
//
// A statement that returns rows prints a header of NAME:TYPE columns and one line per row,
// tab-separated (see tool_common.h for how values are written). Any other statement is
// executed and committed; it prints the header "ROWS_AFFECTED:integer" and the count.
// Statements of a script are printed one after the other, an empty line between them.
// Errors go to stderr with exit status 1; a failing statement stops the script.
//
// --explain prints, for each statement, the text the engine sends to the database (the
// translation, with its parameter markers and which parameter each takes) and the plan the
// database chooses for it, without running it. --analyze does the same but on PostgreSQL
// runs the row-returning statements under EXPLAIN ANALYZE (rows and times per step).

#include "plantdb/server_objects.h"
#include "plantdb/tools/tool_common.h"

#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/explain.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

#include <cstdio>

using namespace plantdb::tools;
using platform::db::FieldType;

namespace {

const char* kUsage =
    "usage: korvo-sql --db FILE|postgresql://...|odbc://... [--user NAME] [--param NAME:TYPE=VALUE ...] [--explain | --analyze]\n"
    "                 [-f FILE | SQL | -]\n"
    "  TYPE: float, integer, string, date, datetime (dates dd/mm/yyyy [hh:mm:ss])\n"
    "  SQL '-' or absent: the statements are read from standard input\n"
    "  several statements: separated by lines holding only ';' (or '/'), run on one connection\n"
    "  --explain: the translated text and the database's plan of each statement, not run\n"
    "  --analyze: as --explain, but PostgreSQL runs row-returning statements (EXPLAIN ANALYZE)\n";

// Whether the statement returns rows: its first word, past comments and parentheses.
bool returnsRows(const QString& sql)
{
    static const QRegularExpression lead(QStringLiteral("^(?:\\s+|/\\*.*?\\*/|--[^\\n]*\\n?|\\()*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString rest = sql;
    rest.remove(lead);
    const QString word = rest.section(QRegularExpression(QStringLiteral("[^A-Za-z_]")), 0, 0).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

// Splits a script at the lines that hold only ";" or "/".
QStringList splitScript(const QString& text)
{
    QStringList statements;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t == QLatin1String(";") || t == QLatin1String("/")) {
            statements << current;
            current.clear();
            continue;
        }
        current += line + QLatin1Char('\n');
    }
    statements << current;
    QStringList out;
    for (QString s : statements) {
        s = s.trimmed();
        while (s.endsWith(QLatin1Char(';')) && !s.endsWith(QLatin1String("END;"), Qt::CaseInsensitive))
            s.chop(1);
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// Binds a --param; false when the statement does not name it.
bool bind(platform::db::Query& q, const ParamArg& a)
{
    platform::db::Param* p = q.findParam(a.name);
    if (!p)
        return false;
    if (a.isNull) {
        p->setDataType(a.type);
        p->setNull();
        return true;
    }
    bool ok = true;
    switch (a.type) {
    case FieldType::Float: p->setFloat(a.text.trimmed().toDouble(&ok)); break;
    case FieldType::Integer: p->setInteger(a.text.trimmed().toLongLong(&ok)); break;
    case FieldType::String: p->setString(a.text); break;
    case FieldType::Date: p->setDate(parseDateText(a.text)); break;
    case FieldType::DateTime: p->setDateTime(parseDateText(a.text)); break;
    default: break;
    }
    if (!ok)
        throw UsageError("parameter " + a.name.toStdString() + ": \"" + a.text.toStdString() + "\" is no number");
    return true;
}

enum class Mode { Run, Explain, Analyze };

// Prints what the engine sends for the statement and the database's plan of it.
void explainStatement(platform::db::Query& q, Mode mode)
{
    const platform::db::Query::TargetStatement st = q.targetStatement();
    QString text = QStringLiteral("-- translation\n") + st.translation->sql + QLatin1Char('\n');
    for (std::size_t i = 0; i < st.translation->parameters.size(); ++i)
        text += QStringLiteral("-- marker %1: %2\n").arg(i + 1).arg(st.translation->parameters[i]);
    text += QStringLiteral("-- plan\n");
    text += platform::db::explainQuery(q, mode == Mode::Analyze ? platform::db::ExplainMode::Analyze
                                                                : platform::db::ExplainMode::Plan);
    writeOut(text);
}

// Runs one statement and prints its rows or its count (or, explaining, its plan).
void runStatement(const QString& alias, platform::db::Database& db, const QString& sql,
                  const std::vector<ParamArg>& params, std::vector<bool>& used, Mode mode)
{
    platform::db::Query q(alias);
    q.setSql(sql);
    for (std::size_t i = 0; i < params.size(); ++i)
        if (bind(q, params[i]))
            used[i] = true;

    if (mode != Mode::Run) {
        explainStatement(q, mode);
        return;
    }

    if (!returnsRows(sql)) {
        q.execSql();
        db.connection().commit();
        writeOut(QStringLiteral("ROWS_AFFECTED:integer\n%1\n").arg(q.rowsAffected()));
        return;
    }
    q.open();
    QStringList header;
    std::vector<FieldType> types;
    for (int c = 0; c < q.fieldCount(); ++c) {
        header << q.field(c).name() + QLatin1Char(':') + typeName(q.field(c).dataType());
        types.push_back(q.field(c).dataType());
    }
    writeOut(header.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << formatValue(q.field(c).value(), types[size_t(c)]);
        writeOut(cells.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    }
    q.close();
}

int run(const QStringList& args)
{
    QString dbPath, user, sql, file;
    bool haveSql = false;
    Mode mode = Mode::Run;
    std::vector<ParamArg> params;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError(a.toStdString() + " needs a value");
            return args[++i];
        };
        if (a == QLatin1String("--db"))
            dbPath = value();
        else if (a == QLatin1String("--user"))
            user = value();
        else if (a == QLatin1String("--param"))
            params.push_back(parseParamArg(value()));
        else if (a == QLatin1String("--explain"))
            mode = Mode::Explain;
        else if (a == QLatin1String("--analyze"))
            mode = Mode::Analyze;
        else if (a == QLatin1String("-f") || a == QLatin1String("--file"))
            file = value();
        else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            writeOut(QStringLiteral("\n") + platform::db::passwordAdvice());
            return 0;
        } else if (!haveSql) {
            sql = a;
            haveSql = true;
        } else
            throw UsageError("more than one statement given");
    }
    if (dbPath.isEmpty())
        throw UsageError("--db FILE is required");
    if (!platform::db::namesServer(dbPath) && !QFile::exists(dbPath))
        throw UsageError("no database file \"" + dbPath.toStdString() + "\"");
    // A server target that cannot be read is refused before any statement is read.
    (void)toolTargetParams(dbPath, user);
    if (!file.isEmpty()) {
        if (haveSql)
            throw UsageError("give either -f FILE or a statement, not both");
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw UsageError("cannot read \"" + file.toStdString() + "\"");
        sql = QString::fromUtf8(f.readAll());
    } else if (!haveSql || sql == QLatin1String("-")) {
        QTextStream in(stdin);
        sql = in.readAll();
    }
    const QStringList statements = splitScript(sql);
    if (statements.isEmpty())
        throw UsageError("empty statement");

    plantdb::registerServerObjects();
    const QString alias = QStringLiteral("KORVO_SQL");
    platform::db::Database db(alias);
    // Statements that all return rows only read: the plant is opened read-only for them.
    const bool reads = mode == Mode::Explain || std::all_of(statements.cbegin(), statements.cend(), returnsRows);
    db.setParams(toolTargetParams(dbPath, user, reads));
    std::vector<bool> used(params.size(), false);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (i)
            writeOut(QStringLiteral("\n"));
        runStatement(alias, db, statements[i], params, used, mode);
    }
    for (std::size_t i = 0; i < params.size(); ++i)
        if (!used[i])
            throw UsageError("no statement has the parameter \"" + params[i].name.toStdString() + "\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A password on the command line leaves the process list at once.
    const QStringList arguments = platform::db::argumentsHidingPasswords(argc, argv);
    QCoreApplication app(argc, argv);
    try {
        return run(arguments);
    } catch (const UsageError& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(QString::fromStdString(e.what())));
        std::fputs(kUsage, stderr);
        writeErr(QStringLiteral("\n") + platform::db::passwordAdvice());
    } catch (const platform::db::Error& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(platform::toolTextOf(e)));
    } catch (const std::exception& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(QString::fromStdString(e.what())));
    }
    return 1;
}
