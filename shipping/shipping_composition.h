#pragma once
// Composition of the shipping statements from the window's filter: the shipping query
// (template, one clause per checked filter, the detail columns, the tail of the print
// type, the break index) and the slaughter-lot summary over the view, kept to the same
// company and permission.

#include "shipping/shipping_filter.h"
#include "shipping/shipping_templates.h"
#include "shipping/statement.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::db {
class Query;
}

namespace shipping {

// The print-type rules of the window, which it applies again right before composing: the
// production-order filter forces the analytic type, the summary type drops the box filter.
// Composition applies them too, so every road agrees.
ShippingFilter normalizedForPrint(ShippingFilter filter);

// Line codes of the "Linhas" filter: split at commas, each item trimmed and converted to
// a whole number. Throws ShippingError for an empty list or an item that is no integer.
std::vector<qint64> parseLineCodes(const QString& text);

// Name of the bound parameter of the i-th line code (0-based): LINHA_1, LINHA_2, ...
QString lineCodeParamName(int index);

// A date as the literal of the production-date clause: 'dd/mm/yyyy'.
QString dateLiteral(double days);

// The detail columns that replace the marker when the order filter is on (summary type).
QString detalhesColumns();

// The filter clauses, in order, each one line, with the parameters they bind.
enum class ClauseTarget { Expedicao, ResumoAbate };
Statement filterClauses(const ShippingFilter& filter, ClauseTarget target);

// Lines appended after the filter clauses.
QStringList analyticTail(bool rastreabilidade);
QStringList summaryTail(bool rastreabilidade, bool pedidoFilter);

struct ComposedExpedicao {
    TemplateChoice choice;
    Statement statement;
};

// Q_Expedicao for a print.
ComposedExpedicao composeExpedicao(const ShippingFilter& filter);

// The conditions that keep the slaughter-lot summary to the boxes the shipping statement
// may list: the report's company and the user's permission of the mode (regions or teams).
QStringList resumoAbateScope(FilterMode mode);

// Q_ResumoAbate for a print: the base text, the scope above, the filter clauses on the
// view, the grouping and the ordering.
Statement composeResumoAbate(const ShippingFilter& filter);

// After-open handling of the shipping query: the weight is shown with three decimals.
void Q_ExpedicaoAfterOpen(platform::db::Query& query);

// The message of a print whose shipping query found no row (two sentences, CR between).
QString semDadosMessage();

}  // namespace shipping
