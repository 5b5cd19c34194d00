// korvo-plant: demo plant databases.
//
//   korvo-plant create  --db FILE|URI [--scale N] [--seed S] [--reset-logins]
//                                                              create (replace) a demo plant
//   korvo-plant summary --db FILE|URI [--user NAME]            companies and shipped boxes per load list
//
// A postgresql:// URI names a database on a PostgreSQL server instead of a file: the same
// plant is created there, with the plant's logins. Their password comes from the
// environment variable KORVO_PLANT_PASSWORD, never from the command line, and must not be
// empty. Logins the server already has (another plant's) are left as they are and listed;
// --reset-logins gives them that password too. The summary also reads a plant through an
// odbc:// data source; create refuses one.

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "plantdb/server_objects.h"
#include "plantdb/tools/tool_common.h"

#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <stdexcept>

using namespace plantdb::tools;

namespace {

const char* kUsage = "usage: korvo-plant create  --db FILE|postgresql://... [--scale N] [--seed S] [--reset-logins]\n"
                     "       korvo-plant summary --db FILE|postgresql://...|odbc://... [--user NAME]\n";

QString loginLine(const plantdb::PlantLogin& l)
{
    using State = plantdb::PlantLogin::State;
    QString line = l.state == State::Created ? QStringLiteral("criado")
                   : l.state == State::Reset ? QStringLiteral("já existia no servidor, senha redefinida")
                                             : QStringLiteral("já existia no servidor, mantido como estava");
    if (!l.memberOfUserRole)
        line += QStringLiteral(" (não é membro de KORVO_USER: não lê a planta)");
    return QStringLiteral("  login %1: %2\n").arg(l.name, line);
}

int create(const QString& path, int scale, std::uint64_t seed, bool resetLogins)
{
    // The plant is built by statements of the embedded engine or of the PostgreSQL plant;
    // through ODBC the server and its dialect are unknown.
    if (platform::db::isOdbcTarget(path))
        throw UsageError(QStringLiteral("o korvo-plant create só cria a planta num arquivo (SQLite) ou num servidor "
                                        "PostgreSQL (postgresql://...), não por ODBC (%1).")
                             .arg(platform::db::shownTarget(path))
                             .toStdString());
    const bool server = platform::db::postgres::isConnectionUri(path);
    if (!server && resetLogins)
        throw UsageError("--reset-logins só vale para uma planta num servidor PostgreSQL (postgresql://...).");
    const QString password = qEnvironmentVariable("KORVO_PLANT_PASSWORD");
    if (server && password.isEmpty())
        throw std::runtime_error(
            "defina em KORVO_PLANT_PASSWORD a senha dos logins da planta: nenhum login é criado sem senha. "
            "Nada foi alterado no servidor.");
    QElapsedTimer timer;
    timer.start();
    plantdb::PostgresPlantSummary s;
    if (server) {
        plantdb::PostgresPlantOptions options;
        options.demo = {scale, seed};
        options.loginPassword = password;
        options.resetExistingLogins = resetLogins;
        s = plantdb::createPostgresDemoPlant(path, options);
    } else {
        static_cast<plantdb::DemoSummary&>(s) = plantdb::createDemoDatabase(path, {scale, seed});
    }
    const QString where = server ? QStringLiteral("servidor PostgreSQL") : path;
    writeOut(QStringLiteral("%1: %2 romaneios, %3 pedidos, %4 caixas expedidas, %5 lotes de entrada (%6 s)\n")
                 .arg(where)
                 .arg(s.loadLists)
                 .arg(s.orders)
                 .arg(s.boxes)
                 .arg(s.entryLots)
                 .arg(formatNumber(double(timer.elapsed()) / 1000.0)));
    bool kept = false;
    for (const plantdb::PlantLogin& l : s.logins) {
        writeOut(loginLine(l));
        kept = kept || l.state == plantdb::PlantLogin::State::Kept;
    }
    if (kept)
        writeOut(QStringLiteral(
            "  (--reset-logins dá a senha de KORVO_PLANT_PASSWORD também aos logins que já existiam)\n"));
    return 0;
}

int summary(const QString& path, const QString& user)
{
    if (!platform::db::namesServer(path) && !QFile::exists(path))
        throw UsageError("no database file \"" + path.toStdString() + "\"");
    const platform::db::ParamList params = toolTargetParams(path, user, true);
    plantdb::registerServerObjects();
    const QString alias = QStringLiteral("KORVO_PLANT");
    platform::db::Database db(alias);
    db.setParams(params);

    platform::db::Query companies(alias);
    companies.setSql(QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE || ' - ' || UF CIDADE\n"
                                    "  FROM KORVO_FIS.EMPRESA\n ORDER BY CODIGO_EMPRESA"));
    companies.open();
    writeOut(QStringLiteral("Empresas\n"));
    for (; !companies.eof(); companies.next())
        writeOut(QStringLiteral("  %1  %2 (%3)\n")
                     .arg(companies.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 4)
                     .arg(companies.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(),
                          companies.fieldByName(QStringLiteral("CIDADE")).asString()));

    platform::db::Query boxes(alias);
    boxes.setSql(
        QStringLiteral("SELECT ROM.CODIGO_EMPRESA, ROM.SEQUENCIAL_ROMANEIO, COUNT(IPL.ID_ITEM_PEDIDO_LOTE) CAIXAS,\n"
                       "       SUM(IPL.PESO) PESO\n"
                       "  FROM KORVO_VEN.ROMANEIO ROM, KORVO_VEN.PEDIDO PED, KORVO_VEN.ITEM_PEDIDO ITP,\n"
                       "       KORVO_VEN.ITEM_PEDIDO_LOTE IPL\n"
                       " WHERE PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO\n"
                       "   AND ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO\n"
                       "   AND IPL.SEQUENCIAL_ITEM_PEDIDO(+) = ITP.SEQUENCIAL_ITEM_PEDIDO\n"
                       " GROUP BY ROM.CODIGO_EMPRESA, ROM.SEQUENCIAL_ROMANEIO\n"
                       " ORDER BY ROM.CODIGO_EMPRESA, ROM.SEQUENCIAL_ROMANEIO"));
    boxes.open();
    writeOut(QStringLiteral("Caixas expedidas por romaneio\n  Empresa  Romaneio    Caixas        Peso (kg)\n"));
    long long total = 0;
    for (; !boxes.eof(); boxes.next()) {
        const long long n = boxes.fieldByName(QStringLiteral("CAIXAS")).asInteger();
        total += n;
        writeOut(QStringLiteral("  %1  %2  %3  %4\n")
                     .arg(boxes.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 7)
                     .arg(boxes.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asInteger(), 8)
                     .arg(n, 8)
                     .arg(boxes.fieldByName(QStringLiteral("PESO")).asFloat(), 15, 'f', 3));
    }
    writeOut(QStringLiteral("Total: %1 caixas\n").arg(total));
    return 0;
}

int run(const QStringList& args)
{
    if (args.size() < 2)
        throw UsageError("missing command");
    const QString command = args[1];
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        std::fputs(kUsage, stdout);
        writeOut(QStringLiteral("\n") + platform::db::passwordAdvice());
        return 0;
    }
    QString path, user;
    int scale = 1;
    std::uint64_t seed = 1;
    bool resetLogins = false;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--reset-logins") && command == QLatin1String("create")) {
            resetLogins = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError(a.toStdString() + " needs a value");
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--db"))
            path = v;
        else if (a == QLatin1String("--user"))
            user = v;
        else if (a == QLatin1String("--scale"))
            scale = v.toInt(&ok);
        else if (a == QLatin1String("--seed"))
            seed = v.toULongLong(&ok);
        else
            throw UsageError("unknown option " + a.toStdString());
        if (!ok || scale < 1)
            throw UsageError("invalid value for " + a.toStdString());
    }
    if (path.isEmpty())
        throw UsageError("--db FILE is required");
    if (command == QLatin1String("create"))
        return create(path, scale, seed, resetLogins);
    if (command == QLatin1String("summary"))
        return summary(path, user);
    throw UsageError("unknown command " + command.toStdString());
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
        writeErr(QStringLiteral("korvo-plant: %1\n").arg(QString::fromStdString(e.what())));
        std::fputs(kUsage, stderr);
        writeErr(QStringLiteral("\n") + platform::db::passwordAdvice());
    } catch (const platform::db::Error& e) {
        writeErr(QStringLiteral("korvo-plant: %1\n").arg(platform::toolTextOf(e)));
    } catch (const std::exception& e) {
        writeErr(QStringLiteral("korvo-plant: %1\n").arg(QString::fromStdString(e.what())));
    }
    return 1;
}
