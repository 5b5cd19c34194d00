// The JSON body of a boleto built from a query row of a real plant database through the
// field maps, written as text, parsed back and checked field by field.
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "tests/session/module_test_support.h"
#include "util/boleto_json.h"
#include "util/dedadosparajson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using platform::db::Database;
using platform::db::Error;
using platform::db::ErrorCode;
using platform::db::Query;
using enum util::TJSONTipoCampo;

// Runs real queries against a demo plant and checks the JSON values and bodies that the boleto
// functions make of the rows. The plant file is created once per test suite, while the database
// object and the global field maps are set up anew for each test. Queries are not handed the
// database, so the fixture has it ready before a body opens one. The tests go from single values
// through whole bodies to the errors raised for missing columns and refused values, and end with
// the rounding to cents. Expected title data comes from a separate SQLite read of the same file,
// so the engine is not checked against itself.
class PayloadTest : public ::testing::Test {
protected:
    // KindTest inherits this, and gtest calls it once for each suite, so both suites use the same
    // static pointer in turn, each with a file of its own.
    static void SetUpTestSuite() { plant = new testsupport::PlantFile(true); }
    static void TearDownTestSuite()
    {
        delete plant;
        // Leaves no stale pointer for the other suite that shares this member.
        plant = nullptr;
    }
    void SetUp() override
    {
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->setParams(plant->params());
        util::buildBoletoFieldMaps();
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early. Without it the lists would stay alive,
        // and the next build would keep them instead of making new ones.
        util::releaseBoletoFieldMaps();
        db.reset();
    }

    static testsupport::PlantFile* plant;
    std::unique_ptr<Database> db;
};
testsupport::PlantFile* PayloadTest::plant = nullptr;

// The JSON text a value is written as.
QString written(const QJsonValue& v)
{
    // A QJsonDocument takes an array or an object at its top, not a bare value, so the value is
    // wrapped in an array. The number 7 comes back as [7] and the text 7 as ["7"], which makes the
    // JSON type visible in the comparison.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}

// --- one value per kind, from the engine's own types ------------------------------------

struct KindCase {
    const char* name;
    util::TJSONTipoCampo tipo;
    const char* expression;  // Oracle SQL, read as column V of one row
    const char* json;        // the value as written, inside [ ]; nullptr: refused
};

// gtest finds this by its name and argument type when it prints a parameter; otherwise a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// PayloadTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class KindTest : public PayloadTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, WritesTheKindsJsonType)
{
    const KindCase& c = GetParam();
    Query q;
    // The expression becomes part of the SQL text, so its literals decide which type the engine
    // hands over: 12 arrives as a number, '12' as text.
    q.setSql(QStringLiteral("SELECT %1 V FROM DUAL").arg(QString::fromUtf8(c.expression)));
    q.open();
    ASSERT_FALSE(q.eof());
    // A null pointer means that an error is expected; the string "null" is a normal result, the
    // one for an SQL NULL.
    if (!c.json) {
        try {
            util::boletoJsonValue(c.tipo, q.fieldByName(QStringLiteral("V")));
            // FAIL() returns from the test, so a value wrongly accepted does not reach the
            // comparison below, which would read the null json.
            FAIL() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TypeMismatch) << e.what();
        }
        return;
    }
    EXPECT_EQ(written(util::boletoJsonValue(c.tipo, q.fieldByName(QStringLiteral("V")))),
              QStringLiteral("[%1]").arg(QString::fromUtf8(c.json)));
}

// Has a time part on purpose: the date kind must drop it, the date-time kind must keep it, and the
// text kind must write it after the day.
constexpr const char* kQuinzeDeMarco = "TO_DATE('15/03/2024 14:30:05', 'DD/MM/YYYY HH24:MI:SS')";

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"string_text", tpString, "'Açougue São José'", "\"Açougue São José\""},
        KindCase{"string_integer", tpString, "12", "\"12\""},
        KindCase{"string_decimal_point", tpString, "2.5", "\"2.5\""},
        KindCase{"string_date", tpString, "TO_DATE('15/03/2024', 'DD/MM/YYYY')", "\"15/03/2024\""},
        KindCase{"string_date_and_time", tpString, kQuinzeDeMarco, "\"15/03/2024 14:30:05\""},
        KindCase{"numeric", tpNumeric, "2.5", "2.5"},
        KindCase{"numeric_from_text_with_comma", tpNumeric, "'3,75'", "3.75"},
        KindCase{"numeric_from_other_text", tpNumeric, "'abc'", nullptr}, KindCase{"integer", tpInteger, "7", "7"},
        KindCase{"integer_from_whole_float", tpInteger, "7.0", "7"},
        KindCase{"integer_from_text", tpInteger, "'12'", "12"},
        KindCase{"integer_with_fraction", tpInteger, "2.5", nullptr}, KindCase{"boolean_one", tpBoolean, "1", "true"},
        KindCase{"boolean_zero", tpBoolean, "0", "false"}, KindCase{"boolean_s", tpBoolean, "'S'", "true"},
        KindCase{"boolean_nao", tpBoolean, "'Não'", "false"}, KindCase{"boolean_other_text", tpBoolean, "'X'", nullptr},
        KindCase{"date", tpDate, kQuinzeDeMarco, "\"2024-03-15\""},
        KindCase{"date_time", tpDateTime, kQuinzeDeMarco, "\"2024-03-15T14:30:05\""},
        KindCase{"date_time_from_day_arithmetic", tpDateTime, "TO_DATE('15/03/2024', 'DD/MM/YYYY') + 0.99999",
                 "\"2024-03-15T23:59:59\""},
        KindCase{"money", tpMoney, "1234.5", "1234.5"}, KindCase{"money_half_cent_up", tpMoney, "1.005", "1.01"},
        KindCase{"money_half_cent_up_2", tpMoney, "2.675", "2.68"},
        KindCase{"money_negative_half_cent", tpMoney, "-1.005", "-1.01"},
        KindCase{"money_below_half_cent", tpMoney, "10.994999", "10.99"},
        KindCase{"money_tiny_negative", tpMoney, "-0.001", "0"},
        KindCase{"money_from_text", tpMoney, "'99,999'", "100"}, KindCase{"null_string", tpString, "NULL", "null"},
        KindCase{"null_boolean", tpBoolean, "NULL", "null"}, KindCase{"null_money", tpMoney, "NULL", "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PayloadTest, BinaryValuesAreRefused)
{
    Query q;
    q.setSql(QStringLiteral("SELECT LOGOTIPO FROM KORVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The text kind is included because it takes numbers and dates as well; binary data must be
    // refused there too, not turned into characters.
    for (auto tipo : {tpString, tpNumeric, tpMoney}) {
        try {
            util::boletoJsonValue(tipo, q.field(0));
            // Unlike FAIL(), this lets the loop go on, so the remaining kinds are tried as well.
            ADD_FAILURE() << "accepted as kind " << static_cast<int>(tipo);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
        }
    }
}

// --- a whole body from a demo row -------------------------------------------------------

// The title of the first invoice of the demo plant, with its customer; what the plant does
// not keep comes as constants.
const QString kTituloSql = QStringLiteral(R"(SELECT 'Pagável em qualquer banco até o vencimento' LOCAL_PAGAMENTO,
       '12345' CONTA_CORRENTE_DEFAULT, '6' DIGITO_CONTA_CORRENTE_DEFAULT, 'CONV-01' ID_ESPECIE_COBRANCA,
       '341' CODIGO_BANCO, C.CNPJ_CPF CNPJ_CLIENTE, NULL EMAIL_FINANCEIRO, '100' ENDERECO_NUMERO_PLUGBOLETO,
       'Centro' BAIRRO, '01001000' CEP, C.CIDADE, NULL COMPLEMENTO_CEDENTE, 'Rua das Flores' ENDERECO,
       'Brasil' SacadoEnderecoPais, C.UF, C.RAZAO_SOCIAL NOME_CLIENTE, '4833334444' SacadoTelefone,
       NULL SacadoCelular, N.DATA_EMISSAO, N.DATA_EMISSAO + 28 DATA_VENCIMENTO,
       N.SEQUENCIAL_NOTA_SAIDA NUMERO_TITULO_BANCO, N.NUMERO_NOTA || '/' || N.SERIE NUMERO_TITULO,
       N.VALOR_TOTAL VALOR, 'N' ACEITE_COBRANCA, 'DM' TituloDocEspecie, N.DATA_EMISSAO + 5 DATA_DESCONTO,
       2.5 DESCONTO, '2' TituloCodigoMulta, N.DATA_EMISSAO + 29 TituloDataMulta, 2 MULTA,
       '3' TituloCodProtesto, 0 DIAS_PROTESTO, 1 TIPO_IMPRESSAO_PLUGBOLETO
  FROM KORVO_MAT.NOTA_SAIDA N, KORVO_VEN.PEDIDO P, KORVO_FIN.CLIENTE C
 WHERE P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO
   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
 ORDER BY N.SEQUENCIAL_NOTA_SAIDA)");

// The same row read straight from the file, apart from the engine.
struct ReferenceRow {
    QString cnpj, cidade, uf, nome, serie;
    long long sequencial = 0, numero = 0;
    // DATA_EMISSAO is a count of days with the time as its fraction; brazilianDate() turns it into
    // a calendar day.
    double emissao = 0, valor = 0;
};

// Uses the table names as they stand in the file, with a double underscore between schema and
// table, and the same joins and order as kTituloSql. LIMIT 1 thus picks the row the engine's query
// delivers first. The file is opened read-only, so this look cannot change what the engine reads.
ReferenceRow referenceRow(const QString& path)
{
    sqlite3* db = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a row.
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT c.CNPJ_CPF, c.CIDADE, c.UF, c.RAZAO_SOCIAL, n.SERIE, n.SEQUENCIAL_NOTA_SAIDA, "
                                 "n.NUMERO_NOTA, n.DATA_EMISSAO, n.VALOR_TOTAL "
                                 "FROM KORVO_MAT__NOTA_SAIDA n JOIN KORVO_VEN__PEDIDO p "
                                 "ON p.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO JOIN KORVO_FIN__CLIENTE c "
                                 "ON c.CODIGO_CLIENTE = p.CODIGO_CLIENTE ORDER BY n.SEQUENCIAL_NOTA_SAIDA LIMIT 1",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    ReferenceRow r;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto text = [st](int i) {
            // Copies the text at once: SQLite's pointer is valid only until the statement moves on
            // or is finalized.
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        };
        // Filled by position, so the SELECT's columns, these indexes and the members of
        // ReferenceRow must keep the same order.
        r = {text(0),
             text(1),
             text(2),
             text(3),
             text(4),
             sqlite3_column_int64(st, 5),
             sqlite3_column_int64(st, 6),
             sqlite3_column_double(st, 7),
             sqlite3_column_double(st, 8)};
    } else {
        // Records the failure and goes on, so the statement and the connection are still closed;
        // the caller then gets an empty row.
        ADD_FAILURE() << "the demo plant has no invoice";
    }
    // The statement has to go first: sqlite3_close() refuses to close a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

QString brazilianDate(double days)
{
    // Day 0 is 30/12/1899, so 45366 gives 15/03/2024. The cast drops any time of day.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(days)).toString(u"dd/MM/yyyy");
}

TEST_F(PayloadTest, TitleBodyFromADemoInvoiceParsesBackFieldByField)
{
    const ReferenceRow ref = referenceRow(plant->path());
    // A time part would make the engine write "dd/mm/yyyy hh:mm:ss", while brazilianDate() yields
    // the day alone. The date comparisons below rest on this.
    ASSERT_EQ(ref.emissao, std::floor(ref.emissao)) << "invoices are dated without a time";

    Query q;
    q.setSql(kTituloSql);
    q.open();
    ASSERT_FALSE(q.eof());
    QJsonObject body = util::boletoPayload(*util::CamposTitulo, q);
    // Adds the print setting to the body already filled from the title map. Both maps read the
    // same row, which is why kTituloSql also selects TIPO_IMPRESSAO_PLUGBOLETO.
    util::fillBoletoPayload(body, *util::CamposImpressao, q);

    QJsonParseError error;
    // Written out and parsed again, so the checks see what a reader of the text would get, not the
    // object in memory.
    const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(body).toJson(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject o = parsed.object();

    // Every title item with a column, and the print setting; those without a column are absent.
    QSet<QString> expectedNames{QStringLiteral("TipoImpressao")};
    for (int i = 0; i < util::CamposTitulo->count(); ++i) {
        if (!util::CamposTitulo->key(i).isEmpty())
            expectedNames << util::CamposTitulo->entry(i)->NomeColunaAPI();
    }
    // 58 title items less the 26 without a column make 32, and the print setting is the 33rd. A
    // name used twice would shrink the set and show here.
    EXPECT_EQ(expectedNames.size(), 33);
    const QStringList names = o.keys();
    // Compared as sets, since a QJsonObject keeps its keys sorted and not in map order.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), expectedNames);
    // The discount's date and rate are in the body, but its code has no column, so the field is
    // left out rather than written as null.
    EXPECT_FALSE(o.contains(QStringLiteral("TituloCodDesconto")));

    struct Expected {
        const char* field;
        QJsonValue value;
    };
    const Expected texts[] = {
        {"TituloLocalPagamento", QStringLiteral("Pagável em qualquer banco até o vencimento")},
        {"CedenteContaNumero", QStringLiteral("12345")},
        {"CedenteContaCodigoBanco", QStringLiteral("341")},
        {"SacadoCPFCNPJ", ref.cnpj},
        {"SacadoEmail", QJsonValue::Null},
        {"SacadoEnderecoCep", QStringLiteral("01001000")},
        {"SacadoEnderecoCidade", ref.cidade},
        {"SacadoEnderecoComplemento", QJsonValue::Null},
        {"SacadoEnderecoPais", QStringLiteral("Brasil")},
        {"SacadoEnderecoUf", ref.uf},
        {"SacadoNome", ref.nome},
        {"SacadoTelefone", QStringLiteral("4833334444")},
        {"SacadoCelular", QJsonValue::Null},
        // Dates are texts in this map, in the short format.
        {"TituloDataEmissao", brazilianDate(ref.emissao)},
        {"TituloDataVencimento", brazilianDate(ref.emissao + 28)},
        {"TituloDataDesconto", brazilianDate(ref.emissao + 5)},
        {"TituloDataMulta", brazilianDate(ref.emissao + 29)},
        // Numbers mapped as texts keep their digits.
        {"TituloNossoNumero", QString::number(ref.sequencial)},
        {"TituloNumeroDocumento", QStringLiteral("%1/%2").arg(ref.numero).arg(ref.serie)},
        {"TituloValorDescontoTaxa", QStringLiteral("2.5")},
        {"TituloValorMultaTaxa", QStringLiteral("2")},
        {"TituloPrazoProtesto", QStringLiteral("0")},
        {"TituloAceite", QStringLiteral("N")},
        {"TituloDocEspecie", QStringLiteral("DM")},
        {"TituloCodigoMulta", QStringLiteral("2")},
        {"TituloCodProtesto", QStringLiteral("3")},
    };
    // A field missing from the body reads as Undefined, which differs from Null. The rows that
    // expect Null therefore also prove that an SQL NULL is written out and not skipped.
    for (const Expected& e : texts)
        EXPECT_EQ(o.value(QString::fromUtf8(e.field)), e.value) << e.field;

    // The title's value is a number, to the cent.
    const QJsonValue valor = o.value(QStringLiteral("TituloValor"));
    ASSERT_TRUE(valor.isDouble());
    EXPECT_NEAR(valor.toDouble(), ref.valor, 0.005);
    // Tells a rounded amount from one that is merely near: 1234.5 times 100 is the whole number
    // 123450, while 1234.503 would leave a fraction.
    EXPECT_DOUBLE_EQ(valor.toDouble() * 100, std::round(valor.toDouble() * 100));
    const QJsonValue tipo = o.value(QStringLiteral("TipoImpressao"));
    ASSERT_TRUE(tipo.isDouble());
    EXPECT_EQ(tipo.toInteger(), 1);
}

TEST_F(PayloadTest, PayeeAccountAndAgreementBodiesTakeTheirKeysAsColumns)
{
    Query q;
    // The aliases are the keys of the three lists, because their entries name no column. One row
    // serves all three bodies, so each list must pick out its own columns and ignore the rest. The
    // flags come in mixed forms, 1, 0, 'S', 'N' and 'T', to be read as booleans.
    q.setSql(QStringLiteral(R"(SELECT E.RAZAO_SOCIAL CedenteRazaoSocial, E.NOME_FANTASIA CedenteNomeFantasia,
       E.CNPJ CedenteCPFCNPJ, 'Rodovia BR-282' CedenteEnderecoLogradouro, 'km 5' CedenteEnderecoNumero,
       NULL CedenteEnderecoComplemento, 'Distrito Industrial' CedenteEnderecoBairro, '89900000' CedenteEnderecoCEP,
       '4204202' CedenteEnderecoCidadeIBGE, '4933330000' CedenteTelefone, 'financeiro@example.com' CedenteEmail,
       '341' ContaCodigoBanco, '1234' ContaAgencia, '5' ContaAgenciaDV, '98765' ContaNumero, '0' ContaNumeroDV,
       'CORRENTE' ContaTipo, '112233' ContaCodigoBeneficiario, '1' ContaCodigoEmpresa,
       1 ContaValidacaoAtiva, 'N' ContaImpressaoAtualizada,
       'CONV-01' ConvenioNumero, 'Cobrança simples' ConvenioDescricao, '109' ConvenioCarteira, 'DM' ConvenioEspecie,
       '400' ConvenioPadraoCNAB, 'S' ConvenioReiniciarDiariamente, '7' ConvenioNumeroRemessa, 0 ConvenioUtilizaVan,
       E.CODIGO_EMPRESA Conta, 1 ConvenioDensidaDeRemessa, NULL ConvenioApiId, NULL ConvenioApiKey,
       NULL ConvenioApiSecret, 'EST1' ConvenioEstacao, 'T' ConvenioNossoNumeroBanco
  FROM KORVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = 1)"));
    q.open();
    ASSERT_FALSE(q.eof());
    // Taken from the same query as the bodies, so these two comparisons check the mapping and not
    // the stored data; the company name is also compared with a fixed text below.
    const QString razao = q.fieldByName(QStringLiteral("CedenteRazaoSocial")).asString();
    const QString cnpj = q.fieldByName(QStringLiteral("CedenteCPFCNPJ")).asString();

    struct Case {
        const char* name;
        util::TCamposLista* lista;
        int fields;
        std::vector<std::pair<const char*, QJsonValue>> values;
    };
    const Case cases[] = {
        {"cedente",
         util::CamposCedente,
         11,
         {{"CedenteRazaoSocial", razao},
          {"CedenteCPFCNPJ", cnpj},
          {"CedenteEnderecoComplemento", QJsonValue::Null},
          {"CedenteEnderecoCEP", QStringLiteral("89900000")}}},
        {"conta",
         util::CamposConta,
         10,
         {{"ContaAgencia", QStringLiteral("1234")},
          {"ContaValidacaoAtiva", true},
          {"ContaImpressaoAtualizada", false}}},
        {"convenio",
         util::CamposConvenio,
         15,
         {{"ConvenioDescricao", QStringLiteral("Cobrança simples")},
          {"ConvenioReiniciarDiariamente", true},
          {"ConvenioUtilizaVan", false},
          {"Conta", 1},
          {"ConvenioDensidaDeRemessa", 1},
          {"ConvenioApiKey", QJsonValue::Null},
          {"ConvenioNossoNumeroBanco", true}}},
    };
    EXPECT_EQ(razao, QStringLiteral("FRIGORÍFICO BOI DOURADO LTDA"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject o =
            QJsonDocument::fromJson(QJsonDocument(util::boletoPayload(*c.lista, q)).toJson()).object();
        // All items of the list must be there, the null ones included, and nothing from the other
        // two lists. The pairs below then sample the values.
        EXPECT_EQ(o.size(), c.fields);
        for (const auto& [field, value] : c.values)
            EXPECT_EQ(o.value(QString::fromUtf8(field)), value) << field;
    }
}

TEST_F(PayloadTest, AMissingColumnNamesTheFieldAndTheColumn)
{
    Query q;
    // Supplies the column of the first title item only. The list is walked in order, so the error
    // must name the second item, CedenteContaNumero, although many more columns are absent.
    q.setSql(QStringLiteral("SELECT 'x' LOCAL_PAGAMENTO FROM DUAL"));
    q.open();
    try {
        util::boletoPayload(*util::CamposTitulo, q);
        FAIL() << "a body without its columns was built";
    } catch (const Error& e) {
        // The code sets a missing column apart from a value that does not fit, which is reported
        // as TypeMismatch.
        EXPECT_EQ(e.code(), ErrorCode::UnknownField);
        EXPECT_EQ(
            e.message(),
            QStringLiteral(
                "Campo \"CedenteContaNumero\" do boleto: a coluna \"CONTA_CORRENTE_DEFAULT\" não está nos dados."));
    }
}

TEST_F(PayloadTest, AValueTheKindRefusesNamesTheField)
{
    Query q;
    // The column is present, so the look-up succeeds and it is the conversion to an integer that
    // must fail.
    q.setSql(QStringLiteral("SELECT 'três' TIPO_IMPRESSAO_PLUGBOLETO FROM DUAL"));
    q.open();
    try {
        util::boletoPayload(*util::CamposImpressao, q);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
        // Checks just the start, which names the field; the wording of the reason after it is left
        // free.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Campo \"TipoImpressao\" do boleto: "))) << e.what();
    }
}

TEST(RoundToCents, RefusesWhatIsNoAmount)
{
    // NaN and both infinities must raise an error instead of passing through.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        try {
            util::roundToCents(v);
            ADD_FAILURE() << v;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
        }
    }
    // Far too large to have cents, and outside the range of any integer type, so it must come back
    // unchanged and not overflow on the way.
    EXPECT_EQ(util::roundToCents(1e300), 1e300);
    // 0.004 is below half a cent and goes to zero without an error.
    EXPECT_EQ(util::roundToCents(0.004), 0.0);
}

}  // namespace
