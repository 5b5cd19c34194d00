// The boleto field maps: what the five lists hold, in which order, and their life from
// build to release.
#include "util/dedadosparajson.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using util::TCamposLista;
using util::TDeDadosParaJSON;
using enum util::TJSONTipoCampo;

// Checks the lists that buildBoletoFieldMaps() puts into the global Campos pointers: their items,
// order and value kinds, and what release leaves behind. The fixture builds the lists before a
// test body and releases them after it, while the FieldMapsLife tests drive build and release
// themselves and so need the pointers null at the start. The two helpers below flatten a list into
// strings, in list order, so that one comparison covers both content and sequence. Since the
// pointers are global, a test that left a list behind would upset the next one that expects none.
QStringList keys(const TCamposLista& lista)
{
    QStringList out;
    for (int i = 0; i < lista.count(); ++i)
        out << lista.key(i);
    return out;
}

// Dereferences each entry, so it suits only lists whose entries are all in place; after
// releaseEntry() an item's entry is null.
QStringList apiFields(const TCamposLista& lista)
{
    QStringList out;
    for (int i = 0; i < lista.count(); ++i)
        out << lista.entry(i)->NomeColunaAPI();
    return out;
}

// Adjacent string literals join without a gap, so a literal that is continued must end in a space
// or two names fuse into one. Empty parts are dropped, which means an empty name cannot be written
// here directly; the title test uses a "-" for that.
QStringList words(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

class FieldMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so lists
        // left over from elsewhere are reported here and then released.
        ASSERT_EQ(util::CamposTitulo, nullptr) << "the maps must start released";
        util::buildBoletoFieldMaps();
    }
    void TearDown() override
    {
        util::releaseBoletoFieldMaps();
        // Looks at the title pointer alone; the FieldMapsLife test checks that release nulls all
        // five.
        EXPECT_EQ(util::CamposTitulo, nullptr);
    }
};

TEST_F(FieldMapsTest, TitleFieldsInTheirOrder)
{
    const TCamposLista& t = *util::CamposTitulo;
    ASSERT_EQ(t.count(), 58);
    // "-" stands for an item without a column (empty key).
    QStringList expectedKeys = words(
        "LOCAL_PAGAMENTO CONTA_CORRENTE_DEFAULT DIGITO_CONTA_CORRENTE_DEFAULT ID_ESPECIE_COBRANCA CODIGO_BANCO "
        "CNPJ_CLIENTE EMAIL_FINANCEIRO ENDERECO_NUMERO_PLUGBOLETO BAIRRO CEP CIDADE COMPLEMENTO_CEDENTE ENDERECO "
        "SacadoEnderecoPais UF NOME_CLIENTE SacadoTelefone SacadoCelular DATA_EMISSAO DATA_VENCIMENTO "
        "NUMERO_TITULO_BANCO NUMERO_TITULO VALOR ACEITE_COBRANCA TituloDocEspecie - DATA_DESCONTO DESCONTO "
        "- - - - - - TituloCodigoMulta TituloDataMulta MULTA TituloCodProtesto DIAS_PROTESTO "
        "- - - - - - - - - - - - - - - - - - -");
    // Replaces the dash inside strings too, not just where it is the whole string, so this works
    // as long as no column name contains a hyphen.
    expectedKeys.replaceInStrings(QStringLiteral("-"), QString());
    EXPECT_EQ(keys(t), expectedKeys);
    EXPECT_EQ(apiFields(t),
              words("TituloLocalPagamento CedenteContaNumero CedenteContaNumeroDV CedenteConvenioNumero "
                    "CedenteContaCodigoBanco SacadoCPFCNPJ SacadoEmail SacadoEnderecoNumero SacadoEnderecoBairro "
                    "SacadoEnderecoCep SacadoEnderecoCidade SacadoEnderecoComplemento SacadoEnderecoLogradouro "
                    "SacadoEnderecoPais SacadoEnderecoUf SacadoNome SacadoTelefone SacadoCelular TituloDataEmissao "
                    "TituloDataVencimento TituloNossoNumero TituloNumeroDocumento TituloValor TituloAceite "
                    "TituloDocEspecie TituloCodDesconto TituloDataDesconto TituloValorDescontoTaxa "
                    "TituloCodDesconto2 TituloDataDesconto2 TituloValorDescontoTaxa2 TituloCodigoJuros "
                    "TituloDataJuros TituloValorJuros TituloCodigoMulta TituloDataMulta TituloValorMultaTaxa "
                    "TituloCodProtesto TituloPrazoProtesto TituloCodBaixaDevolucao TituloPrazoBaixa "
                    "TituloSacadorAvalista TituloSacadorAvalistaEndereco TituloSacadorAvalistaCidade "
                    "TituloSacadorAvalistaCEP TituloSacadorAvalistaUF TituloInscricaoSacadorAvalista "
                    "TituloEmissaoBoleto TituloCategoria TituloPostagemBoleto TituloCodEmissaoBloqueto "
                    "TituloOutrosAcrescimos TituloInformacoesAdicionais TituloInstrucoes TituloParcela "
                    "TituloVariacaoCarteira TituloCodigoReferencia TituloTipoCobranca"));
    // The key of every title item is its entry's column.
    for (int i = 0; i < t.count(); ++i)
        EXPECT_EQ(t.key(i), t.entry(i)->NomeColunaDataSet()) << i;
}

// These three lists carry their name in the key alone. The entry's own column and API names stay
// empty, unlike the title and print lists, where the entry holds both.
TEST_F(FieldMapsTest, ListsKeyedByTheirApiField)
{
    struct Case {
        const char* name;
        TCamposLista* lista;
        const char* keys;
    };
    // The table copies the global pointers, so it has to be filled inside the body, after SetUp
    // has built the lists. As a static table set up at program start it would hold nulls.
    const Case cases[] = {
        {"cedente", util::CamposCedente,
         "CedenteRazaoSocial CedenteNomeFantasia CedenteCPFCNPJ CedenteEnderecoLogradouro CedenteEnderecoNumero "
         "CedenteEnderecoComplemento CedenteEnderecoBairro CedenteEnderecoCEP CedenteEnderecoCidadeIBGE "
         "CedenteTelefone CedenteEmail"},
        {"conta", util::CamposConta,
         "ContaCodigoBanco ContaAgencia ContaAgenciaDV ContaNumero ContaNumeroDV ContaTipo ContaCodigoBeneficiario "
         "ContaCodigoEmpresa ContaValidacaoAtiva ContaImpressaoAtualizada"},
        {"convenio", util::CamposConvenio,
         "ConvenioNumero ConvenioDescricao ConvenioCarteira ConvenioEspecie ConvenioPadraoCNAB "
         "ConvenioReiniciarDiariamente ConvenioNumeroRemessa ConvenioUtilizaVan Conta ConvenioDensidaDeRemessa "
         "ConvenioApiId ConvenioApiKey ConvenioApiSecret ConvenioEstacao ConvenioNossoNumeroBanco"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the dereference below. A null list ends the whole test, not just this
        // round of the loop.
        ASSERT_NE(c.lista, nullptr);
        EXPECT_EQ(keys(*c.lista), words(c.keys));
        for (int i = 0; i < c.lista->count(); ++i) {
            EXPECT_TRUE(c.lista->entry(i)->NomeColunaDataSet().isEmpty()) << i;
            EXPECT_TRUE(c.lista->entry(i)->NomeColunaAPI().isEmpty()) << i;
        }
    }
    // The counts repeat what the key comparison implies, but as separate numbers: a name removed
    // both from the list and from the text above would still be noticed here.
    EXPECT_EQ(util::CamposCedente->count(), 11);
    EXPECT_EQ(util::CamposConta->count(), 10);
    EXPECT_EQ(util::CamposConvenio->count(), 15);
}

TEST_F(FieldMapsTest, PrintSettingsHoldOneIntegerItem)
{
    const TCamposLista& p = *util::CamposImpressao;
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p.key(0), QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"));
    EXPECT_EQ(p.entry(0)->NomeColunaDataSet(), QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"));
    EXPECT_EQ(p.entry(0)->NomeColunaAPI(), QStringLiteral("TipoImpressao"));
    // The one kind in this list, and not the text kind that most title items have: the print
    // setting goes out as a JSON number.
    EXPECT_EQ(p.entry(0)->TipoDoCampoJSON(), tpInteger);
}

// Every item is a text but these; numeric, date and date-time kinds are used by none.
TEST_F(FieldMapsTest, KindsOtherThanText)
{
    struct Other {
        TCamposLista* lista;
        const char* key;  // API field for the title list
        util::TJSONTipoCampo tipo;
    };
    const Other others[] = {
        {util::CamposTitulo, "TituloValor", tpMoney},
        {util::CamposImpressao, "TipoImpressao", tpInteger},
        {util::CamposConta, "ContaValidacaoAtiva", tpBoolean},
        {util::CamposConta, "ContaImpressaoAtualizada", tpBoolean},
        {util::CamposConvenio, "ConvenioReiniciarDiariamente", tpBoolean},
        {util::CamposConvenio, "ConvenioUtilizaVan", tpBoolean},
        {util::CamposConvenio, "Conta", tpInteger},
        {util::CamposConvenio, "ConvenioDensidaDeRemessa", tpInteger},
        {util::CamposConvenio, "ConvenioNossoNumeroBanco", tpBoolean},
    };
    // Covers all five lists, so a kind changed in any item shows up, not just in those named
    // above.
    const TCamposLista* lists[] = {util::CamposTitulo, util::CamposImpressao, util::CamposCedente, util::CamposConta,
                                   util::CamposConvenio};
    int nonText = 0;
    for (const TCamposLista* lista : lists) {
        for (int i = 0; i < lista->count(); ++i) {
            const TDeDadosParaJSON* e = lista->entry(i);
            // The API name has to be tried first: title items without a column have an empty key
            // and can be told apart only by it. In the lists without API names the key takes over,
            // for example "ContaValidacaoAtiva".
            const QString name = e->NomeColunaAPI().isEmpty() ? lista->key(i) : e->NomeColunaAPI();
            const auto it = std::find_if(std::begin(others), std::end(others), [&](const Other& o) {
                return o.lista == lista && name == QString::fromUtf8(o.key);
            });
            // An item the table does not name is expected to be text, so a new item of another
            // kind fails until it gets a row above.
            const auto expected = it == std::end(others) ? tpString : it->tipo;
            EXPECT_EQ(e->TipoDoCampoJSON(), expected) << name.toStdString();
            nonText += expected != tpString;
        }
    }
    // Catches a row that matched no item, for instance through a misspelt field. With nine rows
    // and one unmatched, nonText stops at 8, although no kind comparison need have failed.
    EXPECT_EQ(nonText, static_cast<int>(std::size(others)));
}

TEST_F(FieldMapsTest, ItemsWithoutAColumnShareTheEmptyKey)
{
    const TCamposLista& t = *util::CamposTitulo;
    // A look-up by the empty key finds the first of them.
    const int first = t.indexOf(QString());
    // Counting from 0, TituloDocEspecie is item 24 and DATA_DESCONTO item 26; the item without a
    // column sits between them.
    ASSERT_EQ(first, 25);
    EXPECT_EQ(t.find(u"")->NomeColunaAPI(), QStringLiteral("TituloCodDesconto"));
    // 26 of them, told apart only by position or API field.
    std::set<QString> apis;
    int empty = 0;
    for (int i = 0; i < t.count(); ++i) {
        if (!t.key(i).isEmpty())
            continue;
        ++empty;
        apis.insert(t.entry(i)->NomeColunaAPI());
    }
    EXPECT_EQ(empty, 26);
    // The set drops duplicates, so 26 names from 26 items proves that no two of them share an API
    // field.
    EXPECT_EQ(apis.size(), 26u);
    EXPECT_EQ(t.indexOf(u"NAO_EXISTE"), -1);
    // An unknown key gives -1 or null, not an exception, so a caller has to test the result before
    // using it.
    EXPECT_EQ(t.find(u"NAO_EXISTE"), nullptr);
}

TEST_F(FieldMapsTest, ColumnsNamedLikeTheirApiField)
{
    QStringList same;
    const TCamposLista& t = *util::CamposTitulo;
    for (int i = 0; i < t.count(); ++i) {
        if (t.entry(i)->NomeColunaDataSet() == t.entry(i)->NomeColunaAPI())
            same << t.key(i);
    }
    // Seven items use one name on both sides, so a query has to alias its columns to exactly these
    // API names, as no plant column name is mapped for them.
    EXPECT_EQ(same, words("SacadoEnderecoPais SacadoTelefone SacadoCelular TituloDocEspecie TituloCodigoMulta "
                          "TituloDataMulta TituloCodProtesto"));
    // Such a key is found under that name, whatever its case.
    EXPECT_EQ(t.indexOf(u"sacadotelefone"), 16);
}

TEST(FieldMapEntry, SettersAssign)
{
    TDeDadosParaJSON e(QStringLiteral("VALOR"), QStringLiteral("TituloValor"), tpMoney);
    e.setNomeColunaDataSet(QStringLiteral("VALOR_TOTAL"));
    e.setNomeColunaAPI(QString());
    e.setTipoDoCampoJSON(tpNumeric);
    // Each setter changes its own value only, and an empty API name is accepted, as in the lists
    // that are keyed by their field.
    EXPECT_EQ(e.NomeColunaDataSet(), QStringLiteral("VALOR_TOTAL"));
    EXPECT_TRUE(e.NomeColunaAPI().isEmpty());
    EXPECT_EQ(e.TipoDoCampoJSON(), tpNumeric);
}

// Build and release as the module's load and unload run them (under the sanitizer build a
// leak or a double free fails the test).
TEST(FieldMapsLife, ReleaseSkipsListsNeverCreatedAndBuildRunsAgain)
{
    // Holds the addresses of the global pointers, not their values, so the loops below see what
    // each build or release has just written.
    TCamposLista** variables[] = {&util::CamposTitulo, &util::CamposImpressao, &util::CamposCedente, &util::CamposConta,
                                  &util::CamposConvenio};
    for (TCamposLista** v : variables)
        ASSERT_EQ(*v, nullptr);

    // A second build keeps the lists it finds.
    util::buildBoletoFieldMaps();
    TCamposLista* titulo = util::CamposTitulo;
    util::buildBoletoFieldMaps();
    EXPECT_EQ(util::CamposTitulo, titulo);
    // Still 58, not 116: the second build neither replaced the title list nor appended its items
    // again.
    EXPECT_EQ(util::CamposTitulo->count(), 58);

    // A load that stopped after the payee list: the account and agreement lists never came.
    delete std::exchange(util::CamposConta, nullptr);
    // std::exchange nulls the global before the list is deleted. A plain delete would leave a
    // dangling pointer, and the release below would delete it a second time.
    delete std::exchange(util::CamposConvenio, nullptr);
    util::releaseBoletoFieldMaps();
    for (TCamposLista** v : variables)
        EXPECT_EQ(*v, nullptr);
    util::releaseBoletoFieldMaps();  // nothing left: nothing happens

    // The second round shows that a release leaves the pointers in a state from which build
    // creates full lists again.
    for (int round = 0; round < 2; ++round) {
        util::buildBoletoFieldMaps();
        for (TCamposLista** v : variables)
            ASSERT_NE(*v, nullptr) << round;
        EXPECT_EQ(util::CamposConvenio->count(), 15);
        util::releaseBoletoFieldMaps();
    }
}

TEST(FieldMapsLife, ReleasedEntriesLeaveTheirItems)
{
    // The list owns its entries through unique_ptr and accepts the same key twice. Releasing an
    // entry destroys it but keeps the item, so the count stays 2 and the second item keeps its
    // index.
    TCamposLista lista;
    lista.add(QStringLiteral("A"), std::make_unique<TDeDadosParaJSON>(QString(), QString(), tpString));
    lista.add(QStringLiteral("A"), std::make_unique<TDeDadosParaJSON>(QString(), QString(), tpBoolean));
    lista.releaseEntry(0);
    lista.releaseEntry(5);  // out of range: nothing
    ASSERT_EQ(lista.count(), 2);
    EXPECT_EQ(lista.entry(0), nullptr);
    // The look-up ignores case and stops at the first matching key, even if its entry is gone; it
    // does not go on to item 1. A null from find() can therefore also mean a key that is present
    // without an entry.
    EXPECT_EQ(lista.find(u"a"), nullptr) << "the first item with the key has no entry any more";
    EXPECT_EQ(lista.entry(1)->TipoDoCampoJSON(), tpBoolean);
}

}  // namespace
