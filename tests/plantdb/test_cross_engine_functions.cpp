// Every Oracle function of the translator's catalogue, called with generated arguments, gives
// the same value or the same Oracle error on the embedded engine and on the PostgreSQL
// server, in Oracle's default session and in the plant's Brazilian one
// (KORVO.SET_NLS_PARAMETERS). The functions and the kinds of their arguments are read from
// the catalogue, so a function added there is called here without a word of this file
// changing.
//
// The cases are drawn from a seeded generator: KORVO_PROPERTY_SEED picks another seed (the
// default one is fixed, so a run is repeatable), KORVO_PROPERTY_CASES the number of drawn
// calls per function and arity (beside the sweep of every pooled value at every argument).
// A disagreement names the seed, the session, the statement and both answers (the first 40
// in the failure; KORVO_PROPERTY_LOG names a file that takes them all).
//
// Beside the sweep, a table of cases with Oracle's answer runs on both engines.

#include "plantdb/postgres_plant.h"
#include "plantdb/server_objects.h"
#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/translator.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "tests/support/postgres_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>

namespace {

using platform::db::FieldType;
using platform::db::Value;
using platform::db::sql::ArgKind;
using platform::db::sql::Dialect;
using platform::db::sql::LoweringRule;
using platform::db::sql::OracleFunction;

// ---- the pools of argument values, as Oracle literals ------------------------------------

const QStringList& numbers()
{
    static const QStringList v = {
        QStringLiteral("NULL"),
        QStringLiteral("''"),
        QStringLiteral("0"),
        QStringLiteral("1"),
        QStringLiteral("-1"),
        QStringLiteral("0.5"),
        QStringLiteral("-0.5"),
        QStringLiteral("1.5"),
        QStringLiteral("-2.5"),
        QStringLiteral("2.675"),
        QStringLiteral("7"),
        QStringLiteral("10.5"),
        QStringLiteral("-98765.4321"),
        QStringLiteral("123456789.125"),
        QStringLiteral("99999999999999"),
        QStringLiteral("1e15"),
        QStringLiteral("-1e15"),
        QStringLiteral("1e-10"),
        QStringLiteral("0.000123"),
        QStringLiteral("3"),
        QStringLiteral("'12'"),
        QStringLiteral("' 3 '"),
        QStringLiteral("'-4.25'"),
        QStringLiteral("'abc'"),
        // Past what a double or 64 bits hold: NUMBER keeps 38 digits.
        QStringLiteral("9223372036854775807"),
        QStringLiteral("-9223372036854775809"),
        QStringLiteral("18446744073709551616"),
        QStringLiteral("12345678901234567890"),
        QStringLiteral("-98765432109876543210987654321.5"),
        QStringLiteral("12345678901234567890123456789012345678"),
        QStringLiteral("'12345678901234567890123456789'"),
    };
    return v;
}

const QStringList& texts()
{
    static const QStringList v = {
        QStringLiteral("NULL"),
        QStringLiteral("''"),
        QStringLiteral("'a'"),
        QStringLiteral("'abc'"),
        QStringLiteral("'banana'"),
        QStringLiteral("'Ação É Í ú'"),
        QStringLiteral("'ç'"),
        QStringLiteral("'  espaços  '"),
        QStringLiteral("'Münch-straße'"),
        QStringLiteral("'日本語テキスト'"),
        QStringLiteral("'😀 x 😀'"),
        QStringLiteral("'x-y_z'"),
        QStringLiteral("'123'"),
        QStringLiteral("'1,5'"),
        QStringLiteral("'12.5'"),
        QStringLiteral("'MiXeD cAsE'"),
        QStringLiteral("'it''s'"),
        QStringLiteral("'ana maria-souza'"),
        QStringLiteral("'xxyxx'"),
        QStringLiteral("'  '"),
        QStringLiteral("7"),
        QStringLiteral("-2.5"),
    };
    return v;
}

QString dateLiteral(int y, int mo, int d, int h, int mi, int s)
{
    return QStringLiteral("TO_DATE('%1-%2-%3 %4:%5:%6', 'YYYY-MM-DD HH24:MI:SS')")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// Fixed dates at the edges (centuries, leap days, the ends of the year and of the day),
// and drawn ones across the years 1 to 9999 at any second of the day.
QStringList dates(std::mt19937_64& rng)
{
    QStringList v = {
        QStringLiteral("NULL"),
        dateLiteral(1, 1, 1, 0, 0, 0),
        dateLiteral(1582, 10, 15, 12, 0, 0),
        dateLiteral(1899, 12, 30, 0, 0, 0),
        dateLiteral(1900, 2, 28, 23, 59, 59),
        dateLiteral(1999, 12, 31, 23, 59, 59),
        dateLiteral(2000, 2, 29, 12, 0, 0),
        dateLiteral(2023, 1, 1, 0, 0, 1),
        dateLiteral(2024, 2, 29, 6, 30, 15),
        dateLiteral(2024, 8, 15, 14, 40, 31),
        dateLiteral(2024, 12, 30, 11, 59, 59),
        dateLiteral(2050, 7, 1, 12, 0, 0),
        dateLiteral(9999, 12, 31, 23, 59, 59),
    };
    for (int i = 0; i < 12; ++i) {
        const int y = 1 + int(rng() % 9999);
        const int mo = 1 + int(rng() % 12);
        const int d = 1 + int(rng() % 28);
        v << dateLiteral(y, mo, d, int(rng() % 24), int(rng() % 60), int(rng() % 60));
    }
    return v;
}

// Every element of Oracle's date format models, alone and in the models reports write,
// and models that are none.
const QStringList& dateModels()
{
    static const QStringList v = [] {
        QStringList m;
        for (const char* e : {"DD",
                              "DDD",
                              "D",
                              "DY",
                              "DAY",
                              "Dy",
                              "day",
                              "Day",
                              "MM",
                              "MON",
                              "MONTH",
                              "Mon",
                              "month",
                              "Month",
                              "RM",
                              "rm",
                              "YYYY",
                              "YYY",
                              "YY",
                              "Y",
                              "Y,YYY",
                              "RRRR",
                              "RR",
                              "IYYY",
                              "IYY",
                              "IY",
                              "I",
                              "IW",
                              "WW",
                              "W",
                              "Q",
                              "J",
                              "CC",
                              "HH",
                              "HH12",
                              "HH24",
                              "MI",
                              "SS",
                              "SSSSS",
                              "AM",
                              "PM",
                              "A.M.",
                              "p.m.",
                              "am",
                              "AD",
                              "BC",
                              "ad",
                              "DDTH",
                              "ddth",
                              "DDth",
                              "FMDD/MM/YYYY",
                              "DD/MM/YYYY HH24:MI:SS",
                              "FMMonth DD, YYYY",
                              "DD-MON-RR",
                              "\"dia\" DD \"de\" FMMonth",
                              "YYYYMMDD HH24MISS",
                              "Day, DD Mon YYYY HH:MI:SS AM",
                              "FMDay FMDD",
                              "dd.mm.yy",
                              "HH24\"h\"MI",
                              "XX",
                              "DDSP",
                              "\"aberto",
                              "h24",
                              "DD/MM/YYYY H",
                              "YEAR"})
            m << QString::fromUtf8(e);
        return m;
    }();
    return v;
}

const QStringList& numberModels()
{
    static const QStringList v = {
        QStringLiteral("9999"),      QStringLiteral("0999"),         QStringLiteral("9,999.99"),
        QStringLiteral("99G999D99"), QStringLiteral("FM999G990D00"), QStringLiteral("FM9990.00"),
        QStringLiteral("S9999"),     QStringLiteral("9999MI"),       QStringLiteral("9999PR"),
        QStringLiteral("$9,999"),    QStringLiteral("L9999D99"),     QStringLiteral("B9999"),
        QStringLiteral("9.99EEEE"),  QStringLiteral("XXXX"),         QStringLiteral("xxxx"),
        QStringLiteral("09"),        QStringLiteral("999"),          QStringLiteral("FM0.000"),
        QStringLiteral("999999"),    QStringLiteral("99V99"),        QStringLiteral("9.9.9"),
        QStringLiteral("ABC"),       QStringLiteral("99D99.9"),
    };
    return v;
}

QString quoted(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// ---- one engine ---------------------------------------------------------------------------

struct Answer {
    QString text;  // the row's value, or the error
    bool error = false;

    // Numbers agree to twelve significant digits: both engines compute in binary, and the
    // same formula in another order differs in the last bits.
    bool operator==(const Answer& o) const
    {
        if (error != o.error)
            return false;
        if (text == o.text)
            return true;
        bool okA = false;
        bool okB = false;
        const double a = text.toDouble(&okA);
        const double b = o.text.toDouble(&okB);
        return okA && okB && !error && std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
    }
};

QString valueText(const Value& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.isInteger())
        return QString::number(v.asInteger());
    if (v.isFloat() || v.isDateTime())
        return QString::number(v.asDays(), 'g', 14);
    if (v.isDecimal())
        return QString::fromLatin1(std::get<Value::Decimal>(v.storage()).digits);
    return v.asString();
}

// An error as the two engines can agree on it: Oracle's code (their texts may word it
// apart), or the whole text when it has none.
QString errorText(const QString& message)
{
    static const QRegularExpression code(QStringLiteral("\\b(ORA|PLS)-\\d{5}"));
    const auto m = code.match(message);
    return m.hasMatch() ? m.captured(0) : message;
}

class Engine {
public:
    virtual ~Engine() = default;
    virtual platform::db::DriverConnection& connection() = 0;

    Answer ask(const QString& oracle)
    {
        platform::db::DriverConnection& c = connection();
        try {
            const auto tr = platform::db::sql::translate(oracle, c.dialect(), c.catalog());
            QStringList statements{tr.sql};
            statements += tr.extraStatements;
            Answer a{QStringLiteral("(no row)")};
            for (const QString& sql : statements) {
                std::vector<platform::db::ColumnDesc> hints;
                if (&sql == &statements.last())
                    for (const auto& col : tr.columns)
                        hints.push_back({col.name, col.type});
                auto cur = c.query(sql, {}, hints);
                std::vector<Value> row;
                QStringList cells;
                if (cur->fetch(row))
                    for (const Value& v : row)
                        cells << valueText(v);
                a.text = cells.join(u'|');
            }
            return a;
        } catch (const platform::db::Error& e) {
            return {errorText(e.message()), true};
        }
    }
};

class Embedded : public Engine {
public:
    Embedded()
    {
        plantdb::registerServerObjects();
        platform::db::ParamList p;
        p.set(QStringLiteral("DATABASE NAME"), QStringLiteral(":memory:"));
        p.set(QStringLiteral("USER NAME"), QStringLiteral("KORVO"));
        conn_ = std::make_unique<platform::db::sqlite::SqliteConnection>(p);
        conn_->execute(QStringLiteral("CREATE TABLE \"DUAL\" (DUMMY VARCHAR2(1))"), {});
        conn_->execute(QStringLiteral("INSERT INTO \"DUAL\" VALUES ('X')"), {});
        conn_->invalidateCatalog();
    }
    platform::db::DriverConnection& connection() override { return *conn_; }

private:
    std::unique_ptr<platform::db::sqlite::SqliteConnection> conn_;
};

class Server : public Engine {
public:
    Server()
    {
        conn_ = std::make_unique<platform::db::postgres::PostgresConnection>(db_.params());
        QString schemas;
        for (const char* s : {"KORVO", "KORVO_FIS", "KORVO_VEN", "KORVO_RH", "KORVO_PCP", "KORVO_EST"})
            schemas += QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"%1\";\n").arg(QString::fromLatin1(s));
        conn_->executeScript(schemas);
        plantdb::installPostgresServerObjects(*conn_);
        conn_->executeScript(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"DUAL\" (\"DUMMY\" varchar(1));"
                           "INSERT INTO \"DUAL\" SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM \"DUAL\");"));
        conn_->invalidateCatalog();
    }
    platform::db::DriverConnection& connection() override { return *conn_; }

private:
    korvo_test::PostgresDatabase db_;
    std::unique_ptr<platform::db::postgres::PostgresConnection> conn_;
};

// ---- the calls ----------------------------------------------------------------------------

enum class Pool { Number, Text, Date, DateModel, NumberModel, Any };

// What each argument of a call is drawn from: the catalogue's kind, with the model of TO_CHAR,
// TRUNC and ROUND following their first argument, and TO_DATE's text a date written by the
// same model (so that reading it back is tried, not only refusals).
std::vector<Pool> poolsOf(const OracleFunction& f, int arity, Pool first)
{
    std::vector<Pool> pools;
    for (int i = 0; i < arity; ++i) {
        const ArgKind k = f.argKind(static_cast<size_t>(i));
        Pool p = Pool::Any;
        switch (k) {
        case ArgKind::Text: p = Pool::Text; break;
        case ArgKind::Number: p = Pool::Number; break;
        case ArgKind::Date: p = Pool::Date; break;
        case ArgKind::Format: p = Pool::DateModel; break;
        case ArgKind::Any:
        case ArgKind::AnyOrStar: p = Pool::Any; break;
        }
        if (i == 0 && p == Pool::Any)
            p = first;
        if (i == 1 && (f.rule == LoweringRule::ToChar || f.rule == LoweringRule::ToNumber))
            p = first == Pool::Date ? Pool::DateModel : Pool::NumberModel;
        if (i == 1 && f.rule == LoweringRule::DateOrNumber && first == Pool::Date)
            p = Pool::DateModel;
        if (i > 0 && p == Pool::Any && f.rule != LoweringRule::Decode)
            p = pools[0];  // NVL, COALESCE, GREATEST...: values of the first one's kind
        pools.push_back(p);
    }
    return pools;
}

class Calls {
public:
    explicit Calls(std::uint64_t seed) : rng_(seed), dates_(dates(rng_)) {}

    const QStringList& pool(Pool p) const
    {
        switch (p) {
        case Pool::Number: return numbers();
        case Pool::Text: return texts();
        case Pool::Date: return dates_;
        case Pool::DateModel: return dateModels();
        case Pool::NumberModel: return numberModels();
        case Pool::Any: break;
        }
        return texts();
    }

    QString value(Pool p, qsizetype index, const QString& model = {}) const
    {
        const QStringList& v = pool(p);
        const QString& s = v[index % v.size()];
        if (p == Pool::DateModel || p == Pool::NumberModel)
            return quoted(s);
        if (p == Pool::Text && !model.isEmpty() && index % 2 == 0)
            return QStringLiteral("TO_CHAR(%1, %2)").arg(dates_[(index / 2) % dates_.size()], model);
        return s;
    }

    QString call(const OracleFunction& f, const std::vector<QString>& args) const
    {
        const QString name = QString::fromLatin1(f.name);
        if (f.rule == LoweringRule::Ranking)
            return name + QStringLiteral("() OVER (ORDER BY DUMMY)");
        return name + u'(' + QStringList(args.begin(), args.end()).join(QStringLiteral(", ")) + u')';
    }

    // The statements for a function: every pooled value at every argument (the others at
    // their pool's first non-null value), then drawn combinations.
    QStringList of(const OracleFunction& f, int drawn)
    {
        QStringList out;
        const int maxArity = f.maxArgs == platform::db::sql::kVariadic ? f.minArgs + 3
                                                                       : std::min(f.maxArgs, f.minArgs + 3);
        for (int arity = f.minArgs; arity <= maxArity; ++arity) {
            for (Pool first : {Pool::Number, Pool::Text, Pool::Date}) {
                const std::vector<Pool> pools = poolsOf(f, arity, first);
                if (arity > 0 && pools[0] != first)
                    continue;  // the first argument's kind is the catalogue's: once is enough
                if (arity == 0 && first != Pool::Number)
                    continue;
                const auto statement = [&](const std::vector<qsizetype>& picks) {
                    std::vector<QString> args;
                    for (int i = 0; i < arity; ++i) {
                        // TO_DATE's text: a date written by the call's own model, or a pooled text.
                        const QString model = (pools[size_t(i)] == Pool::Text && i + 1 < arity
                                               && pools[size_t(i) + 1] == Pool::DateModel)
                                                  ? value(Pool::DateModel, picks[size_t(i) + 1])
                                                  : QString();
                        args.push_back(value(pools[size_t(i)], picks[size_t(i)], model));
                    }
                    return QStringLiteral("SELECT %1 FROM DUAL").arg(call(f, args));
                };
                std::vector<qsizetype> base(size_t(arity), 2);
                if (arity == 0) {
                    out << statement(base);
                    continue;
                }
                for (int i = 0; i < arity; ++i) {
                    for (qsizetype k = 0; k < pool(pools[size_t(i)]).size(); ++k) {
                        std::vector<qsizetype> picks = base;
                        picks[size_t(i)] = k;
                        out << statement(picks);
                    }
                }
                for (int n = 0; n < drawn; ++n) {
                    std::vector<qsizetype> picks;
                    for (int i = 0; i < arity; ++i)
                        picks.push_back(qsizetype(rng_() % std::uint64_t(pool(pools[size_t(i)]).size())));
                    out << statement(picks);
                }
            }
        }
        out.removeDuplicates();
        return out;
    }

private:
    std::mt19937_64 rng_;
    QStringList dates_;
};

std::uint64_t seed()
{
    bool ok = false;
    const qulonglong s = qEnvironmentVariable("KORVO_PROPERTY_SEED").toULongLong(&ok);
    return ok ? s : 20240815u;
}

int drawnPerArity()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KORVO_PROPERTY_CASES", &ok);
    return ok && n >= 0 ? n : 40;
}

const char* const kNlsBlock = "BEGIN KORVO.SET_NLS_PARAMETERS; END;";

// A call with a NULL argument (NULL, '' or blanks read as a number) is NULL on one engine
// without its other arguments being read, while the other reads them first and refuses one
// that is no number (ORA-01722) or no model (ORA-01821, ORA-01481): the server's planner
// folds a strict function of a constant NULL, the embedded engine converts every argument
// before the call. Oracle leaves the order of evaluation open; both answers are taken, and
// only that pair.
bool nullBesideAnInvalidArgument(const QString& oracle, const Answer& a, const Answer& b)
{
    static const QRegularExpression nullArgument(QStringLiteral("[(,]\\s*(NULL|' *')\\s*[,)]"));
    if (a.error == b.error || !oracle.contains(nullArgument))
        return false;
    const Answer& error = a.error ? a : b;
    const Answer& value = a.error ? b : a;
    static const QSet<QString> refusals = {QStringLiteral("ORA-01722"), QStringLiteral("ORA-01821"),
                                           QStringLiteral("ORA-01481")};
    return refusals.contains(error.text) && value.text == QLatin1String("NULL");
}

// The statement with each number of more digits than a double keeps written as the double
// nearest it, every digit of that double: what the embedded engine holds (but for a whole
// literal within 64 bits, which it keeps), while the server keeps NUMBER's 38 digits.
QString withDoubleLiterals(const QString& oracle)
{
    static const QRegularExpression longNumber(QStringLiteral("(?<![\\w.])\\d{16,}(\\.\\d+)?(?![\\w.])"));
    QString out;
    qsizetype from = 0;
    for (auto it = longNumber.globalMatch(oracle); it.hasNext();) {
        const auto m = it.next();
        const bool quoted = m.capturedStart() > 0 && oracle[m.capturedStart() - 1] == u'\'';
        bool whole = false;
        m.captured(0).toLongLong(&whole);
        if (whole && !quoted)
            continue;
        const double d = m.captured(0).toDouble();
        out += oracle.mid(from, m.capturedStart() - from);
        out += std::fabs(d) >= 9007199254740992.0 ? QString::asprintf("%.0f", d) : QString::number(d, 'g', 17);
        from = m.capturedEnd();
    }
    return out + oracle.mid(from);
}

class CrossEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_POSTGRES();
        embedded_ = std::make_unique<Embedded>();
        server_ = std::make_unique<Server>();
    }

    // Runs the statement on both; a disagreement is returned as its description.
    std::optional<QString> disagreement(const QString& oracle)
    {
        const Answer a = embedded_->ask(oracle);
        const Answer b = server_->ask(oracle);
        if (a == b || nullBesideAnInvalidArgument(oracle, a, b))
            return std::nullopt;
        // A number past a double's digits: the embedded answer is the one for its double.
        if (const QString asDoubles = withDoubleLiterals(oracle); asDoubles != oracle) {
            const Answer c = server_->ask(asDoubles);
            if (a == c || nullBesideAnInvalidArgument(oracle, a, c))
                return std::nullopt;
        }
        return QStringLiteral("%1\n    embedded: %2%3\n    server:   %4%5")
            .arg(oracle, a.error ? QStringLiteral("error ") : QString(), a.text,
                 b.error ? QStringLiteral("error ") : QString(), b.text);
    }

    void both(const char* oracle)
    {
        embedded_->ask(QString::fromUtf8(oracle));
        server_->ask(QString::fromUtf8(oracle));
    }

    std::unique_ptr<Embedded> embedded_;
    std::unique_ptr<Server> server_;
};

TEST_F(CrossEngine, EveryCatalogueFunctionAgreesOnGeneratedArguments)
{
    const std::uint64_t s = seed();
    int functions = 0;
    int cases = 0;
    QStringList found;
    for (const bool brazilian : {false, true}) {
        if (brazilian)
            both(kNlsBlock);
        Calls calls(s);
        for (const OracleFunction& f : platform::db::sql::oracleFunctions()) {
            functions += brazilian ? 0 : 1;
            for (const QString& statement : calls.of(f, drawnPerArity())) {
                ++cases;
                if (auto d = disagreement(statement))
                    found << QStringLiteral("[%1] %2").arg(brazilian ? QStringLiteral("sessão brasileira")
                                                                     : QStringLiteral("sessão padrão"),
                                                           *d);
            }
        }
    }
    std::cout << "funções: " << functions << ", casos: " << cases << ", discordâncias: " << found.size()
              << ", semente: " << s << '\n';
    // KORVO_PROPERTY_LOG names a file that takes every disagreement, not only the first ones.
    if (const QString log = qEnvironmentVariable("KORVO_PROPERTY_LOG"); !log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(found.join(u'\n').toUtf8());
    }
    RecordProperty("functions", functions);
    RecordProperty("cases", cases);
    EXPECT_TRUE(found.isEmpty()) << "semente " << s << " (KORVO_PROPERTY_SEED=" << s << " repete): " << found.size()
                                 << " discordâncias; as primeiras:\n"
                                 << found.mid(0, 40).join(u'\n').toStdString();
}

// Oracle's answers for what the server once answered wrongly, on both engines.
struct Known {
    const char* name;
    bool brazilian;  // after KORVO.SET_NLS_PARAMETERS
    const char* oracle;
    const char* expected;  // the row ('|' between values), or the error's code
};

class OracleAnswers : public CrossEngine, public ::testing::WithParamInterface<Known> {};

TEST_P(OracleAnswers, OnBothEngines)
{
    const Known& k = GetParam();
    if (k.brazilian)
        both(kNlsBlock);
    const QString expected = QString::fromUtf8(k.expected);
    for (Engine* e : {static_cast<Engine*>(embedded_.get()), static_cast<Engine*>(server_.get())}) {
        SCOPED_TRACE(e == embedded_.get() ? "embedded" : "server");
        const Answer a = e->ask(QString::fromUtf8(k.oracle));
        EXPECT_EQ(a.text.toStdString(), expected.toStdString()) << k.oracle;
        EXPECT_EQ(a.error, expected.startsWith(QLatin1String("ORA-")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CrossEngine, OracleAnswers,
    ::testing::Values(
        // Text left over after the model, and models that are none.
        Known{"ToDateWithTextAfterTheModel", false, "SELECT TO_DATE('2003-01-01 +05:30', 'YYYY-MM-DD') FROM DUAL",
              "ORA-01830"},
        Known{"ToDateWithATimeTheModelLacks", false, "SELECT TO_DATE('01/01/2003 00:12:12', 'DD/MM/YYYY') FROM DUAL",
              "ORA-01830"},
        Known{"ToDateWithAnUnknownElement", false, "SELECT TO_DATE('01/01/2003 10', 'dd/mm/yyyy h24') FROM DUAL",
              "ORA-01821"},
        Known{"ToDateHourZeroOnTheTwelveHourClock", false,
              "SELECT TO_DATE('01/01/2003 00:12:12', 'DD/MM/YYYY HH:MI:SS') FROM DUAL", "ORA-01849"},
        Known{"TruncByAModelThatIsNone", false, "SELECT TRUNC(TO_DATE('15/08/2024', 'DD/MM/YYYY'), 'XX') FROM DUAL",
              "ORA-01821"},
        // The Brazilian session: names, decimal and group characters.
        Known{"DayAndMonthNamesInPortuguese", true,
              "SELECT TO_CHAR(TO_DATE('15/08/2024', 'DD/MM/YYYY'), 'Day, DD \"de\" FMMonth \"de\" YYYY'), "
              "TO_CHAR(TO_DATE('02/03/2024', 'DD/MM/YYYY'), 'DY MON') FROM DUAL",
              "Quinta-Feira , 15 de Agosto de 2024|SÁB MAR"},
        Known{"NumberModelWithTheSessionsCharacters", true, "SELECT TO_CHAR(1234.5, 'FM999G990D00') FROM DUAL",
              "1.234,50"},
        Known{"ToNumberWithTheSessionsDecimalComma", true, "SELECT TO_NUMBER('1234,5') FROM DUAL", "1234.5"},
        Known{"ToNumberOfAPointUnderADecimalComma", true, "SELECT TO_NUMBER('1234.5') FROM DUAL", "ORA-01722"},
        Known{"ImplicitNumberTextWithTheDecimalComma", true, "SELECT 'x' || 2.5 FROM DUAL", "x2,5"},
        // Numbers: exact remainders, NULLs of a number, models read as Oracle reads them.
        Known{"ModIsExactInDecimal", false,
              "SELECT MOD(3, 0.000123) || ' ' || MOD(-1e15, -4.25) || ' ' || MOD(1e15, 0.000123) FROM DUAL",
              ".00003 -3.5 .00001"},
        Known{
            "ModAndRemainderOfHugeOperands", false,
            "SELECT MOD(POWER(2, 100), 7) || '|' || MOD(9223372036854775807, 7) || '|' || REMAINDER(9223372036854775807, 3) || '|' "
            "|| REMAINDER(-1e15, 1.5) || '|' || REMAINDER(0.000123, 1e37) FROM DUAL",
            "2|0|1|.5|.000123"},
        Known{
            "BitandPastSixtyFourBits", false,
            "SELECT CASE WHEN BITAND(POWER(2, 70) + POWER(2, 64), -POWER(2, 64)) = POWER(2, 70) + POWER(2, 64) THEN 'sim' END || '|' "
            "|| BITAND(9223372036854775807, 9223372036854775806) FROM DUAL",
            "sim|9223372036854775806"},
        Known{"BitandPastOneHundredTwentyEightBits", false, "SELECT BITAND(POWER(2, 127), 1) FROM DUAL", "ORA-01428"},
        Known{
            "InstrAndSubstrbFromHugePositions", false,
            "SELECT INSTR('abc', 'c', 9223372036854775807) || '|' || NVL(SUBSTRB('abc', 12345678901234567890), 'nada') FROM DUAL",
            "0|nada"},
        Known{"SumOfANullLiteral", false, "SELECT SUM(NULL) FROM DUAL", "NULL"},
        Known{"ToNumberOfAnEmptyText", false, "SELECT TO_NUMBER('') FROM DUAL", "NULL"},
        Known{"NumberModelOverflowIsAllHashes", false,
              "SELECT TO_CHAR(1e15, '999') || '|' || TO_CHAR(123456789.125, 'FM999G990D00') FROM DUAL",
              "####|###########"},
        Known{"NumberModelThatIsNone", false, "SELECT TO_CHAR(1, '9.9.9') FROM DUAL", "ORA-01481"},
        Known{"HexadecimalAndExponentModels", false,
              "SELECT TO_CHAR(255, 'XXXX') || '|' || TO_CHAR(3, '9.99EEEE') FROM DUAL", "   FF|  3.00E+00"},
        Known{"ZeroByAShiftingModel", false, "SELECT TO_CHAR(0, '99V99') FROM DUAL", "    0"},
        Known{"ToNumberByASignedModelWantsTheSign", false, "SELECT TO_NUMBER('12', 'S9999') FROM DUAL", "ORA-01722"},
        Known{"SquareRootOfANegative", false, "SELECT SQRT(-1) FROM DUAL", "ORA-01428"},
        Known{"CharacterOfNull", false, "SELECT CHR(NULL) FROM DUAL", "NULL"},
        // Texts: one character at a time, positions beyond any text.
        Known{"UpperKeepsTheSharpS", false, "SELECT UPPER('straße') FROM DUAL", "STRAßE"},
        Known{"SubstrFromAHugePosition", false,
              "SELECT NVL(SUBSTR('abc', 1e15), 'nada') || INSTR('abc', 'c', -1e15) FROM DUAL", "nada0"},
        Known{"InstrOfTheZerothOccurrence", false, "SELECT INSTR('banana', 'a', 1, 0) FROM DUAL", "ORA-01428"},
        // Dates at the end of the years.
        Known{"TruncToTheIsoYearOfTheLastDay", false,
              "SELECT TO_CHAR(TRUNC(TO_DATE('31/12/9999', 'DD/MM/YYYY'), 'IYYY'), 'DD/MM/YYYY') FROM DUAL",
              "04/01/9999"},
        Known{"RoundPastTheYear9999", false,
              "SELECT ROUND(TO_DATE('31/12/9999 23:00', 'DD/MM/YYYY HH24:MI')) FROM DUAL", "ORA-01841"},
        Known{"AddMonthsBeyondTheYears", false, "SELECT ADD_MONTHS(TO_DATE('01/12/9999', 'DD/MM/YYYY'), 1) FROM DUAL",
              "ORA-01841"},
        Known{"ToDateOfAPortugueseMonth", true,
              "SELECT TO_CHAR(TO_DATE('05 março 2024', 'DD MONTH YYYY'), 'DD/MM/YYYY') FROM DUAL", "05/03/2024"},
        // A timestamp's fraction: TO_TIMESTAMP reads it (X the session's decimal character too),
        // TO_DATE's model has no such element.
        Known{
            "ToTimestampWithAFraction", true,
            "SELECT TO_CHAR(TO_TIMESTAMP('23/02/2024 14:05:09,5', 'DD/MM/YYYY HH24:MI:SSXFF'), 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
            "23/02/2024 14:05:09"},
        Known{"ToTimestampLeavesNoTextOver", false, "SELECT TO_TIMESTAMP('2024-02-23 +05:30', 'YYYY-MM-DD') FROM DUAL",
              "ORA-01830"},
        Known{"ToDateWithAFractionOfASecond", false,
              "SELECT TO_DATE('23/02/2024 14:05:09.5', 'DD/MM/YYYY HH24:MI:SS.FF') FROM DUAL", "ORA-01821"},
        // The numbers of REGEXP_* are read as any number argument: a text that is none is
        // ORA-01722, a NULL makes the call NULL, the whole part counts, and a position beyond
        // any text finds nothing.
        Known{"RegexpOccurrenceThatIsNoNumber", false, "SELECT REGEXP_INSTR('banana', 'a', 1, 'abc') FROM DUAL",
              "ORA-01722"},
        Known{"RegexpOccurrenceAsText", true, "SELECT REGEXP_INSTR('banana', 'a', 1, '2,0') FROM DUAL", "4"},
        Known{
            "RegexpNullPosition", false,
            "SELECT NVL(REGEXP_SUBSTR('a', 'a', NULL), 'nulo') || NVL(REGEXP_REPLACE('a', 'a', 'b', 1, NULL), 'nulo') FROM DUAL",
            "nulonulo"},
        Known{"RegexpFractionalOccurrence", false,
              "SELECT REGEXP_REPLACE('banana', 'a', 'o', 1, -0.5) || REGEXP_INSTR('banana', 'an', 1, 1, 1.5) FROM DUAL",
              "bonono4"},
        Known{"RegexpPositionBeyondTheText", false,
              "SELECT REGEXP_COUNT('a', 'a', 1e15) || NVL(REGEXP_SUBSTR('a', 'a', 1e15), 'nada') FROM DUAL", "0nada"},
        // LNNVL takes a condition, never a value.
        Known{"LnnvlOfAValue", false, "SELECT LNNVL(0) FROM DUAL", "ORA-00920"},
        Known{
            "LnnvlOfConditions", false,
            "SELECT COUNT(*) FROM DUAL WHERE LNNVL(REGEXP_LIKE(DUMMY, 'Y')) AND LNNVL(DUMMY IS NULL) AND LNNVL(NOT DUMMY = 'X')",
            "1"},
        // NANVL reads both numbers before the call.
        Known{"NanvlOfATextThatIsNoNumber", false, "SELECT NANVL(0, 'abc') FROM DUAL", "ORA-01722"},
        // A padded text holds at most 4000 bytes, cut at its end, wide characters or not.
        Known{
            "PadOfWideTextPastTheLimit", false,
            "SELECT LENGTHB(LPAD('日本語', 5000, 'ß')) || SUBSTR(LPAD('日本語', 5000, 'ß'), -1) || LENGTHB(RPAD('ß', 1e15, '日')) FROM DUAL",
            "4000ß3998"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
