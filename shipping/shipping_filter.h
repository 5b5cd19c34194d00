#pragma once
// What the shipping report window collects: the company, the order-entry filter mode,
// the print options and every filter with its check box state and value. Composition
// of the statements takes only this object, so the window, the batch run and the tests
// share one road.

#include <QString>

namespace shipping {

// Order-entry filter mode of the company: by sales region or by sales team.
enum class FilterMode { Region, Team };

// "R" is region mode; anything else (the empty value too) is team mode.
inline FilterMode filterModeFromParameter(const QString& filtroDigitacaoPedido)
{
    return filtroDigitacaoPedido == QLatin1String("R") ? FilterMode::Region : FilterMode::Team;
}

// Item indexes of "Tipo de Impressão" and "Quebra por".
enum class PrintType { Analitico = 0, Sintetico = 1 };
enum class Quebra { Linha = 0, Pedido = 1 };

// A numeric code field with its check box; 0 means "no code".
struct CodeFilter {
    bool checked = false;
    double code = 0;
};

// A text field with its check box.
struct TextFilter {
    bool checked = false;
    QString text;
};

// A range of two date (or date-time) edits, in days since 1899-12-30.
struct DateRange {
    bool checked = false;
    double start = 0;
    double end = 0;
};

struct ShippingFilter {
    double empresa = 0;  // CODIGO_EMPRESA of the selected company
    FilterMode mode = FilterMode::Region;
    PrintType printType = PrintType::Analitico;
    Quebra quebra = Quebra::Linha;
    bool rastreabilidade = false;  // "Imprimir Código de Rastreabilidade"

    CodeFilter regiao;             // cbRegiao / nEdit6: region or team by mode
    CodeFilter romaneio{true, 0};  // cbRomaneio / nEdit1 (checked by default)
    CodeFilter pedido;             // cbPedido / nEdit2
    CodeFilter agente;             // cbAgente / nEdit5
    CodeFilter cliente;            // cbCliente / nEdit4
    CodeFilter produto;            // cbProduto / nEdit3
    TextFilter linhas;             // cbLinhas / sEdit1: comma-separated line codes
    TextFilter caixa;              // cbCaixa / sEdit4
    CodeFilter op;                 // cbOp / nEdit7
    DateRange producao;            // cbProducao: dates
    DateRange embalagem;           // CbEtiqueta: dates
    DateRange movimento;           // cbMovimento: date and time
    DateRange faturamento;         // cbFaturamento: dates
    TextFilter unidadeFabril;      // cbUnidadeFabril / sEdit2
};

}  // namespace shipping
