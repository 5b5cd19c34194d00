#pragma once
// The print action, one for every road: the report window's view and print buttons and the
// batch tool run the same checks in the same order, build the same request and open the
// same report. What stays with each road is how it tells a refusal (a message box and the
// focus, or a line on stderr and an exit status) and the device the opened report goes to
// (preview, printer, a PDF or xlsx file).
//
//     preparePrint   the company, the filter checks, the shipped items; the request
//     openPrint      composition, the two queries, the layout set-up
//
// Between the two the window puts up its progress dialog; a refusal of either ends the
// action.

#include "shipping/report/shipping_report.h"

#include <QString>

#include <optional>
#include <variant>

namespace shipping {

// What a road collected for one print.
struct PrintInput {
    // The filters as set; `empresa` is the company asked for (the key of the company list,
    // or the batch's option), `mode` that company's order-entry filter mode.
    ShippingFilter filter;
    // The names beside the codes as the window shows them; empty: looked up for the codes.
    std::optional<NameDisplays> names;
    std::optional<QString> titulo;  // EdtNomeRelatorio; none: the default title of the print type
    ColumnCaption coluna = ColumnCaption::DesossaEmbalagem;
    bool imprimirObservacao = false;
};

// Why the action stopped: the text for the user, how it is shown and where the focus goes.
struct PrintRefusal {
    enum class Kind { Information, Error };
    QString message;
    Kind kind = Kind::Information;
    QString focusControl;     // object name of the window's control; empty: the focus stays
    bool silentAbort = true;  // the action ends by the silent abort once the message is shown
};

// The checks before anything is composed, in this order: the company must be one the user
// may see (its RAZAO_SOCIAL is what the headers print), the filter checks of checkFilter,
// then the shipped items of a load list or order code. Passed, the request to open, with the
// filter as it prints (normalizedForPrint).
std::variant<PrintRefusal, PrintRequest> preparePrint(const PrintInput& input);

// Composes and opens the report of `request`; the refusal when the query found no row.
std::optional<PrintRefusal> openPrint(ShippingReport& report, const PrintRequest& request);

// The company's order-entry filter mode as the server holds it ("R" when the company has
// no parameter row): CarregaFiltroDigitacao.
QString filtroDigitacaoPedido(double empresa);

}  // namespace shipping
