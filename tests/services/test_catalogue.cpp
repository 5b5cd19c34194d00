// The catalogue as a caller of the registries sees it once the module has registered it:
// the per-unit counts, the fifteen interfaces, SOAP actions, method and parameter entries,
// and the look-ups between types and XML names.
#include "platform/soap/invocation_registry.h"
#include "platform/soap/type_registry.h"
#include "services/catalogue.h"
#include "services/summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

const QString kDc = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kTempuri = QStringLiteral("http://tempuri.org/");

services::CatalogueSettings testSettings()
{
    services::CatalogueSettings s;
    s.ravexHost = QStringLiteral("frota.example.com");
    s.safeTraceHost = QStringLiteral("https://carnes.example.com");
    s.pamCardHost = QStringLiteral("frete.example.com");
    return s;
}

class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { services::registerCatalogue(testSettings()); }
    static void TearDownTestSuite() { services::releaseCatalogue(); }

    static const TypeInfo* type(const char* unit, const char* name)
    {
        const services::Unit* u = services::catalogue()->unit(QString::fromLatin1(unit));
        return u ? u->type(QString::fromLatin1(name)) : nullptr;
    }
    static const InterfaceInfo* iface(const char* name)
    {
        return services::catalogue()->interface(QString::fromLatin1(name));
    }
};

TEST_F(Catalogue, CountsPerUnitAreThoseOfTheContracts)
{
    // Unit, classes, element classes, arrays, enumerations, text aliases, item names, namespaces.
    const std::vector<services::UnitCounts> expected = {
        {QStringLiteral("WSIntegracaoRavex"), 35, 4, 16, 0, 0, 6, 1},
        {QStringLiteral("WS_CEP"), 1, 0, 1, 0, 0, 0, 1},
        {QStringLiteral("WSCargas"), 468, 234, 89, 91, 0, 117, 36},
        {QStringLiteral("WSNFe"), 174, 87, 30, 50, 0, 32, 24},
        {QStringLiteral("WSCTe"), 238, 119, 49, 62, 0, 53, 23},
        {QStringLiteral("WSMDFe"), 94, 47, 17, 32, 0, 21, 15},
        {QStringLiteral("InvoiceCareServices1"), 0, 0, 0, 0, 2, 0, 1},
        {QStringLiteral("WS_MDE"), 1, 0, 1, 0, 0, 0, 1},
        {QStringLiteral("ApisulLog"), 88, 44, 19, 0, 0, 29, 7},
        {QStringLiteral("WS_PamCard"), 2, 0, 1, 0, 0, 1, 1},
    };
    const auto actual = services::countsFromRegistry();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].unit.toStdString());
        EXPECT_EQ(actual[i].unit, expected[i].unit);
        EXPECT_EQ(actual[i].classes, expected[i].classes);
        EXPECT_EQ(actual[i].elementClasses, expected[i].elementClasses);
        EXPECT_EQ(actual[i].arrays, expected[i].arrays);
        EXPECT_EQ(actual[i].enumerations, expected[i].enumerations);
        EXPECT_EQ(actual[i].aliases, expected[i].aliases);
        EXPECT_EQ(actual[i].itemNames, expected[i].itemNames);
        EXPECT_EQ(actual[i].namespaces, expected[i].namespaces);
    }
}

TEST_F(Catalogue, FifteenInterfacesWithTheirRegistration)
{
    struct Row {
        const char* name;
        const char* guid;
        QString ns;
        const char* encoding;
        QString action;
        bool document;
        size_t ops;
    };
    const QString ravex = QStringLiteral("http://frota.example.com/sivirafull/Service.asmx");
    const Row rows[] = {
        {"SiviraFullWebServiceSoap", "E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99", ravex, "utf-8",
         ravex + QStringLiteral("/%operationName%"), true, 27},
        {"SiviraFullWebServiceHttpGet", "B967EE7D-5068-8102-A688-E873E4CF59D9", ravex, "utf-8", QString(), false, 11},
        {"SiviraFullWebServiceHttpPost", "6C49A10C-1583-6431-6EDC-3E776CC236E0", ravex, "utf-8", QString(), false, 11},
        {"LeitorCarnesWS", "A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD", QStringLiteral("https://carnes.example.com/"),
         "UTF-8", QString(), true, 1},
        {"IQLXCep", "FBC15975-7967-BAC4-3087-4AD43087F34B", QStringLiteral("urn:U_QLX-IQLXCep"), "utf-8",
         QStringLiteral("urn:U_QLX-IQLXCep#%operationName%"), false, 9},
        {"ICargas", "84AE44A1-D31A-3469-0250-07F89224BC94", kTempuri, "utf-8",
         kTempuri + QStringLiteral("ICargas/%operationName%"), true, 101},
        {"INFe", "962A44B6-80C1-3A54-84D7-09A893F36BCC", kTempuri, "utf-8",
         kTempuri + QStringLiteral("INFe/%operationName%"), true, 34},
        {"ICTe", "34419398-8DEB-8BCA-3692-08ABF2F5E622", kTempuri, "utf-8",
         kTempuri + QStringLiteral("ICTe/%operationName%"), true, 42},
        {"IMDFe", "5C66A51F-2581-396D-29FE-2EF0CA825275", kTempuri, "utf-8",
         kTempuri + QStringLiteral("IMDFe/%operationName%"), true, 11},
        {"InvoiceCareServicesSoap", "FD8528D2-28B5-6B58-DB7B-2B480F856475", kTempuri, "utf-8",
         kTempuri + QStringLiteral("%operationName%"), true, 2},
        {"IQLX", "6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181", QStringLiteral("urn:U_QLX-IQLX"), "utf-8",
         QStringLiteral("urn:U_QLX-IQLX#%operationName%"), false, 9},
        {"VisiLog_Rotas_PRO_WSSoap", "9077118E-58D1-808B-0617-66BCB229FBDB", kTempuri, "utf-8",
         kTempuri + QStringLiteral("%operationName%"), true, 3},
        {"ISMP", "5B2B023F-CFF0-626F-907F-6461A5C8AB92", kTempuri, "utf-8",
         kTempuri + QStringLiteral("ISMP/%operationName%"), true, 12},
        {"WSTransacional", "A6A849BF-5D18-B19D-674A-39B261FB9539", QStringLiteral("http://frete.example.com"), "",
         QString(), true, 1},
        {"ATMWebSvrPortType", "7B838219-78E4-EEC2-9CDB-E58C0CBE8435", QStringLiteral("urn:ATMWebSvr"), "ISO-8859-1",
         QStringLiteral("urn:ATMWebSvr#%operationName%"), false, 7},
    };
    const auto all = InvRegistry().interfaces();
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(all[i].iface->name, QString::fromLatin1(r.name)) << "registration order";
        const auto byName = InvRegistry().interfaceByName(QString::fromLatin1(r.name));
        ASSERT_TRUE(byName);
        const auto byGuid = InvRegistry().interfaceByGuid(
            QStringLiteral("{%1}").arg(QString::fromLatin1(r.guid).toLower()));
        ASSERT_TRUE(byGuid);
        EXPECT_EQ(byGuid->iface, byName->iface);
        EXPECT_EQ(byName->nameSpace, r.ns);
        EXPECT_EQ(byName->encoding, QString::fromLatin1(r.encoding));
        EXPECT_EQ(byName->defaultSoapAction, r.action);
        EXPECT_EQ(byName->invokeOptions, r.document ? InvokeOption::Document : InvokeOption::None);
        EXPECT_TRUE(byName->documentation.isEmpty());
        EXPECT_TRUE(byName->externalName.isEmpty());
        EXPECT_EQ(byName->iface->operations.size(), r.ops);
    }
}

TEST_F(Catalogue, SoapActionOfAnOperation)
{
    struct Row {
        const char* iface;
        const char* op;
        QString action;
    } rows[] = {
        {"ICargas", "BuscarCarga", kTempuri + QStringLiteral("ICargas/BuscarCarga")},
        {"ATMWebSvrPortType", "averbaNFe", QStringLiteral("urn:ATMWebSvr#averbaNFe")},
        // Both ports with the bare operation name: the namespace followed directly by it.
        {"InvoiceCareServicesSoap", "ObterDadosNFe", kTempuri + QStringLiteral("ObterDadosNFe")},
        {"VisiLog_Rotas_PRO_WSSoap", "getRotas", kTempuri + QStringLiteral("getRotas")},
        {"SiviraFullWebServiceSoap", "Autenticar",
         QStringLiteral("http://frota.example.com/sivirafull/Service.asmx/Autenticar")},
        // Empty default actions stay empty.
        {"SiviraFullWebServiceHttpGet", "Autenticar", QString()},
        {"SiviraFullWebServiceHttpPost", "Autenticar", QString()},
        {"LeitorCarnesWS", "xml", QString()},
        {"WSTransacional", "execute", QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        EXPECT_EQ(InvRegistry().soapAction(iface(r.iface), QString::fromLatin1(r.op)), r.action);
    }
}

TEST_F(Catalogue, MethodAndParameterEntries)
{
    const InterfaceInfo* cte = iface("ICTe");
    const auto buscar = InvRegistry().methodInfo(cte, QStringLiteral("BuscarCTes"));
    ASSERT_TRUE(buscar);
    EXPECT_EQ(buscar->properties, QStringLiteral("[ReturnName=\"BuscarCTesResult\"]"));
    EXPECT_EQ(buscar->returnName(), QStringLiteral("BuscarCTesResult"));
    EXPECT_EQ(buscar->returnFlags, 5);
    EXPECT_TRUE(buscar->externalName.isEmpty());

    struct Row {
        const char* iface;
        const char* op;
        const char* param;
        bool present;
        QString properties;
        int flags;
    };
    const QString carga = kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga");
    const Row rows[] = {
        {"ICargas", "VincularCargas", "protocolos", true,
         QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"Protocolos\"]").arg(carga), 4},
        {"ICargas", "VincularCargas", "VincularCargasResult", true,
         QStringLiteral("[Namespace=\"%1SGT.WebService\"]").arg(kDc), 4},
        {"ICargas", "AdicionarCarga", "cargaIntegracao", true, QStringLiteral("[Namespace=\"%1\"]").arg(carga), 4},
        {"ICargas", "AgruparCargas", "ProtocoloCargas", true,
         QStringLiteral(
             "[Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\", ArrayItemName=\"int\"]"),
         4},
        {"ICargas", "AlterarNumeroCarga", "numeroCarga", true, QString(), 4},
        {"ICargas", "AlterarNumeroCarga", "protocoloCarga", false, QString(), 0},
        {"ICargas", "AverbarCarga", "forma", true, QStringLiteral("[Namespace=\"%1Dominio.Enumeradores\"]").arg(kDc),
         0},
        {"ICargas", "AverbarCarga", "novoValorMercadoria", false, QString(), 0},
        // Same parameters, but only AtualizarFaixaTemperatura's decimals are nillable.
        {"ICargas", "CriarFaixaTemperatura", "faixaInicial", false, QString(), 0},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaInicial", true, QString(), 4},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaFinal", true, QString(), 4},
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", true, QString(), 4},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", true, QString(), 4},
        {"INFe", "EnviarStreamImagemCanhoto", "imagem", true,
         QStringLiteral("[Namespace=\"http://schemas.microsoft.com/Message\"]"), 0},
        {"ICTe", "EnviarArquivoXMLCTe", "arquivo", true,
         QStringLiteral("[Namespace=\"http://schemas.microsoft.com/Message\"]"), 0},
        {"ICTe", "BuscarCTes", "tipoDocumentoRetorno", true,
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.Enumeradores\"]").arg(kDc), 0},
        {"ISMP", "InsereSMP", "InsereSMPResult", true,
         QStringLiteral("[Namespace=\"%1ApisulLog.Integracao.Modelo.Retorno\"]").arg(kDc), 4},
        {"ISMP", "InserePreSMP", "InserePreSMPResult", true,
         QStringLiteral("[Namespace=\"%1ApisulLog.Negocio.Integracao.Modelo.Retorno\"]").arg(kDc), 4},
        {"ISMP", "InsereSMP", "token", false, QString(), 0},
        {"WSTransacional", "execute", "arg0", true, QString(), 8},
        {"WSTransacional", "execute", "return", true, QStringLiteral("[ArrayItemName=\"fields\"]"), 8},
        // Ports without operation details.
        {"SiviraFullWebServiceSoap", "Autenticar", "Login", false, QString(), 0},
        {"IQLXCep", "ConsultaCep", "cep", false, QString(), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.op) + "." + r.param);
        const auto p = InvRegistry().paramInfo(iface(r.iface), QString::fromLatin1(r.op), QString::fromLatin1(r.param));
        ASSERT_EQ(bool(p), r.present);
        if (!p)
            continue;
        EXPECT_EQ(p->properties, r.properties);
        EXPECT_EQ(p->flags, r.flags);
        EXPECT_TRUE(p->externalName.isEmpty());
    }

    const auto execute = InvRegistry().methodInfo(iface("WSTransacional"), QStringLiteral("execute"));
    ASSERT_TRUE(execute);
    EXPECT_EQ(execute->returnName(), QStringLiteral("return"));
    EXPECT_EQ(execute->returnFlags, 9);
    for (const char* name : {"SiviraFullWebServiceSoap", "LeitorCarnesWS", "IQLXCep", "IQLX", "ATMWebSvrPortType",
                             "InvoiceCareServicesSoap", "VisiLog_Rotas_PRO_WSSoap"}) {
        const auto e = InvRegistry().interfaceByName(QString::fromLatin1(name));
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->methods.empty()) << name;
        EXPECT_TRUE(e->params.empty()) << name;
    }
    // Every operation of the five detailed ports has its method entry.
    for (const char* name : {"ICargas", "INFe", "ICTe", "IMDFe", "ISMP"})
        for (const OperationInfo& op : iface(name)->operations)
            EXPECT_TRUE(InvRegistry().methodInfo(iface(name), op.name)) << name << "." << op.name.toStdString();
}

TEST_F(Catalogue, TypeToXmlName)
{
    const QString carga = kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga");
    struct Row {
        const char* unit;
        const char* type;
        QString ns;
        const char* xml;
    } rows[] = {
        {"WSCargas", "NotaFiscal4", carga, "NotaFiscal"},
        {"WSCargas", "NotaFiscal", carga, "NotaFiscal"},
        {"WSCargas", "Veiculo3", kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Rest"), "Veiculo"},
        {"WSCargas", "Veiculo4", kDc + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Frota"), "Veiculo"},
        {"WSCargas", "Veiculo2", kDc + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Frota"), "Veiculo"},
        {"WSCargas", "RetornoOfArrayOfProtocolosVQbIXuKl2", kDc + QStringLiteral("SGT.WebService"),
         "RetornoOfArrayOfProtocolosVQbIXuKl"},
        {"WSCargas", "ArrayOfPedido2", kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Rest.Unilever"),
         "ArrayOfPedido"},
        {"WSCargas", "ArrayOfPedido3", kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga.Resumo"),
         "ArrayOfPedido"},
        {"WSCargas", "ArrayOfint", QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays"),
         "ArrayOfint"},
        {"WSIntegracaoRavex", "ReturnDataset2", QStringLiteral("http://frota.example.com/sivirafull/Service.asmx"),
         "ReturnDataset"},
        {"WS_CEP", "CepStructArray", QStringLiteral("urn:ActionWebService"), "CepStructArray"},
        {"InvoiceCareServices1", "ObterDadosNFeResult", kTempuri, "ObterDadosNFeResult"},
        {"WS_PamCard", "requestTO", QStringLiteral("http://frete.example.com"), "requestTO"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const TypeInfo* t = type(r.unit, r.type);
        ASSERT_NE(t, nullptr);
        const auto x = RemClassRegistry().xmlNameOf(t);
        ASSERT_TRUE(x);
        EXPECT_EQ(x->nameSpace, r.ns);
        EXPECT_EQ(x->name, QString::fromLatin1(r.xml));
    }
}

TEST_F(Catalogue, XmlNameToTheFirstClassRegistered)
{
    struct Row {
        QString ns;
        const char* xml;
        const char* unit;
        const char* type;
    } rows[] = {
        // The type class comes before its element class.
        {kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga"), "NotaFiscal", "WSCargas", "NotaFiscal4"},
        // Same XML name, two namespaces: each its own class.
        {kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Rest"), "Veiculo", "WSCargas", "Veiculo3"},
        {kDc + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Frota"), "Veiculo", "WSCargas", "Veiculo4"},
        // Declared again by the sister units: the unit that registered first wins.
        {kDc + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga"), "Protocolos", "WSCargas", "Protocolos4"},
        {kDc + QStringLiteral("SGT.WebService"), "RetornoOfboolean", "WSCargas", "RetornoOfboolean2"},
        {kDc + QStringLiteral("Dominio.Enumeradores"), "UnidadeMedida", "WSCargas", "UnidadeMedida2"},
        // A type only the invoice unit declares.
        {kDc + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.NFe"), "TokenNF", "WSNFe", "TokenNF2"},
        // ReturnDataset is registered before ReturnDataset2, which carries the same XML name.
        {QStringLiteral("http://frota.example.com/sivirafull/Service.asmx"), "ReturnDataset", "WSIntegracaoRavex",
         "ReturnDataset"},
        {QStringLiteral("urn:U_QLX"), "NFeStructArray", "WS_MDE", "NFeStructArray"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.xml);
        const TypeInfo* found = RemClassRegistry().typeOf(r.ns, QString::fromLatin1(r.xml));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, type(r.unit, r.type)) << found->unit.toStdString() << "." << found->name.toStdString();
    }
    EXPECT_EQ(RemClassRegistry().typeOf(kDc + QStringLiteral("SGT.WebService"), QStringLiteral("NotaFiscal")), nullptr);
    EXPECT_EQ(RemClassRegistry().typeOf(QString(), QStringLiteral("NotaFiscal")), nullptr);
}

TEST_F(Catalogue, MemberItemNames)
{
    struct Row {
        const char* unit;
        const char* type;
        const char* member;
        const char* item;  // "" when none is registered
    } rows[] = {
        {"WSCargas", "NotaFiscal4", "Produtos", "Produto"},
        {"WSCargas", "NotaFiscal", "Produtos", "Produto"},  // inherited through the element class
        {"WSCargas", "Cliente2", "Cidades", "anyType"},
        {"WSCargas", "CargaIntegracao2", "CNPJsDestinatariosNaoAutorizados", "string"},
        {"WSCargas", "NotaFiscal4", "Serie", ""},  // not an array
        {"WS_PamCard", "requestTO", "fields", "fields"},
        {"WSIntegracaoRavex", "Viagem", "Entregas", ""},
        {"WSIntegracaoRavex", "Entrega", "NotasFiscais", ""},
        {"WSIntegracaoRavex", "NotaFiscal", "Itens", ""},
        {"WSIntegracaoRavex", "sgrRetornaReservasCliente", "Table", "Table1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.member);
        const TypeInfo* t = type(r.unit, r.type);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->member(QString::fromLatin1(r.member)), nullptr);
        EXPECT_EQ(RemClassRegistry().itemName(t, QString::fromLatin1(r.member)), QString::fromLatin1(r.item));
    }
    EXPECT_EQ(RemClassRegistry().memberProperties(type("WSCargas", "NotaFiscal4"), QStringLiteral("Produtos")),
              QStringLiteral("[ArrayItemName=\"Produto\"]"));
}

TEST_F(Catalogue, MembersAsDeclared)
{
    // NotaFiscal4: names, order, types and flags.
    const TypeInfo* nf = type("WSCargas", "NotaFiscal4");
    ASSERT_NE(nf, nullptr);
    const std::vector<std::tuple<const char*, const char*, int>> expected = {
        {"Chave", "string", 5},
        {"DataEmissao", "TXSDateTime", 1},
        {"Destinatario", "Pessoa2", 5},
        {"Emitente", "Pessoa2", 5},
        {"Numero", "Integer", 1},
        {"Peso", "TXSDecimal", 1},
        {"PossuiCTe", "Boolean", 1},
        {"PossuiNFS", "Boolean", 1},
        {"PossuiNFSManual", "Boolean", 1},
        {"Produtos", "ArrayOfProduto", 5},
        {"Serie", "string", 5},
        {"TipoOperacaoNotaFiscal", "TipoOperacaoNotaFiscal", 1},
        {"Valor", "TXSDecimal", 1},
        {"ValorFrete", "TXSDecimal", 1},
        {"Volumes", "Integer", 1},
    };
    ASSERT_EQ(nf->members.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(nf->members[i].name, QString::fromLatin1(std::get<0>(expected[i])));
        EXPECT_EQ(nf->members[i].type->name, QString::fromLatin1(std::get<1>(expected[i])));
        EXPECT_EQ(nf->members[i].flags, std::get<2>(expected[i]));
    }
    EXPECT_EQ(nf->member(QStringLiteral("Produtos"))->type->itemType, type("WSCargas", "Produto3"));
    EXPECT_EQ(type("WSCargas", "TipoOperacaoNotaFiscal")->values,
              QStringList({QStringLiteral("Entrada"), QStringLiteral("Saida")}));

    // Flags by style of service.
    struct Row {
        const char* unit;
        const char* type;
        const char* member;
        int flags;
    } rows[] = {
        {"WSCargas", "Booking2", "ProtocolReferenceIntegration", 4},
        {"WSCargas", "Booking2", "ModeOfTransport", 0},
        {"WSCargas", "Empresa4", "OptanteSimplesNacional", 5},
        {"WS_CEP", "CepStruct", "cep", 0},
        {"WS_MDE", "NFeStruct", "nnf", 0},
        {"WS_PamCard", "requestTO", "context", 9},
        {"WS_PamCard", "requestTO", "fields", 15},
        {"WSIntegracaoRavex", "ReturnDataset", "schema", 128},
        {"WSIntegracaoRavex", "ReturnDataset2", "schema", 128},
        {"WSIntegracaoRavex", "Retorno2", "Mensagem", 1},
        {"WSIntegracaoRavex", "Retorno2", "Id", 0},
        {"WSIntegracaoRavex", "Produto", "Peso", 4},
        {"ApisulLog", "VeiculoModeloIntegracao2", "Altura", 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.member);
        const TypeInfo* t = type(r.unit, r.type);
        ASSERT_NE(t, nullptr);
        const MemberInfo* m = t->member(QString::fromLatin1(r.member));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->flags, r.flags);
    }

    // Accents and underscores are the XML values themselves.
    EXPECT_TRUE(type("WSCargas", "TipoContaBanco")->values.contains(QStringLiteral("Poupança")));
    EXPECT_TRUE(type("WSCargas", "TipoPagamento")->values.contains(QStringLiteral("A_Pagar")));

    // Derivation: element classes from their type class; ApisulLog's extensions.
    EXPECT_EQ(type("WSCargas", "NotaFiscal")->parent, nf);
    EXPECT_TRUE(type("WSCargas", "NotaFiscal")->elementClass);
    EXPECT_EQ(type("ApisulLog", "SMPModeloIntegracao2")->parent, type("ApisulLog", "BaseModeloIntegracao2"));
    EXPECT_EQ(type("ApisulLog", "SMPPontoReprogramacaoModeloIntegracao2")->parent,
              type("ApisulLog", "SMPPontoModeloIntegracao2"));

    // The sister units' copies are types of their own.
    EXPECT_NE(type("WSNFe", "Protocolos4"), type("WSCargas", "Protocolos4"));
    EXPECT_EQ(type("WSNFe", "Protocolos4")->unit, QStringLiteral("WSNFe"));
}

TEST_F(Catalogue, OperationsAsDeclared)
{
    const InterfaceInfo* cep = iface("IQLXCep");
    ASSERT_EQ(cep->operations.size(), 9u);
    EXPECT_EQ(cep->operations.front().name, QStringLiteral("AS_ApplyUpdates"));
    const OperationInfo& apply = cep->operations.front();
    ASSERT_EQ(apply.params.size(), 5u);
    EXPECT_EQ(apply.params[3].name, QStringLiteral("OwnerData"));
    EXPECT_EQ(apply.params[3].mode, ParamMode::InOut);
    EXPECT_EQ(apply.params[4].mode, ParamMode::Out);
    // The HTTP ports take every argument as text.
    const OperationInfo* get = iface("SiviraFullWebServiceHttpGet")->operation(QStringLiteral("CancelarViagem"));
    const OperationInfo* soap = iface("SiviraFullWebServiceSoap")->operation(QStringLiteral("CancelarViagem"));
    ASSERT_TRUE(get && soap);
    EXPECT_EQ(get->params[2].type->name, QStringLiteral("string"));
    EXPECT_EQ(soap->params[2].type->name, QStringLiteral("Integer"));
    EXPECT_EQ(iface("SiviraFullWebServiceSoap")->operation(QStringLiteral("GravarLog"))->result, nullptr);
    EXPECT_EQ(iface("ICargas")->operations.back().name, QStringLiteral("AtualizarPrevisaoEntrega"));
}

TEST(CatalogueLifecycle, ReleaseTakesEveryRegistrationOut)
{
    services::registerCatalogue(testSettings());
    ASSERT_NE(services::catalogue(), nullptr);
    EXPECT_EQ(InvRegistry().interfaces().size(), 15u);
    EXPECT_GT(RemClassRegistry().registrations().size(), 1000u);
    services::releaseCatalogue();
    EXPECT_EQ(services::catalogue(), nullptr);
    EXPECT_TRUE(InvRegistry().interfaces().empty());
    EXPECT_TRUE(RemClassRegistry().registrations().empty());
    EXPECT_TRUE(RemClassRegistry().memberProps().empty());
}

TEST(CatalogueSettings, FileThenEnvironmentThenReservedHosts)
{
    const QString dir = QDir::tempPath()
                        + QStringLiteral("/korvo-catalogue-settings-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/catalogo.conf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# providers\nravex_host = frota.example.org\nbogus\n");
    }
    qputenv("KORVO_SOAP_PAMCARD_HOST", "https://frete.example.org");
    const auto s = services::loadCatalogueSettings(path);
    qunsetenv("KORVO_SOAP_PAMCARD_HOST");
    QDir(dir).removeRecursively();
    EXPECT_EQ(s.ravexHost, QStringLiteral("frota.example.org"));
    EXPECT_EQ(s.pamCardHost, QStringLiteral("https://frete.example.org"));
    EXPECT_TRUE(s.safeTraceHost.endsWith(QStringLiteral(".invalid")));
    ASSERT_EQ(s.warnings.size(), 1);
    EXPECT_TRUE(s.warnings.front().contains(QStringLiteral(":3:")));
}

}  // namespace
