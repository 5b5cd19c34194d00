#include "util/dedadosparajson.h"

#include <cstddef>
#include <utility>

namespace util {

TCamposLista* CamposTitulo = nullptr;
TCamposLista* CamposImpressao = nullptr;
TCamposLista* CamposCedente = nullptr;
TCamposLista* CamposConta = nullptr;
TCamposLista* CamposConvenio = nullptr;

namespace {

using enum TJSONTipoCampo;

struct Campo {
    const char16_t* coluna;  // empty: no column
    const char16_t* api;
    TJSONTipoCampo tipo;
};

// Keyed by the column. Dates and every amount but the title's value are texts.
constexpr Campo kTitulo[] = {
    {u"LOCAL_PAGAMENTO", u"TituloLocalPagamento", tpString},
    {u"CONTA_CORRENTE_DEFAULT", u"CedenteContaNumero", tpString},
    {u"DIGITO_CONTA_CORRENTE_DEFAULT", u"CedenteContaNumeroDV", tpString},
    {u"ID_ESPECIE_COBRANCA", u"CedenteConvenioNumero", tpString},
    {u"CODIGO_BANCO", u"CedenteContaCodigoBanco", tpString},
    {u"CNPJ_CLIENTE", u"SacadoCPFCNPJ", tpString},
    {u"EMAIL_FINANCEIRO", u"SacadoEmail", tpString},
    {u"ENDERECO_NUMERO_PLUGBOLETO", u"SacadoEnderecoNumero", tpString},
    {u"BAIRRO", u"SacadoEnderecoBairro", tpString},
    {u"CEP", u"SacadoEnderecoCep", tpString},
    {u"CIDADE", u"SacadoEnderecoCidade", tpString},
    {u"COMPLEMENTO_CEDENTE", u"SacadoEnderecoComplemento", tpString},
    {u"ENDERECO", u"SacadoEnderecoLogradouro", tpString},
    {u"SacadoEnderecoPais", u"SacadoEnderecoPais", tpString},
    {u"UF", u"SacadoEnderecoUf", tpString},
    {u"NOME_CLIENTE", u"SacadoNome", tpString},
    {u"SacadoTelefone", u"SacadoTelefone", tpString},
    {u"SacadoCelular", u"SacadoCelular", tpString},
    {u"DATA_EMISSAO", u"TituloDataEmissao", tpString},
    {u"DATA_VENCIMENTO", u"TituloDataVencimento", tpString},
    {u"NUMERO_TITULO_BANCO", u"TituloNossoNumero", tpString},
    {u"NUMERO_TITULO", u"TituloNumeroDocumento", tpString},
    {u"VALOR", u"TituloValor", tpMoney},
    {u"ACEITE_COBRANCA", u"TituloAceite", tpString},
    {u"TituloDocEspecie", u"TituloDocEspecie", tpString},
    {u"", u"TituloCodDesconto", tpString},
    {u"DATA_DESCONTO", u"TituloDataDesconto", tpString},
    {u"DESCONTO", u"TituloValorDescontoTaxa", tpString},
    {u"", u"TituloCodDesconto2", tpString},
    {u"", u"TituloDataDesconto2", tpString},
    {u"", u"TituloValorDescontoTaxa2", tpString},
    {u"", u"TituloCodigoJuros", tpString},
    {u"", u"TituloDataJuros", tpString},
    {u"", u"TituloValorJuros", tpString},
    {u"TituloCodigoMulta", u"TituloCodigoMulta", tpString},
    {u"TituloDataMulta", u"TituloDataMulta", tpString},
    {u"MULTA", u"TituloValorMultaTaxa", tpString},
    {u"TituloCodProtesto", u"TituloCodProtesto", tpString},
    {u"DIAS_PROTESTO", u"TituloPrazoProtesto", tpString},
    {u"", u"TituloCodBaixaDevolucao", tpString},
    {u"", u"TituloPrazoBaixa", tpString},
    {u"", u"TituloSacadorAvalista", tpString},
    {u"", u"TituloSacadorAvalistaEndereco", tpString},
    {u"", u"TituloSacadorAvalistaCidade", tpString},
    {u"", u"TituloSacadorAvalistaCEP", tpString},
    {u"", u"TituloSacadorAvalistaUF", tpString},
    {u"", u"TituloInscricaoSacadorAvalista", tpString},
    {u"", u"TituloEmissaoBoleto", tpString},
    {u"", u"TituloCategoria", tpString},
    {u"", u"TituloPostagemBoleto", tpString},
    {u"", u"TituloCodEmissaoBloqueto", tpString},
    {u"", u"TituloOutrosAcrescimos", tpString},
    {u"", u"TituloInformacoesAdicionais", tpString},
    {u"", u"TituloInstrucoes", tpString},
    {u"", u"TituloParcela", tpString},
    {u"", u"TituloVariacaoCarteira", tpString},
    {u"", u"TituloCodigoReferencia", tpString},
    {u"", u"TituloTipoCobranca", tpString},
};

constexpr Campo kImpressao[] = {
    {u"TIPO_IMPRESSAO_PLUGBOLETO", u"TipoImpressao", tpInteger},
};

// The lists below are keyed by the API field; their entries carry neither column nor field.
struct Chave {
    const char16_t* api;
    TJSONTipoCampo tipo;
};

constexpr Chave kCedente[] = {
    {u"CedenteRazaoSocial", tpString},
    {u"CedenteNomeFantasia", tpString},
    {u"CedenteCPFCNPJ", tpString},
    {u"CedenteEnderecoLogradouro", tpString},
    {u"CedenteEnderecoNumero", tpString},
    {u"CedenteEnderecoComplemento", tpString},
    {u"CedenteEnderecoBairro", tpString},
    {u"CedenteEnderecoCEP", tpString},
    {u"CedenteEnderecoCidadeIBGE", tpString},
    {u"CedenteTelefone", tpString},
    {u"CedenteEmail", tpString},
};

constexpr Chave kConta[] = {
    {u"ContaCodigoBanco", tpString},        {u"ContaAgencia", tpString},
    {u"ContaAgenciaDV", tpString},          {u"ContaNumero", tpString},
    {u"ContaNumeroDV", tpString},           {u"ContaTipo", tpString},
    {u"ContaCodigoBeneficiario", tpString}, {u"ContaCodigoEmpresa", tpString},
    {u"ContaValidacaoAtiva", tpBoolean},    {u"ContaImpressaoAtualizada", tpBoolean},
};

constexpr Chave kConvenio[] = {
    {u"ConvenioNumero", tpString},
    {u"ConvenioDescricao", tpString},
    {u"ConvenioCarteira", tpString},
    {u"ConvenioEspecie", tpString},
    {u"ConvenioPadraoCNAB", tpString},
    {u"ConvenioReiniciarDiariamente", tpBoolean},
    {u"ConvenioNumeroRemessa", tpString},
    {u"ConvenioUtilizaVan", tpBoolean},
    {u"Conta", tpInteger},
    {u"ConvenioDensidaDeRemessa", tpInteger},
    {u"ConvenioApiId", tpString},
    {u"ConvenioApiKey", tpString},
    {u"ConvenioApiSecret", tpString},
    {u"ConvenioEstacao", tpString},
    {u"ConvenioNossoNumeroBanco", tpBoolean},
};

QString text(const char16_t* s) { return QString::fromUtf16(s); }

// Creates the list in its variable (unless it is there already) and fills it. The variable
// is set before the first item goes in, so a failure part-way leaves nothing unowned.
template <typename Item, std::size_t N, typename Add>
void build(TCamposLista*& lista, const Item (&items)[N], Add add)
{
    if (lista)
        return;
    lista = new TCamposLista;
    for (const Item& item : items)
        add(*lista, item);
}

void release(TCamposLista*& lista) noexcept
{
    if (!lista)
        return;
    const int n = lista->count();
    for (int i = 0; i < n; ++i)
        lista->releaseEntry(i);
    delete std::exchange(lista, nullptr);
}

}  // namespace

TDeDadosParaJSON::TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(std::move(ANomeColunaDataSet)),
      FNomeColunaAPI(std::move(ANomeColunaAPI)),
      FTipoDoCampoJSON(ATipoDoCampoJSon)
{
}

int TCamposLista::indexOf(QStringView key) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (QStringView(items_[i].key).compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

TDeDadosParaJSON* TCamposLista::find(QStringView key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : entry(i);
}

void TCamposLista::add(QString key, std::unique_ptr<TDeDadosParaJSON> entry)
{
    items_.push_back({std::move(key), std::move(entry)});
}

void TCamposLista::releaseEntry(int index) noexcept
{
    if (index >= 0 && index < count())
        items_[static_cast<std::size_t>(index)].entry.reset();
}

void buildBoletoFieldMaps()
{
    const auto porColuna = [](TCamposLista& lista, const Campo& c) {
        lista.add(text(c.coluna), std::make_unique<TDeDadosParaJSON>(text(c.coluna), text(c.api), c.tipo));
    };
    const auto porCampoAPI = [](TCamposLista& lista, const Chave& c) {
        lista.add(text(c.api), std::make_unique<TDeDadosParaJSON>(QString(), QString(), c.tipo));
    };
    build(CamposTitulo, kTitulo, porColuna);
    build(CamposImpressao, kImpressao, porColuna);
    build(CamposCedente, kCedente, porCampoAPI);
    build(CamposConta, kConta, porCampoAPI);
    build(CamposConvenio, kConvenio, porCampoAPI);
}

void releaseBoletoFieldMaps() noexcept
{
    release(CamposTitulo);
    release(CamposImpressao);
    release(CamposCedente);
    release(CamposConta);
    release(CamposConvenio);
}

}  // namespace util
