#pragma once
// The shipping report without its window: the print-time checks, the name shown beside
// each code, the two layouts (ppAnalitico, ppSintetico) with the slaughter-lot sub-report,
// and the print action that composes, opens and lays them out. The report window, the
// batch tool and the tests all go through ShippingReport, so they print the same pages.
//
// No widgets here: user messages are returned (or thrown) as texts, the window shows them.

#include "shipping/shipping_filter.h"
#include "shipping/shipping_lookups.h"

#include "platform/db/query.h"
#include "platform/report/report.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace shipping {

// A print-time check that failed: the message for the user and the control that takes
// the focus (by its object name: "cbRomaneio", "AdrockDateTimeEdit1", ...).
struct CheckFailure {
    QString message;
    QString focusControl;
    bool silentAbort = true;  // false only for the first check ("É Necessário escolher...")
};

// Checks 1 to 6 of the print action on the window's filter (before anything is composed).
// The shipped-items check (7) needs the database: see itensExpedidos().
std::optional<CheckFailure> checkFilter(const ShippingFilter& filter);

// True when some order item lot exists for the order / load list (0 = any): the
// shipped-items check of the load-list and order fields and of the print action.
bool itensExpedidos(double pedido, double romaneio);

// The text beside a code field after it is left (BuscaValor; the zero text for 0). The
// shipped-items check is the caller's (the window shows its dialog, the batch tool exits).
QString nameDisplay(LookupField field, FilterMode mode, double code);

// The window's name displays, which the page headers print.
struct NameDisplays {
    QString regiao;    // Label10
    QString romaneio;  // Label1
    QString pedido;    // Label2
    QString agente;    // Label8
    QString cliente;   // Label6
    QString produto;   // Label3
    QString op;        // Label12
};

// Every name display for the filter's codes, as the leave handlers would show them.
NameDisplays nameDisplays(const ShippingFilter& filter);

// cxColuna: the caption of the production-date column.
enum class ColumnCaption { DesossaEmbalagem = 0, DataProducao = 1 };

// Everything the print action reads from the window besides the rows.
struct PrintRequest {
    ShippingFilter filter;
    NameDisplays names;
    QString empresaRazaoSocial;  // RAZAO_SOCIAL of the selected company ("(01) NAME")
    QString titulo;              // EdtNomeRelatorio
    ColumnCaption coluna = ColumnCaption::DesossaEmbalagem;
    bool imprimirObservacao = false;  // CheckBox1 "Imprimir Observação nos Pedidos"
};

// The default report title of a print type ("Conferência de Expedição - Analítico" ...).
QString defaultTitle(PrintType type);

// Progress of a long print. Called often (every few thousand rows read, every page laid
// out); return false to cancel: the running step then throws PrintCancelled.
enum class PrintStage { Query, Layout };
using PrintProgress = std::function<bool(PrintStage stage, long long rowsRead, int pagesLaidOut)>;

class PrintCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Impressão cancelada pelo usuário."; }
};

class ShippingReport {
public:
    ShippingReport();
    ~ShippingReport();
    ShippingReport(const ShippingReport&) = delete;
    ShippingReport& operator=(const ShippingReport&) = delete;

    platform::report::Report& ppAnalitico();
    platform::report::Report& ppSintetico();
    platform::db::Query& Q_Expedicao();
    platform::db::Query& Q_ResumoAbate();

    // cxColunaPropertiesChange: the production-date heading of both layouts.
    void setColumnCaption(ColumnCaption c);

    // The logo of the page headers: read once per ShippingReport (the window's life), by
    // the first open(); a failure is ignored and not retried. Defaults to
    // LogotipoEmpresa(); tests and the batch tool may replace it.
    void setLogoSource(std::function<std::optional<QImage>()> source);

    void setProgress(PrintProgress progress);

    // The print action after the checks (steps 1 to 10): composes and opens Q_ResumoAbate,
    // then Q_Expedicao (forward-only, its rows left streaming: nothing else runs on the
    // connection until the outputs read them), closing Q_ResumoAbate again when the shipping
    // query has no row; sets the chosen layout up.
    // Returns false when the shipping query found no row (the caller shows semDadosMessage()).
    // Throws ShippingError for a bad line list, platform::db::Error for the database.
    bool open(const PrintRequest& request);

    // The layout chosen by the last open().
    platform::report::Report& report();

    // Outputs of the opened report. writePdf writes beside `path` and renames over it only
    // when complete (a failure or a cancel leaves any previous file as it was); returns the
    // page count. print() goes to the printer (print dialog first, when one is installed).
    int writePdf(const QString& path);
    void print();
    // The rows of the shipping query as a workbook (one sheet, a heading row with the
    // column names), written the same safe way. Returns the number of rows written.
    long long writeXlsx(const QString& path);

    // "Total Geral:" of the last output: weight, gross weight, quantity and pieces.
    struct Totals {
        double peso = 0, pesoBruto = 0, qtdeLote = 0, quantidade = 0;
    };
    Totals totalGeral() const;

    // FormClose: closes and discards the shipping query.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace shipping
