// Every statement the report sends runs on the demo plant through the engine, with the
// result columns typed as the layouts and helpers read them.

#include "tests/shipping/demo_plant.h"

#include "plantdb/generator.h"
#include "shipping/shipping_composition.h"
#include "shipping/shipping_lookups.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace shipping;
using namespace shipping::test;
using platform::db::FieldType;
using platform::db::Query;
using platform::db::Value;

namespace {

// Coarse type groups that the expected column lists are written in. Several engine field types can
// satisfy one Kind, so a list doesn't depend on whether a number comes back as Float or Integer.
enum class Kind { Number, DateTime, Text, Blob };

// One expected result column. Its place in the vector is its expected position in the query.
struct Col {
    QString name;
    Kind kind;
};

// Tells whether a declared field type belongs to the group. Integer and Float both pass as Number,
// Date and DateTime both pass as DateTime, while Text and Blob accept one type each.
bool matches(FieldType t, Kind k)
{
    switch (k) {
    case Kind::Number: return t == FieldType::Float || t == FieldType::Integer;
    case Kind::DateTime: return t == FieldType::DateTime || t == FieldType::Date;
    case Kind::Text: return t == FieldType::String;
    case Kind::Blob: return t == FieldType::Blob;
    }
    // Reached for a value outside the enum. With no default label above, the compiler can still
    // warn when a new Kind has no case.
    return false;
}

// The counterpart of matches() for a fetched value: the declared type can be right while a single
// row carries something else.
bool valueMatches(const Value& v, Kind k)
{
    // A NULL has no type of its own, so it passes for any Kind; whether a column may be NULL is
    // not checked here.
    if (v.isNull())
        return true;
    switch (k) {
    case Kind::Number: return v.isNumber();
    case Kind::DateTime: return v.isDateTime();
    case Kind::Text: return v.isText();
    case Kind::Blob: return v.isBlob();
    }
    return false;
}

// Checks names, order and declared types of the open query's fields, and the type of
// every value fetched. Returns the number of rows.
long long expectColumns(Query& q, const std::vector<Col>& cols)
{
    // A wrong count is reported with the actual field names but doesn't stop the function, so the
    // loops below stop at the shorter of the two lists to avoid indexing past either.
    EXPECT_EQ(q.fieldCount(), int(cols.size())) << q.fieldNames().join(QLatin1Char(',')).toStdString();
    for (int i = 0; i < std::min(q.fieldCount(), int(cols.size())); ++i) {
        // Names are compared by position and exactly, so reordering the SELECT list or changing
        // the case or accents of an alias fails the test.
        EXPECT_EQ(q.field(i).name(), cols[std::size_t(i)].name) << "column " << i;
        EXPECT_TRUE(matches(q.field(i).dataType(), cols[std::size_t(i)].kind))
            << cols[std::size_t(i)].name.toStdString() << " is " << platform::db::fieldTypeName(q.field(i).dataType());
    }
    // Counted in the outer loop, so it is the number of rows and not of values; it also names the
    // failing row, starting from 0.
    long long n = 0;
    for (q.first(); !q.eof(); q.next(), ++n)
        for (int i = 0; i < std::min(q.fieldCount(), int(cols.size())); ++i)
            EXPECT_TRUE(valueMatches(q.field(i).value(), cols[std::size_t(i)].kind))
                << cols[std::size_t(i)].name.toStdString() << " row " << n;
    // The cursor is now at the end. A caller that wants to read a row afterwards has to call
    // first() again.
    return n;
}

// Short names that keep the column tables readable. Blob has none because no column list here uses
// it.
const Kind N = Kind::Number;
const Kind D = Kind::DateTime;
const Kind T = Kind::Text;

// The 30 columns of the analytic result. PRODUCAO, HORA_PRODUCAO and VALIDADE are expected as
// text, whereas MOVIMENTACAO and the DATA_ columns must be real dates.
std::vector<Col> analyticColumns()
{
    return {{QStringLiteral("NUMERO_PEDIDO"), N},
            {QStringLiteral("NUMERO_ROMANEIO"), N},
            {QStringLiteral("DATA_PEDIDO"), D},
            {QStringLiteral("DATA_FATURAMENTO"), D},
            {QStringLiteral("RAZAO_CLIENTE"), T},
            {QStringLiteral("CAIXA"), T},
            {QStringLiteral("PRODUCAO"), T},
            {QStringLiteral("HORA_PRODUCAO"), T},
            {QStringLiteral("COD_PRODUTO"), T},
            {QStringLiteral("DESC_PRODUTO"), T},
            {QStringLiteral("QTDE_LOTE"), N},
            {QStringLiteral("MOVIMENTACAO"), D},
            {QStringLiteral("CODIGO_LINHA"), T},
            {QStringLiteral("DESCRICAO_LINHA"), T},
            {QStringLiteral("Descrição_Agente"), T},
            {QStringLiteral("OBSERVACAO"), T},
            {QStringLiteral("PRATELEIRA"), T},
            {QStringLiteral("TIPO_CLASSIFICACAO"), T},
            {QStringLiteral("CODIGO_CLIENTE"), N},
            {QStringLiteral("CODIGO_MOTORISTA"), N},
            {QStringLiteral("MOTORISTA"), T},
            {QStringLiteral("PLACA"), T},
            {QStringLiteral("NUMERO_CONTAINER"), T},
            {QStringLiteral("CODIGO_AGENTE"), N},
            {QStringLiteral("QUANTIDADE"), N},
            {QStringLiteral("RASTREABILIDADE"), T},
            {QStringLiteral("ID_TABELA_PCP"), N},
            {QStringLiteral("PESO_BRUTO"), N},
            {QStringLiteral("PESO"), N},
            {QStringLiteral("VALIDADE"), T}};
}

// The 15 columns of the summary result, or 23 with the details. Callers pass whether the order
// filter is checked, since that is what brings the customer, driver, agent and vehicle columns in.
std::vector<Col> summaryColumns(bool detalhes)
{
    std::vector<Col> c{{QStringLiteral("COD_PRODUTO"), T},
                       {QStringLiteral("DESC_PRODUTO"), T},
                       {QStringLiteral("CODIGO_LINHA"), T},
                       {QStringLiteral("DESCRICAO_LINHA"), T},
                       {QStringLiteral("PESO"), N},
                       {QStringLiteral("QTDE_LOTE"), N},
                       {QStringLiteral("RASTREABILIDADE"), T},
                       {QStringLiteral("PRODUCAO"), T},
                       {QStringLiteral("PESO_BRUTO"), N},
                       {QStringLiteral("QUANTIDADE"), N},
                       {QStringLiteral("NUMERO_ROMANEIO"), N},
                       {QStringLiteral("NUMERO_PEDIDO"), N},
                       {QStringLiteral("OBSERVACAO"), T},
                       {QStringLiteral("VALIDADE"), T},
                       {QStringLiteral("QUEBRA_REL"), T}};
    // The detail columns come after QUEBRA_REL, so the first 15 positions are the same in both
    // forms. The agent alias is upper case here, unlike the one in the analytic list.
    if (detalhes)
        c.insert(c.end(), {{QStringLiteral("CODIGO_CLIENTE"), N},
                           {QStringLiteral("RAZAO_CLIENTE"), T},
                           {QStringLiteral("CODIGO_MOTORISTA"), N},
                           {QStringLiteral("MOTORISTA"), T},
                           {QStringLiteral("CODIGO_AGENTE"), N},
                           {QStringLiteral("DESCRIÇÃO_AGENTE"), T},
                           {QStringLiteral("PLACA"), T},
                           {QStringLiteral("NUMERO_CONTAINER"), T}});
    return c;
}

// Checks the filters together so that their clauses land in one statement. The aim is that the
// statement parses, binds and runs; the combination is so narrow that callers don't ask for rows.
ShippingFilter everyFilter(FilterMode mode, PrintType type)
{
    ShippingFilter f;
    // The company has to go with the mode: the demo plant has one company working by region and
    // another working by team.
    f.empresa = mode == FilterMode::Region ? plantdb::demo::kEmpresaRegiao : plantdb::demo::kEmpresaEquipe;
    f.mode = mode;
    f.printType = type;
    f.regiao = {true, 1};
    f.romaneio = {true, 1};
    f.pedido = {true, 1};
    f.agente = {true, 1};
    f.cliente = {true, 1};
    f.produto = {true, 1001};
    f.linhas = {true, QStringLiteral("1,2,10")};
    f.caixa = {true, QStringLiteral("000000000000001")};
    f.producao = {true, days(2020, 1, 1), days(2030, 1, 1)};
    f.embalagem = {true, days(2020, 1, 1), days(2030, 1, 1)};
    // The movement window carries hours and minutes, unlike the other ranges, which are given as
    // whole days.
    f.movimento = {true, days(2020, 1, 1, 0, 0), days(2030, 1, 1, 23, 59)};
    f.faturamento = {true, days(2020, 1, 1), days(2030, 1, 1)};
    f.unidadeFabril = {true, QStringLiteral("001")};
    // The production-order clause reads ITPCP.ID_TABELA_PCP, which only the analytic
    // templates have; the window forces the analytic type with it.
    f.op = {type == PrintType::Analitico, 5};
    return f;
}

// Fixture for the tests that run as the default user. GoogleTest builds a new fixture for each
// test, so each gets its own PlantSession.
class StatementsTest : public ::testing::Test {
protected:
    PlantSession session;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The shipping query: every template, every clause, both tails.

struct TemplateCase {
    // The first three fields choose the template.
    FilterMode mode;
    PrintType type;
    bool rast;
    // Whether the order filter is checked. For summaries it also decides between 15 and 23
    // expected columns.
    bool pedido;
    Quebra quebra;
};

// GoogleTest finds this overload by argument type and prints the template name instead of the raw
// bytes of the struct.
void PrintTo(const TemplateCase& c, std::ostream* os)
{
    *os << templateName(chooseTemplate(c.type, c.mode, c.rast).templateId).toStdString();
}

// Builds the test name suffix, which has to be unique within the suite and made of letters, digits
// and underscores. Traceability on, order filter off and a break by order give the template name
// followed by "_rast_quebraPedido".
std::string templateCaseName(const ::testing::TestParamInfo<TemplateCase>& info)
{
    const auto& c = info.param;
    return templateName(chooseTemplate(c.type, c.mode, c.rast).templateId).toStdString() + (c.rast ? "_rast" : "")
           + (c.pedido ? "_pedido" : "") + (c.quebra == Quebra::Pedido ? "_quebraPedido" : "_quebraLinha");
}

// Like StatementsTest, but run once per TemplateCase; the session again lives as long as one test.
class ShippingQueryTest : public ::testing::TestWithParam<TemplateCase> {
protected:
    PlantSession session;
};

// Composes the statement with the filters checked, opens it and compares the columns. The row
// count is ignored on purpose, because an empty result is fine for this combination.
TEST_P(ShippingQueryTest, EveryClauseExecutesWithTypedColumns)
{
    const auto& c = GetParam();
    ShippingFilter f = everyFilter(c.mode, c.type);
    f.rastreabilidade = c.rast;
    // Only the check mark changes; the order number set by everyFilter stays in place for the
    // cases that use it.
    f.pedido.checked = c.pedido;
    f.quebra = c.quebra;
    const auto composed = composeExpedicao(f);
    SCOPED_TRACE(templateName(composed.choice.templateId).toStdString());
    Query q;
    composed.statement.applyTo(q);
    // Caught by hand rather than with ASSERT_NO_THROW so that the failure shows the engine's
    // message together with the composed SQL. FAIL also leaves the test, so the columns of a query
    // that never opened are not read.
    try {
        q.open();
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << composed.statement.text().toStdString();
    }
    expectColumns(q, c.type == PrintType::Analitico ? analyticColumns() : summaryColumns(c.pedido));
}

// Complements the test above: with just a company and a load list known to hold data, the same
// templates must also return rows, so the types of fetched values really get checked.
TEST_P(ShippingQueryTest, LoadListReturnsTypedRows)
{
    const auto& c = GetParam();
    ShippingFilter f;
    f.mode = c.mode;
    f.printType = c.type;
    f.rastreabilidade = c.rast;
    f.quebra = c.quebra;
    // Load list 1 belongs to the region-mode company, 3 to the team-mode company.
    f.empresa = c.mode == FilterMode::Region ? plantdb::demo::kEmpresaRegiao : plantdb::demo::kEmpresaEquipe;
    f.romaneio = {true, double(c.mode == FilterMode::Region ? plantdb::demo::kRomaneioCompleto
                                                            : plantdb::demo::kRomaneioSemLacre)};
    // Kept off whatever the case says, which is why the expected summary columns below are always
    // the short form.
    f.pedido.checked = false;
    const auto composed = composeExpedicao(f);
    SCOPED_TRACE(templateName(composed.choice.templateId).toStdString());
    Query q;
    composed.statement.applyTo(q);
    try {
        q.open();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Without the demand for at least one row, the value checks and the weight check below would
    // have nothing to work on.
    EXPECT_GT(expectColumns(q, c.type == PrintType::Analitico ? analyticColumns() : summaryColumns(false)), 0);
    // The weight shows three decimals once the after-open handling ran.
    Q_ExpedicaoAfterOpen(q);
    // expectColumns left the cursor at the end, so go back to a row before reading the weight.
    q.first();
    const QString peso = q.fieldByName(QStringLiteral("PESO")).displayText();
    // Either separator is accepted, since the decimal sign depends on the locale: "1.234,500" and
    // "1234.500" both pass, "12,5" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.,]*[0-9][.,][0-9]{3}$")).match(peso).hasMatch())
        << peso.toStdString();
}

// Covers the eight combinations of mode, print type and traceability. Each of the four summary
// combinations comes twice, once with the order filter and once without, and the break is varied
// so that all pairings of order filter and break occur. The analytic cases keep the break by line.
INSTANTIATE_TEST_SUITE_P(
    Templates, ShippingQueryTest,
    ::testing::Values(TemplateCase{FilterMode::Region, PrintType::Analitico, false, true, Quebra::Linha},
                      TemplateCase{FilterMode::Region, PrintType::Analitico, true, true, Quebra::Linha},
                      TemplateCase{FilterMode::Team, PrintType::Analitico, false, true, Quebra::Linha},
                      TemplateCase{FilterMode::Team, PrintType::Analitico, true, false, Quebra::Linha},
                      TemplateCase{FilterMode::Region, PrintType::Sintetico, false, true, Quebra::Linha},
                      TemplateCase{FilterMode::Region, PrintType::Sintetico, false, false, Quebra::Pedido},
                      TemplateCase{FilterMode::Team, PrintType::Sintetico, false, true, Quebra::Pedido},
                      TemplateCase{FilterMode::Team, PrintType::Sintetico, false, false, Quebra::Linha},
                      TemplateCase{FilterMode::Region, PrintType::Sintetico, true, true, Quebra::Linha},
                      TemplateCase{FilterMode::Region, PrintType::Sintetico, true, false, Quebra::Pedido},
                      TemplateCase{FilterMode::Team, PrintType::Sintetico, true, true, Quebra::Pedido},
                      TemplateCase{FilterMode::Team, PrintType::Sintetico, true, false, Quebra::Linha}),
    templateCaseName);

// ---------------------------------------------------------------------------------------

TEST_F(StatementsTest, SlaughterLotSummaryWithEveryClause)
{
    // Shared by both parts of the test, as the columns don't depend on the mode or on the filters
    // chosen.
    const std::vector<Col> cols{{QStringLiteral("DATA_PRODUCAO"), D},       {QStringLiteral("DATA_ABATE"), D},
                                {QStringLiteral("NUMERO_LOTE"), N},         {QStringLiteral("ORIGEM"), T},
                                {QStringLiteral("MENOR_DATA_VALIDADE"), D}, {QStringLiteral("MAIOR_DATA_VALIDADE"), D}};
    // The analytic type is passed so that everyFilter also checks the production order, which it
    // leaves off for summaries. Again it matters that the statement runs, not that it finds rows.
    for (auto mode : {FilterMode::Region, FilterMode::Team}) {
        Query q;
        composeResumoAbate(everyFilter(mode, PrintType::Analitico)).applyTo(q);
        ASSERT_NO_THROW(q.open());
        expectColumns(q, cols);
    }
    // A filter with just company and load list, which must find lots; this is what puts real
    // values through the type checks.
    ShippingFilter f;
    f.empresa = plantdb::demo::kEmpresaRegiao;  // the company of the load list
    f.romaneio = {true, plantdb::demo::kRomaneioCompleto};
    Query q;
    composeResumoAbate(f).applyTo(q);
    ASSERT_NO_THROW(q.open());
    EXPECT_GT(expectColumns(q, cols), 0);
}

// ---------------------------------------------------------------------------------------
// Lookups, wrapped as the lookup dialog wraps them, with a search on the default column.

struct LookupCase {
    // Also the index into the name table of lookupCaseName.
    LookupField field;
    FilterMode mode;
    // Copied to LookupInput::visualizarRegioes. 1 is the usual case; any other value marks the
    // test name as restricted.
    int visualizar;
    // Expected columns in order. The default search column is taken from this list too, so it must
    // be complete up to that position.
    std::vector<Col> columns;
    // Last on purpose: with a default value it can be left out of the initializer, as nearly all
    // the cases do.
    const char* user = "KORVO";
    std::string sqlName() const { return "field " + std::to_string(int(field)) + " as " + user; }
};

// Puts the lookup's SQL in an inline view and adds the search and the sort outside it. For the
// column Romaneio the outer part reads WHERE Upper("Romaneio") LIKE :WordSearch and ORDER BY
// "Romaneio". The quotes make Oracle compare the alias exactly, including case, spaces and
// accents.
static QStringList wrapped(const LookupStatement& ls, const QString& column)
{
    QStringList sql{QStringLiteral("SELECT * FROM (")};
    sql << ls.sql << QStringLiteral(")") << QStringLiteral("/* Clausula WHERE */")
        << QStringLiteral("WHERE Upper(\"%1\") LIKE :WordSearch").arg(column)
        << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY \"%1\"").arg(column);
    return sql;
}

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.sqlName(); }

// Produces names such as Regiao_regiao and Regiao_regiao_restrito; the last suffix keeps those two
// cases apart, as they share field and mode.
static std::string lookupCaseName(const ::testing::TestParamInfo<LookupCase>& info)
{
    // Indexed by the numeric value of LookupField, so the order must follow the enum, starting at
    // 0. A new or moved enumerator needs the same change here.
    static const char* names[] = {"Regiao", "Romaneio", "Pedido", "Agente", "Cliente", "Produto", "Op"};
    const auto& c = info.param;
    return std::string(names[int(c.field)]) + (c.mode == FilterMode::Team ? "_equipe" : "_regiao")
           + (c.visualizar == 1 ? "" : "_restrito");
}

// Has no session member, unlike the other fixtures, because the user to log in as comes from the
// parameter and the test body opens the session itself.
class LookupTest : public ::testing::TestWithParam<LookupCase> {};

// Runs each lookup twice in its wrapped form: first with a pattern that matches any text in the
// default column, where rows are required, then with a prefix search on the first column.
TEST_P(LookupTest, RunsWrappedWithWordSearch)
{
    const auto& c = GetParam();
    // Declared first so that it outlives both queries, since locals are destroyed in reverse
    // order.
    PlantSession session(QString::fromLatin1(c.user));
    LookupInput in;
    in.mode = c.mode;
    in.empresa = c.mode == FilterMode::Region ? plantdb::demo::kEmpresaRegiao : plantdb::demo::kEmpresaEquipe;
    in.visualizarRegioes = c.visualizar;
    const auto ls = lookupStatement(c.field, in);
    // defaultField counts from 1 and the vector from 0, hence the subtraction; a defaultField of 0
    // would index out of range.
    const QString column = c.columns[std::size_t(ls.defaultField - 1)].name;
    Query q;
    q.setSql(wrapped(ls, column));
    // "%" matches any text but not NULL, so rows whose default column is NULL would drop out even
    // here.
    q.paramByName(QStringLiteral("WordSearch")).setString(QStringLiteral("%"));
    try {
        q.open();
    } catch (const std::exception& e) {
        FAIL() << e.what() << "\n" << q.sqlText().toStdString();
    }
    EXPECT_GT(expectColumns(q, c.columns), 0) << q.sqlText().toStdString();

    // A search on the first (numeric) column compares its text, as Oracle converts it.
    Query q2;
    // For Produto the first column is itself text, so there the LIKE works without a conversion.
    q2.setSql(wrapped(ls, c.columns[0].name));
    q2.paramByName(QStringLiteral("WordSearch")).setString(QStringLiteral("1%"));
    ASSERT_NO_THROW(q2.open()) << q2.sqlText().toStdString();
    // Checks that whatever comes back begins with 1, for example 1, 10 or 1001. No rows at all
    // would pass too, as the count is not tested.
    for (q2.first(); !q2.eof(); q2.next())
        EXPECT_TRUE(q2.field(0).asString().startsWith(QLatin1Char('1'))) << q2.field(0).asString().toStdString();
}

// Builds a column list from plain literals. They are decoded as UTF-8 because several aliases have
// accents, such as "Região Venda", and must equal the field name exactly.
static std::vector<Col> cols(std::initializer_list<std::pair<const char*, Kind>> l)
{
    std::vector<Col> out;
    for (const auto& [n, k] : l)
        out.push_back({QString::fromUtf8(n), k});
    return out;
}

// Each of the seven fields runs in both modes, plus one restricted region lookup as another user.
// The alias of the second region column differs between the cases: "Nome" for the unrestricted
// region mode, "Descricao" for the other two.
INSTANTIATE_TEST_SUITE_P(
    Fields, LookupTest,
    ::testing::Values(
        LookupCase{LookupField::Romaneio, FilterMode::Team, 1,
                   cols({{"Romaneio", N}, {"Data", D}, {"Equipe Venda", T}})},
        LookupCase{LookupField::Romaneio, FilterMode::Region, 1,
                   cols({{"Romaneio", N}, {"Data", D}, {"Região Venda", T}})},
        LookupCase{LookupField::Pedido, FilterMode::Team, 1,
                   cols({{"Pedido", N}, {"Romaneio", N}, {"Equipe Venda", T}})},
        LookupCase{LookupField::Pedido, FilterMode::Region, 1,
                   cols({{"Pedido", N}, {"Romaneio", N}, {"Região Venda", T}})},
        LookupCase{LookupField::Produto, FilterMode::Team, 1, cols({{"Produto", T}, {"Descrição", T}, {"Pedido", N}})},
        LookupCase{LookupField::Produto, FilterMode::Region, 1,
                   cols({{"Produto", T}, {"Descrição", T}, {"Pedido", N}})},
        LookupCase{LookupField::Cliente, FilterMode::Team, 1,
                   cols({{"Código", N}, {"Cliente", T}, {"Romaneio", N}, {"Pedido", N}, {"Agente", N}})},
        LookupCase{LookupField::Cliente, FilterMode::Region, 1,
                   cols({{"Código", N}, {"Cliente", T}, {"Romaneio", N}, {"Pedido", N}, {"Agente", N}})},
        LookupCase{LookupField::Agente, FilterMode::Team, 1,
                   cols({{"Agente", N}, {"Descrição", T}, {"Romaneio", N}, {"Pedido", N}})},
        LookupCase{LookupField::Agente, FilterMode::Region, 1,
                   cols({{"Agente", N}, {"Descrição", T}, {"Romaneio", N}, {"Pedido", N}})},
        LookupCase{LookupField::Regiao, FilterMode::Team, 1, cols({{"Código", N}, {"Descricao", T}})},
        LookupCase{LookupField::Regiao, FilterMode::Region, 1, cols({{"Código", N}, {"Nome", T}})},
        // Flag 0: only the regions linked to the user (VENDEDOR has regions 1 and 3).
        LookupCase{LookupField::Regiao, FilterMode::Region, 0, cols({{"Código", N}, {"Descricao", T}}), "VENDEDOR"},
        LookupCase{LookupField::Op, FilterMode::Team, 1, cols({{"Número", N}, {"Descrição", T}})},
        LookupCase{LookupField::Op, FilterMode::Region, 1, cols({{"Número", N}, {"Descrição", T}})}),
    lookupCaseName);

// ---------------------------------------------------------------------------------------
// Name displays in the single-value helper's shape.

static QStringList buscaValorSql(const NameDisplaySource& s)
{
    // Column, table and key name are identifiers, which can't be bound, so they are joined into
    // the text; the key's value goes in through the parameter :1.
    QStringList sql{QStringLiteral("SELECT ") + s.column + QStringLiteral(" FROM ") + s.table
                    + QStringLiteral(" WHERE ") + s.key + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the extra condition from bypassing the key comparison,
    // since AND binds tighter.
    if (!s.extra.isEmpty())
        sql << QStringLiteral("AND (") + s.extra + QLatin1Char(')');
    return sql;
}

// Returns the first column of the first row. NULL can mean either that no row has the key or that
// the column itself is NULL.
static Value buscaValor(const NameDisplaySource& s, const QString& key)
{
    Query q;
    q.setSql(buscaValorSql(s));
    // The key is bound as text even for numeric keys, so the comparison relies on the engine
    // converting it.
    q.paramByName(QStringLiteral("1")).setString(key);
    q.open();
    return q.eof() ? Value::null() : q.field(0).value();
}

// Reads the expected names straight from the demo tables and compares them with what the display
// statements return through the engine.
TEST_F(StatementsTest, NameDisplaysMatchTheRegisters)
{
    // Bypasses the engine's Oracle dialect: these statements use the underlying table names and
    // SQLite features such as strftime and LIMIT.
    RawPlant raw;
    // Gives the first row, or an empty list if there is none. Reading that with value(0) then
    // yields an empty string instead of going out of bounds.
    const auto first = [&](const char* sql) {
        const auto r = raw.rows(QString::fromUtf8(sql));
        return r.empty() ? QStringList{} : r.front();
    };
    const QStringList order1 = first(
        "SELECT P.CODIGO_CLIENTE, P.CODIGO_REPRESENTANTE, R.NOME FROM KORVO_VEN__PEDIDO P "
        "JOIN KORVO_FIN__REGIAO_VENDA R ON R.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA "
        "WHERE P.SEQUENCIAL_PEDIDO = 1");
    // The row is indexed directly below, so a missing order has to stop the test here.
    ASSERT_EQ(order1.size(), 3);
    // Going through a number removes a decimal part the raw text may have: "12.0" becomes the key
    // "12".
    const QString client = QString::number(qint64(order1[0].toDouble()));
    const QString agent = QString::number(qint64(order1[1].toDouble()));
    const QString clientName =
        first(qPrintable(
                  QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVO_FIN__CLIENTE WHERE CODIGO_CLIENTE = %1").arg(client)))
            .value(0);
    const QString agentName =
        first(qPrintable(
                  QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVO_FIN__REPRESENTANTE WHERE CODIGO_REPRESENTANTE = %1")
                      .arg(agent)))
            .value(0);
    // SQLite reads a bare number as a Julian day, so the offset moves the day count stored in DATA
    // onto that scale before it is formatted as day/month/year.
    const QStringList romaneio1 = first(
        "SELECT PLACA_VEICULO, strftime('%d/%m/%Y', DATA + 2415018.5) FROM KORVO_VEN__ROMANEIO "
        "WHERE SEQUENCIAL_ROMANEIO = 1");
    const QString team1 = first("SELECT DESCRICAO FROM KORVO_VEN__EQUIPE_VENDA WHERE ID_EQUIPE_VENDA = 1").value(0);
    const QStringList op = first(
        "SELECT ID_TABELA_PCP, DESCRICAO FROM KORVO_PCP__TABELA_PCP ORDER BY ID_TABELA_PCP LIMIT 1");

    struct Row {
        LookupField field;
        FilterMode mode;
        QString key;
        QString expected;
    };
    // A load list shows as plate, " - " and date, and an order shows the name of its sales region.
    // Key 1 of LookupField::Regiao appears twice because the mode decides the register: sales
    // teams in one, sales regions in the other.
    const Row rows[] = {
        {LookupField::Romaneio, FilterMode::Region, QStringLiteral("1"),
         romaneio1.value(0) + QStringLiteral(" - ") + romaneio1.value(1)},
        {LookupField::Pedido, FilterMode::Region, QStringLiteral("1"), order1[2]},
        {LookupField::Produto, FilterMode::Region, QStringLiteral("1001"), QStringLiteral("PICANHA BOVINA RESFRIADA")},
        {LookupField::Cliente, FilterMode::Region, client, clientName},
        {LookupField::Agente, FilterMode::Region, agent, agentName},
        {LookupField::Regiao, FilterMode::Team, QStringLiteral("1"), team1},
        {LookupField::Regiao, FilterMode::Region, QStringLiteral("1"), QStringLiteral("SUL")},
        {LookupField::Op, FilterMode::Team, QString::number(qint64(op.value(0).toDouble())), op.value(1)},
    };
    for (const auto& r : rows) {
        const auto src = nameDisplaySource(r.field, r.mode);
        SCOPED_TRACE(buscaValorSql(src).join(QLatin1Char(' ')).toStdString());
        Value v;
        // An exception counts as a failure of this row alone, and the loop goes on, so one broken
        // source doesn't hide the others.
        try {
            v = buscaValor(src, r.key);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Told apart from a wrong name, because a NULL read as text could look like an empty name.
        ASSERT_FALSE(v.isNull()) << "key " << r.key.toStdString();
        EXPECT_EQ(v.asString(), r.expected);
        // A key without a row gives nothing.
        EXPECT_TRUE(buscaValor(src, QStringLiteral("987654321")).isNull());
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(StatementsTest, ShippedItemsCheck)
{
    // A zero means that number is not given, so the case goes by the other one alone.
    struct Row {
        double pedido;
        double romaneio;
        bool shipped;
    };
    // The same order is tried with two load lists: it counts as shipped with the one and not with
    // the other, which shows that both numbers narrow the check. The last case is an order number
    // with no shipped items.
    const Row rows[] = {
        {0, plantdb::demo::kRomaneioCompleto, true},
        {0, plantdb::demo::kRomaneioSemItensExpedidos, false},
        {plantdb::demo::kPedidoObservacaoAcentuada, 0, true},
        {plantdb::demo::kPedidoObservacaoAcentuada, plantdb::demo::kRomaneioCompleto, true},
        {plantdb::demo::kPedidoObservacaoAcentuada, plantdb::demo::kRomaneioSemItensExpedidos, false},
        {987654321, 0, false},
    };
    for (const auto& r : rows) {
        // The statement answers by having rows or not; their content is not looked at.
        const auto rs = session.rows(verificaItensExpedidos(r.pedido, r.romaneio));
        EXPECT_EQ(!rs.empty(), r.shipped) << r.pedido << " / " << r.romaneio;
    }
}

TEST_F(StatementsTest, WindowQueries)
{
    // Q_Empresa: the companies the user may see, "(" code ")" and the name.
    {
        Query q;
        q.setSql(empresaSql());
        ASSERT_NO_THROW(q.open());
        EXPECT_EQ(expectColumns(q, {{QStringLiteral("CODIGO_EMPRESA"), N},
                                    {QStringLiteral("RAZAO_SOCIAL"), T},
                                    {QStringLiteral("UF"), T},
                                    {QStringLiteral("CIDADE"), T},
                                    {QStringLiteral("NOME_EMPRESA"), T}}),
                  4);
        // Back to the first row, as counting the companies ran to the end.
        q.first();
        // Also pins the sort order: the company with code 01 has to come first. The code is padded
        // to two digits after a space, and NOME_EMPRESA holds the bare name.
        EXPECT_EQ(q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(),
                  QStringLiteral("( 01) ") + q.fieldByName(QStringLiteral("NOME_EMPRESA")).asString());
    }
    // Q_Permissao.
    {
        const auto r = session.rows(permissaoSql());
        // Must stop the test if it fails, because the next line indexes the row.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][0].asFloat(), 1.0);
    }
    // The order-entry filter mode per company.
    struct Row {
        int empresa;
        // Separates a company without any parameter row from one whose row holds an empty value;
        // both would read as an empty text.
        bool hasRow;
        QString value;
    };
    for (const Row& r :
         {Row{plantdb::demo::kEmpresaRegiao, true, QStringLiteral("R")},
          Row{plantdb::demo::kEmpresaEquipe, true, QStringLiteral("E")},
          Row{plantdb::demo::kEmpresaSemParametro, false, {}}, Row{plantdb::demo::kEmpresaFiltroVazio, true, {}}}) {
        const auto rs = session.rows(filtroDigitacaoStatement(r.empresa));
        // Compares presence in both directions. Being fatal, it also protects the access to
        // rs[0][0] below.
        ASSERT_EQ(!rs.empty(), r.hasRow) << r.empresa;
        if (r.hasRow) {
            EXPECT_EQ(rs[0][0].asString(), r.value) << r.empresa;
        }
    }
}

// A plain TEST without the fixture, since each row needs a session of its own user.
TEST(WindowQueriesByUser, CompaniesAndPermissionFollowTheUser)
{
    struct Row {
        const char* user;
        size_t companies;
        int permissionRows;
        // Not read when permissionRows is 0, as for VISITANTE.
        double visualizar;
    };
    // The session is local to the loop body, so one user's session is closed before the next one
    // opens.
    for (const Row& r : {Row{"VISITANTE", 1, 0, 0}, Row{"VENDEDOR", 3, 1, 0}, Row{"SUPERVISOR", 2, 1, 1}}) {
        PlantSession s(QString::fromLatin1(r.user));
        EXPECT_EQ(s.rows(empresaSql()).size(), r.companies) << r.user;
        const auto p = s.rows(permissaoSql());
        ASSERT_EQ(int(p.size()), r.permissionRows) << r.user;
        if (!p.empty()) {
            EXPECT_EQ(p[0][0].asFloat(), r.visualizar);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The session helpers' statements, the package calls and the blocks other windows send.

TEST_F(StatementsTest, HandOffReadAndDelete)
{
    struct Ins {
        const char* name;
        const char* value;
        double pos;
    };
    // Inserted out of order to show that pos does the sorting. The third name holds the tag twice
    // and has no value; the last has the tag in the middle, so a search for names beginning with
    // it must leave that row alone.
    const Ins rows[] = {{"*BDE*LANGUAGE", "2", 2},
                        {"*BDE*SERVER NAME", "ORCL", 1},
                        {"*BDE*A*BDE*B", nullptr, 3},
                        {"X*BDE*Y", "no", 0}};
    for (const auto& r : rows)
        session.exec({QStringLiteral("insert into korvo.korvo_session (name, c_value, n_value) values (:n, :c, :p)")},
                     {{QStringLiteral("n"), FieldType::String, Value::text(QString::fromLatin1(r.name))},
                      {QStringLiteral("c"), FieldType::String,
                       r.value ? Value::text(QString::fromLatin1(r.value)) : Value::null()},
                      {QStringLiteral("p"), FieldType::Float, Value::number(r.pos)}});

    Query q;
    // In LIKE the asterisks are ordinary characters and only "%" is a wildcard, so the name has to
    // begin with the tag. Sorted by n_value, the rows come as 1, 2, 3.
    q.setSql(QStringLiteral("select * from korvo.korvo_session where name like '*BDE*%' order by n_value"));
    ASSERT_NO_THROW(q.open());
    QStringList lines;
    // remove() takes out each occurrence of the tag, so "*BDE*A*BDE*B" turns into "AB", and its
    // NULL value reads as empty text, giving "AB=".
    for (q.first(); !q.eof(); q.next())
        lines << q.fieldByName(QStringLiteral("name")).asString().remove(QStringLiteral("*BDE*")) + QLatin1Char('=')
                     + q.fieldByName(QStringLiteral("c_value")).asString();
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("SERVER NAME=ORCL"), QStringLiteral("LANGUAGE=2"), QStringLiteral("AB=")}));
    // Works with the cursor at the end because it asks for the declared type and not for a value.
    EXPECT_TRUE(matches(q.fieldByName(QStringLiteral("n_value")).dataType(), N));
    q.close();

    // Oracle allows DELETE without FROM, and the engine has to accept that form too.
    q.setSql(QStringLiteral("delete korvo.korvo_session where name like '*BDE*%'"));
    ASSERT_NO_THROW(q.execSql());
    // Three of the four inserted rows carry the tag at the start; the query below confirms which
    // one is left.
    EXPECT_EQ(q.rowsAffected(), 3);
    const auto left = session.rows(QStringList{QStringLiteral("select name from korvo.korvo_session")});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][0].asString(), QStringLiteral("X*BDE*Y"));
}

TEST_F(StatementsTest, SessionHelpers)
{
    // NomeDaEmpresa
    {
        Statement s;
        s.sql = {QStringLiteral("select RAZAO_SOCIAL NOME from KORVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")};
        s.bindFloat(QStringLiteral("empresa"), plantdb::demo::kEmpresaSemParametro);
        const auto r = session.rows(s);
        ASSERT_EQ(r.size(), 1u);
        // The accents in the expected name also check that text survives the way through the
        // engine unchanged.
        EXPECT_EQ(r[0][0].asString(), QStringLiteral("Carnes Pantanal Indústria e Comércio Ltda"));
    }
    // LogotipoEmpresa: the session's company (1) has a Windows bitmap.
    {
        Query q;
        // The package function stands in the WHERE clause without parentheses, as Oracle allows
        // for functions without arguments.
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM KORVO_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = KORVO.PKG_KORVO.GET_EMPRESA")});
        ASSERT_NO_THROW(q.open());
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.field(0).dataType(), FieldType::Blob);
        // "BM" are the two bytes a Windows bitmap file starts with.
        EXPECT_TRUE(q.field(0).asBlob().startsWith("BM"));
        q.next();
        EXPECT_TRUE(q.eof());
    }
    // UsuarioAtual, EmpresaAtual, DataHoraServidor.
    {
        Query q;
        // USER is a reserved word in Oracle, so it can serve as an alias only in quotes.
        q.setSql(QStringLiteral("select user \"USER\" from dual"));
        ASSERT_NO_THROW(q.open());
        EXPECT_EQ(q.fieldByName(QStringLiteral("USER")).asString(), QStringLiteral("KORVO"));
    }
    {
        Query q;
        // Expects the initial company, so it has to stay ahead of the block that switches to
        // company 2. The same holds for the logo query above.
        q.setSql(QStringLiteral("select KORVO.PKG_KORVO.Get_Empresa EMPRESA from dual"));
        ASSERT_NO_THROW(q.open());
        EXPECT_EQ(q.fieldByName(QStringLiteral("EMPRESA")).asInteger(), 1);
    }
    {
        Query q;
        q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
        ASSERT_NO_THROW(q.open());
        EXPECT_TRUE(matches(q.fieldByName(QStringLiteral("Data")).dataType(), D));
        // A loose lower bound: the server's clock can't be predicted, but an unset or wrongly
        // scaled date would fall below it.
        EXPECT_GT(q.fieldByName(QStringLiteral("Data")).asDays(), days(2000, 1, 1));
    }
    // SetEmpresa as a block, then GET_EMPRESA follows.
    {
        session.exec({QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;")},
                     {{QStringLiteral("empresa"), FieldType::Float, Value::number(2)}});
        // Read in a separate statement, which shows that the value set by the block stays in the
        // session.
        const auto r = session.rows(
            QStringList{QStringLiteral("select KORVO.PKG_KORVO.Get_Empresa EMPRESA from dual")});
        EXPECT_EQ(r.at(0).at(0).asInteger(), 2);
    }
    ASSERT_NO_THROW(session.exec({QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;")}));
}

TEST_F(StatementsTest, ErrorWindowStatementsAndAccountingListing)
{
    {
        Statement s;
        s.sql = {QStringLiteral("select korvo.pkg_erro.mensagem_erro(:1) mensagem from dual")};
        // The parameter's name is the digit from :1, bound by name like any other.
        s.bindString(QStringLiteral("1"), QStringLiteral("ORA-01722: invalid number"));
        const auto r = session.rows(s);
        ASSERT_EQ(r.size(), 1u);
        // The wording is left open; it only has to be non-empty.
        EXPECT_FALSE(r[0][0].asString().isEmpty());
    }
    // I.* keeps the full description, and the extra column adds a copy cut to its first 250
    // characters.
    const QStringList listing{QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO"),
                              QStringLiteral("  FROM KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO I"),
                              QStringLiteral(" ORDER BY I.DATA, I.ESPECIE")};
    // The pieces are joined without line breaks, so the block arrives as a single line and the
    // semicolons alone separate its statements.
    const QString grava = QStringLiteral("BEGIN")
                          + QStringLiteral("  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                          + QStringLiteral("END;");
    // Besides calling the package, the block empties the table the listing reads, which the last
    // check of the test relies on.
    const QString zera = QStringLiteral("BEGIN")
                         + QStringLiteral("  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                         + QStringLiteral("  DELETE KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
    // Has to run before the listing, which expects rows.
    ASSERT_NO_THROW(session.exec({grava}));
    {
        Query q;
        q.setSql(listing);
        ASSERT_NO_THROW(q.open());
        const long long n = expectColumns(q, {{QStringLiteral("CODIGO_EMPRESA"), N},
                                              {QStringLiteral("DATA"), D},
                                              {QStringLiteral("CHAVE"), N},
                                              {QStringLiteral("ESPECIE"), T},
                                              {QStringLiteral("DOCUMENTO"), T},
                                              {QStringLiteral("DESCRICAO_ERRO"), T},
                                              {QStringLiteral("DESCRICAO"), T}});
        EXPECT_GT(n, 0);
        // Becomes true once a full description exceeds 250 characters. Without such a row the
        // length check in the loop would pass even if nothing were cut.
        bool cut = false;
        for (q.first(); !q.eof(); q.next()) {
            EXPECT_LE(q.fieldByName(QStringLiteral("DESCRICAO")).asString().size(), 250);
            cut = cut || q.fieldByName(QStringLiteral("DESCRICAO_ERRO")).asString().size() > 250;
        }
        EXPECT_TRUE(cut) << "the demo has one description longer than 250 characters";
    }
    // Comes last because it removes the rows examined above.
    ASSERT_NO_THROW(session.exec({zera}));
    EXPECT_TRUE(session.rows(listing).empty());
}
