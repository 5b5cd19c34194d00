#pragma once
// The report window's other statements: the code lookups of the filter fields (both
// modes), the sources of the name shown beside each code, the shipped-items check and
// the window's own queries (companies, permission, order-entry filter mode).
//
// Lookup statements carry no bind parameters: the only values written into them are
// codes the window holds as numbers, written as plain decimal numbers.

#include "shipping/shipping_filter.h"
#include "shipping/statement.h"

#include <QString>
#include <QStringList>

namespace shipping {

enum class LookupField { Regiao, Romaneio, Pedido, Agente, Cliente, Produto, Op };

// What the lookups read from the window.
struct LookupInput {
    FilterMode mode = FilterMode::Region;
    double empresa = 0;   // CODIGO_EMPRESA of the selected company
    double regiao = 0;    // nEdit6 (region or team), 0 when off
    double romaneio = 0;  // nEdit1
    double pedido = 0;    // nEdit2
    double agente = 0;    // nEdit5
    // VISUALIZAR_REGIOES of the user (Q_Permissao); anything but 1, a missing row
    // included, limits the region lookup to the user's own regions.
    int visualizarRegioes = 0;
};

// A lookup: the statement handed to the lookup dialog and its options (1-based).
struct LookupStatement {
    QStringList sql;
    int resultField = 1;
    int defaultField = 1;
    int defaultOperator = 1;  // in "Iniciado", "Finalizado", "Contendo", "=", ...
};

LookupStatement lookupStatement(LookupField field, const LookupInput& input);

// A number written into a lookup statement: plain decimal, no exponent, no grouping.
QString plainNumber(double v);

// Where the name beside a code comes from (the single-value helper's arguments) and
// what shows for a zero code. The extra condition holds the permission rule of the
// field's lookup: a code the user may not look up shows no name.
struct NameDisplaySource {
    QString table;
    QString column;
    QString key;
    QString extra;                    // empty: none
    QString zeroText;                 // shown for a zero code
    bool checksShippedItems = false;  // the shipped-items check runs first (load list, order)
};

NameDisplaySource nameDisplaySource(LookupField field, FilterMode mode);

// The shipped-items check of a load list and/or an order (0 = any).
Statement verificaItensExpedidos(double pedido, double romaneio);
QString itensNaoExpedidosMessage();

// Companies the user may see (Q_Empresa).
QStringList empresaSql();
// Whether the user sees all sales regions (Q_Permissao).
QStringList permissaoSql();
// The company's order-entry filter mode (CarregaFiltroDigitacao).
Statement filtroDigitacaoStatement(double empresa);

}  // namespace shipping
