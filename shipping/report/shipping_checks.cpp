// The print-time checks, the shipped-items check and the names shown beside the codes.
#include "shipping/report/shipping_report.h"

#include "session/server_helpers.h"

#include "platform/db/query.h"

namespace shipping {

namespace {

const QString kAlias = QStringLiteral("Data_Base");

bool anyFilterChecked(const ShippingFilter& f, bool countOp)
{
    // The region/team box does not count: it only narrows another filter.
    return f.romaneio.checked || f.pedido.checked || f.cliente.checked || f.produto.checked || f.caixa.checked
           || (countOp && f.op.checked) || f.producao.checked || f.movimento.checked || f.linhas.checked
           || f.faturamento.checked || f.embalagem.checked || f.agente.checked || f.unidadeFabril.checked;
}

// Start and end of the date edits hold whole days (movement: date and time); an equal
// pair passes.
bool reversed(const DateRange& r) { return r.checked && r.start > r.end; }

}  // namespace

std::optional<CheckFailure> checkFilter(const ShippingFilter& f)
{
    if (!anyFilterChecked(f, true))
        return CheckFailure{QStringLiteral("É Necessário escolher uma das opções!!!"), QStringLiteral("cbRomaneio"),
                            false};
    if (reversed(f.producao))
        return CheckFailure{QStringLiteral("Data de Produção Inválida!!!"), QStringLiteral("AdrockDateTimeEdit1")};
    if (reversed(f.embalagem))
        return CheckFailure{QStringLiteral("Data de Produção Inválida!!!"), QStringLiteral("cxDateEtiquetaInicial")};
    if (reversed(f.movimento))
        return CheckFailure{QStringLiteral("Data de Movimentação Inválida!!!"), QStringLiteral("AdrockDateTimeEdit3")};
    if (reversed(f.faturamento))
        return CheckFailure{QStringLiteral("Data de Faturamento Inválida!!!"), QStringLiteral("AdrockDateTimeEdit5")};
    if (f.op.checked && !anyFilterChecked(f, false) && f.op.code == 0)
        return CheckFailure{QStringLiteral(
                                "É Necessário escolher mais uma das opções ou informar um número de Ordem de "
                                "Produção!!!"),
                            QStringLiteral("cbOp")};
    return std::nullopt;
}

bool itensExpedidos(double pedido, double romaneio)
{
    platform::db::Query q(kAlias);
    verificaItensExpedidos(pedido, romaneio).applyTo(q);
    q.open();
    return !q.eof();
}

QString nameDisplay(LookupField field, FilterMode mode, double code)
{
    const NameDisplaySource src = nameDisplaySource(field, mode);
    if (code == 0)
        return src.zeroText;
    const QVariant v = BuscaValor(src.table, src.column, src.key, src.extra, QVariant(plainNumber(code)));
    return v.isNull() ? QString() : v.toString();
}

NameDisplays nameDisplays(const ShippingFilter& f)
{
    auto name = [&](LookupField field, const CodeFilter& c) {
        return nameDisplay(field, f.mode, c.checked ? c.code : 0);
    };
    NameDisplays n;
    n.regiao = name(LookupField::Regiao, f.regiao);
    n.romaneio = name(LookupField::Romaneio, f.romaneio);
    n.pedido = name(LookupField::Pedido, f.pedido);
    n.agente = name(LookupField::Agente, f.agente);
    n.cliente = name(LookupField::Cliente, f.cliente);
    n.produto = name(LookupField::Produto, f.produto);
    n.op = name(LookupField::Op, f.op);
    return n;
}

QString defaultTitle(PrintType type)
{
    return type == PrintType::Sintetico ? QStringLiteral("Conferência de Expedição - Sintético")
                                        : QStringLiteral("Conferência de Expedição - Analítico");
}

}  // namespace shipping
