#pragma once
// The two banded layouts of the shipping report and their slaughter-lot sub-report, as
// report models of our engine. Building them is pure layout; what changes per print (the
// filter summary, the column switches, the order region) is set by ShippingLayouts'
// set-up calls and the band handlers, which read the current print's PageTexts.

#include "shipping/report/shipping_report.h"

#include "platform/report/report.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace shipping {

// The filter summary of the page headers, one text per caption, already as printed.
struct HeaderTexts {
    QString empresa, regiaoCaption, regiao, romaneio, pedido, agente, cliente, produto, op, linha, caixa, producao,
        etiqueta, movimento, faturamento, unidadeFabril;
};

// What the band handlers read during one print.
struct PrintSettings {
    HeaderTexts header;
    QString titulo;
    QString usuario;  // "Usuário: " is added by the layout
    PrintType printType = PrintType::Analitico;
    Quebra quebra = Quebra::Linha;
    bool imprimirObservacao = false;
};

HeaderTexts headerTexts(const PrintRequest& request);

class ShippingLayouts {
public:
    ShippingLayouts();

    platform::report::Report ppAnalitico;
    platform::report::Report ppSintetico;

    void setPipelines(platform::report::DataPipeline* expedicao, platform::report::DataPipeline* resumoAbate);
    void setLogoSource(std::function<std::optional<QImage>()> source) { logoSource_ = std::move(source); }
    // The settings the band handlers read; set before each print. The report printed is
    // named after the title it prints (the PDF's title, the name print to file proposes).
    void setSettings(PrintSettings s);

    // Layout set-up by the print action, in its order: the observation region of the summary
    // hidden, the traceability or validity column, then (summary only) the load-list
    // observation summary (`observacoes` is the text of the load list's orders, or empty)
    // and the order region.
    void hideObservacaoResumo();
    void setRastreabilidade(bool on);
    void setObservacoesRomaneio(bool visible, const QString& observacoes);
    void setOrderRegion(bool pedidoFilter, bool imprimirObservacao);
    void setColumnCaption(ColumnCaption c);

private:
    void buildAnalitico();
    void buildSintetico();
    void buildSlaughterLots(platform::report::Report& sub);
    void buildPageFooter(platform::report::Report& r, const QString& suffix);
    void fillHeader(platform::report::Band& band, bool analytic);
    void loadLogo(platform::report::Image* image);

    PrintSettings settings_;
    std::function<std::optional<QImage>()> logoSource_;
    std::vector<const platform::report::Image*> logosLoaded_;  // read once each, failed or not
    platform::report::SubReport* subAnalitico_ = nullptr;
    platform::report::SubReport* subSintetico_ = nullptr;
};

}  // namespace shipping
