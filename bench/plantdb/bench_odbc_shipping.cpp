// The shipping statements on a PostgreSQL plant, side by side through the libpq driver and
// through the ODBC driver (the server's ODBC driver, "postgresql" dialect): what the ODBC
// road costs over the engine's own.
//
//   bench_odbc_shipping --db postgresql://USER:PASSWORD@/plant?host=/socket/folder
//                       [--runs N] [--odbc-driver /path/psqlodbcw.so]
//
// The plant is one made by `korvo-plant create --db postgresql://...`. Each statement is
// composed as the report window composes it, opened once on each road to warm the caches,
// then opened and read to the end N times (default 7); medians are reported, with the rows.

#include "platform/db/database.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "shipping/shipping_composition.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace shipping;
using platform::db::ParamList;

namespace {

QString findOdbcDriver()
{
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString c = QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(arch);
        if (QFileInfo(c).isFile())
            return c;
    }
    return {};
}

// The ODBC parameters of the same server, database and login.
ParamList odbcParams(const ParamList& pg, const QString& driver)
{
    QString host, port, dbname;
    if (PQconninfoOption* opts = PQconninfoParse(pg.value(QStringLiteral("SERVER NAME")).toUtf8().constData(),
                                                 nullptr)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            const QString v = o->val ? QString::fromUtf8(o->val) : QString();
            if (qstrcmp(o->keyword, "host") == 0)
                host = v;
            else if (qstrcmp(o->keyword, "port") == 0)
                port = v;
            else if (qstrcmp(o->keyword, "dbname") == 0)
                dbname = v;
        }
        PQconninfoFree(opts);
    }
    QString cs = QStringLiteral("DRIVER=%1;Database=%2;").arg(driver, dbname);
    if (!host.isEmpty())
        cs += QStringLiteral("Servername=%1;").arg(host);
    if (!port.isEmpty())
        cs += QStringLiteral("Port=%1;").arg(port);
    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("ODBC"));
    p.set(QStringLiteral("DIALECT"), QStringLiteral("postgresql"));
    p.set(QStringLiteral("CONNECTION STRING"), cs);
    p.set(QStringLiteral("USER NAME"), pg.value(QStringLiteral("USER NAME")));
    p.set(QStringLiteral("PASSWORD"), pg.value(QStringLiteral("PASSWORD")));
    return p;
}

double runOnce(platform::db::Session& session, const Statement& st, long long* rows)
{
    QElapsedTimer t;
    t.start();
    platform::db::Query q(QStringLiteral("Data_Base"), &session);
    st.applyTo(q);
    q.open();
    // Every field of every row read, as the report's pipeline does.
    long long n = 0;
    while (!q.eof()) {
        for (int c = 0; c < q.fieldCount(); ++c)
            (void)q.field(c).value();
        ++n;
        q.next();
    }
    *rows = n;
    q.close();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(platform::db::Session& session, const Statement& st, int runs, long long* rows)
{
    runOnce(session, st, rows);  // translation, plan, statement cache
    std::vector<double> times;
    for (int r = 0; r < runs; ++r)
        times.push_back(runOnce(session, st, rows));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString uri;
    QString driver = findOdbcDriver();
    int runs = 7;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            uri = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--odbc-driver"))
            driver = args[i + 1];
    }
    if (!platform::db::postgres::isConnectionUri(uri) || driver.isEmpty()) {
        std::fprintf(stderr, "uso: bench_odbc_shipping --db postgresql://... [--runs N] [--odbc-driver BIBLIOTECA]\n"
                             "(o driver ODBC do PostgreSQL vem do pacote odbc-postgresql)\n");
        return 2;
    }
    const ParamList pg = platform::db::postgres::connectionParams(uri);
    platform::db::Session libpqSession(QStringLiteral("libpq"));
    platform::db::Database libpqDb(QStringLiteral("Data_Base"), libpqSession);
    libpqDb.setParams(pg);
    platform::db::Session odbcSession(QStringLiteral("odbc"));
    platform::db::Database odbcDb(QStringLiteral("Data_Base"), odbcSession);
    odbcDb.setParams(odbcParams(pg, driver));

    // The first load list of each company (company 1 is in region mode, 2 in team mode).
    auto firstLoadList = [&](int empresa) {
        platform::db::Query q(QStringLiteral("Data_Base"), &libpqSession);
        q.setSql(QStringLiteral("SELECT MIN(SEQUENCIAL_ROMANEIO) R FROM KORVO_VEN.PEDIDO WHERE CODIGO_EMPRESA = :e"));
        q.paramByName(QStringLiteral("e")).setFloat(empresa);
        q.open();
        return q.field(0).asFloat();
    };
    struct Case {
        const char* name;
        PrintType type;
        FilterMode mode;
        double empresa;
        double romaneio;  // 0: the whole company
    };
    double first1 = 0, first2 = 0;
    try {
        first1 = firstLoadList(1);
        first2 = firstLoadList(2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_odbc_shipping: %s\n", e.what());
        return 2;
    }
    const Case cases[] = {
        {"Q_ExpedicaoAnalitico, one load list", PrintType::Analitico, FilterMode::Region, 1, first1},
        {"Q_ExpedicaoAnaliticoEquipe, one load list", PrintType::Analitico, FilterMode::Team, 2, first2},
        {"Q_ExpedicaoSintetico, one load list", PrintType::Sintetico, FilterMode::Region, 1, first1},
        {"Q_ExpedicaoAnalitico, whole company", PrintType::Analitico, FilterMode::Region, 1, 0},
    };
    std::printf("%-44s %8s %12s %12s %7s\n", "statement", "rows", "libpq ms", "ODBC ms", "ratio");
    try {
        for (const Case& c : cases) {
            ShippingFilter f;
            f.empresa = c.empresa;
            f.mode = c.mode;
            f.printType = c.type;
            f.romaneio = {c.romaneio > 0, c.romaneio};
            const Statement st = composeExpedicao(f).statement;
            long long rowsPq = 0, rowsOdbc = 0;
            const double a = median(libpqSession, st, runs, &rowsPq);
            const double b = median(odbcSession, st, runs, &rowsOdbc);
            std::printf("%-44s %8lld %12.1f %12.1f %6.2fx%s\n", c.name, rowsPq, a, b, b / a,
                        rowsPq == rowsOdbc ? "" : "  ROWS DIFFER");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_odbc_shipping: %s\n", e.what());
        return 2;
    }
    return 0;
}
