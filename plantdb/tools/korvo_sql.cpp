// korvo-sql: runs one Oracle-dialect statement through the engine against a plant database.
//
//   korvo-sql --db FILE [--user NAME] [--param NAME:TYPE=VALUE ...] [SQL | -]
//
// A statement that returns rows prints a header of NAME:TYPE columns and one line per row,
// tab-separated (see tool_common.h for how values are written). Any other statement is
// executed and committed; it prints the header "ROWS_AFFECTED:integer" and the count.
// Errors go to stderr with exit status 1.

#include "plantdb/server_objects.h"
#include "plantdb/tools/tool_common.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace plantdb::tools;
using platform::db::FieldType;

namespace {

const char* kUsage =
    "usage: korvo-sql --db FILE [--user NAME] [--param NAME:TYPE=VALUE ...] [SQL | -]\n"
    "  TYPE: float, integer, string, date, datetime (dates dd/mm/yyyy [hh:mm:ss])\n"
    "  SQL '-' or absent: the statement is read from standard input\n";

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

void bind(platform::db::Query& q, const ParamArg& a)
{
    platform::db::Param* p = q.findParam(a.name);
    if (!p)
        throw UsageError("the statement has no parameter \"" + a.name.toStdString() + "\"");
    if (a.isNull) {
        p->setDataType(a.type);
        p->setNull();
        return;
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
}

int run(const QStringList& args)
{
    QString dbPath, user, sql;
    bool haveSql = false;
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
        else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!haveSql) {
            sql = a;
            haveSql = true;
        } else
            throw UsageError("more than one statement given");
    }
    if (dbPath.isEmpty())
        throw UsageError("--db FILE is required");
    if (!QFile::exists(dbPath))
        throw UsageError("no database file \"" + dbPath.toStdString() + "\"");
    if (!haveSql || sql == QLatin1String("-")) {
        QTextStream in(stdin);
        sql = in.readAll();
    }
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')) && !sql.endsWith(QLatin1String("END;"), Qt::CaseInsensitive))
        sql.chop(1);
    if (sql.isEmpty())
        throw UsageError("empty statement");

    plantdb::registerServerObjects();
    const QString alias = QStringLiteral("KORVO_SQL");
    platform::db::Database db(alias);
    db.setParams(platform::db::ParamList::fromText(connectionParams(dbPath, user)));
    platform::db::Query q(alias);
    q.setSql(sql);
    for (const ParamArg& p : params)
        bind(q, p);

    if (!returnsRows(sql)) {
        q.execSql();
        db.connection().commit();
        writeOut(QStringLiteral("ROWS_AFFECTED:integer\n%1\n").arg(q.rowsAffected()));
        return 0;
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
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const UsageError& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(QString::fromStdString(e.what())));
        std::fputs(kUsage, stderr);
    } catch (const platform::db::Error& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(e.message()));
    } catch (const std::exception& e) {
        writeErr(QStringLiteral("korvo-sql: %1\n").arg(QString::fromStdString(e.what())));
    }
    return 1;
}
