#include "shipping/report/print_action.h"

#include "shipping/shipping_composition.h"
#include "shipping/shipping_lookups.h"

#include "session/server_helpers.h"

#include "platform/db/query.h"

namespace shipping {

namespace {

const QString kAlias = QStringLiteral("Data_Base");

// RAZAO_SOCIAL of the company among those the user may see; empty when it is not one.
QString razaoSocialPermitida(double empresa)
{
    platform::db::Query q(kAlias);
    q.setSql(empresaSql());
    q.open();
    for (; !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() == empresa)
            return q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
    return {};
}

}  // namespace

std::variant<PrintRefusal, PrintRequest> preparePrint(const PrintInput& input)
{
    const ShippingFilter& f = input.filter;
    // A session company missing from the user's list leaves the window's list blank: the
    // report must not quietly print another company.
    const QString razaoSocial = razaoSocialPermitida(f.empresa);
    if (razaoSocial.isEmpty())
        return PrintRefusal{QStringLiteral("Empresa %1 não encontrada ou sem permissão para o usuário %2.")
                                .arg(plainNumber(f.empresa), UsuarioAtual()),
                            PrintRefusal::Kind::Information, QStringLiteral("DBLookupComboBox1")};

    if (const std::optional<CheckFailure> failure = checkFilter(f))
        return PrintRefusal{failure->message, PrintRefusal::Kind::Information, failure->focusControl,
                            failure->silentAbort};

    // An unchecked code field holds 0 in the window; the batch may carry a code beside an
    // unchecked option, which does not count.
    const double romaneio = f.romaneio.checked ? f.romaneio.code : 0;
    const double pedido = f.pedido.checked ? f.pedido.code : 0;
    if ((romaneio != 0 || pedido != 0) && !itensExpedidos(pedido, romaneio))
        return PrintRefusal{itensNaoExpedidosMessage(), PrintRefusal::Kind::Error, {}};

    PrintRequest request;
    request.filter = normalizedForPrint(f);
    request.names = input.names ? *input.names : nameDisplays(request.filter);
    request.empresaRazaoSocial = razaoSocial;
    request.titulo = input.titulo ? *input.titulo : defaultTitle(request.filter.printType);
    request.coluna = input.coluna;
    request.imprimirObservacao = input.imprimirObservacao;
    return request;
}

std::optional<PrintRefusal> openPrint(ShippingReport& report, const PrintRequest& request)
{
    if (report.open(request))
        return std::nullopt;
    return PrintRefusal{semDadosMessage(), PrintRefusal::Kind::Information, {}, false};
}

QString filtroDigitacaoPedido(double empresa)
{
    platform::db::Query q(kAlias);
    filtroDigitacaoStatement(empresa).applyTo(q);
    q.open();
    return q.eof() ? QStringLiteral("R") : q.field(0).asString();
}

}  // namespace shipping
