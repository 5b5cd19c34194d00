#pragma once
// TF_RExpedicao: the shipping report's filter window. The user picks a company, switches
// filters on, types or looks up codes and asks for the report through the print base's
// toolbar. The window only collects what the controls hold into a ShippingFilter (and a
// PrintInput); the print action (print_action.h) checks, composes and lays out, so the
// window, the batch tool and the tests print the same pages.

#include "platform/db/query.h"
#include "printing/print_form5.h"
#include "shipping/shipping_filter.h"
#include "shipping/shipping_lookups.h"
#include "shipping/shipping_templates.h"

#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace forms {
class TDateEdit;
class TNumEdit;
}  // namespace forms

namespace shipping {

class ShippingReport;
struct PrintInput;
struct PrintRefusal;
struct PrintRequest;
class TDBLookupComboBox;
class TRadioGroup;

class TF_RExpedicao : public printing::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RExpedicao(QWidget* parent = nullptr);
    ~TF_RExpedicao() override;

    // Window size: client width, and the outer height by print type (the break choice
    // needs room only for the summary).
    static constexpr int kClientWidth = 547;
    static constexpr int kHeightAnalitico = 630;
    static constexpr int kHeightSintetico = 672;

    // Controls, top to bottom (also the tab order).
    QLabel* Label_Empresa;
    TDBLookupComboBox* DBLookupComboBox1;
    QCheckBox* cbRegiao;
    forms::TNumEdit* nEdit6;
    QToolButton* B_Regiao;
    QLabel* Label10;
    QCheckBox* cbRomaneio;
    forms::TNumEdit* nEdit1;
    QToolButton* B_Romaneio;
    QLabel* Label1;
    QCheckBox* cbPedido;
    forms::TNumEdit* nEdit2;
    QToolButton* B_Pedido;
    QLabel* Label2;
    QCheckBox* cbAgente;
    forms::TNumEdit* nEdit5;
    QToolButton* B_Agente;
    QLabel* Label8;
    QCheckBox* cbCliente;
    forms::TNumEdit* nEdit4;
    QToolButton* B_Cliente;
    QLabel* Label6;
    QCheckBox* cbProduto;
    forms::TNumEdit* nEdit3;
    QToolButton* B_Produto;
    QLabel* Label3;
    QCheckBox* cbLinhas;
    QLineEdit* sEdit1;
    QToolButton* B_Linhas;
    QCheckBox* cbCaixa;
    QLineEdit* sEdit4;
    QCheckBox* cbOp;
    forms::TNumEdit* nEdit7;
    QToolButton* b_Op;
    QLabel* Label12;
    QCheckBox* cbProducao;
    forms::TDateEdit* AdrockDateTimeEdit1;
    forms::TDateEdit* AdrockDateTimeEdit2;
    QCheckBox* CbEtiqueta;
    forms::TDateEdit* cxDateEtiquetaInicial;
    forms::TDateEdit* cxDateEtiquetaFinal;
    QCheckBox* cbMovimento;
    forms::TDateEdit* AdrockDateTimeEdit3;
    forms::TDateEdit* AdrockDateTimeEdit4;
    QCheckBox* cbFaturamento;
    forms::TDateEdit* AdrockDateTimeEdit5;
    forms::TDateEdit* AdrockDateTimeEdit6;
    QCheckBox* cbUnidadeFabril;
    QLineEdit* sEdit2;
    QCheckBox* CheckBox1;
    QCheckBox* cbCodRastreabilidade;
    TRadioGroup* rgTipoImpressaoNovo;
    TRadioGroup* rdgQuebra;
    QFrame* pnlBottom;
    QLabel* Label_NomeRelatorio;
    QLineEdit* EdtNomeRelatorio;
    QLabel* Label_Coluna;
    QComboBox* cxColuna;

    // Companies the user may see; the current row is the selected company.
    platform::db::Query Q_Empresa{QStringLiteral("Data_Base")};
    // Whether the user sees every sales region (read by the region lookup).
    platform::db::Query Q_Permissao{QStringLiteral("Data_Base")};

    // What the controls hold right now.
    ShippingFilter filtro() const;
    // What the print action reads from the controls.
    PrintInput printInput() const;
    // Order-entry filter mode of the selected company ("R": region mode).
    const QString& filtroDigitacaoPedido() const { return Filtro_Digitacao_Pedido; }
    FilterMode modo() const { return filterModeFromParameter(Filtro_Digitacao_Pedido); }
    // The key of the company list (the session company when the list shows none) and the
    // RAZAO_SOCIAL of its row.
    double empresaSelecionada() const;
    QString razaoSocialSelecionada() const;
    // Template and layout chosen by the last rgTipoImpressaoNovoClick.
    TemplateChoice escolha() const { return Escolha; }
    // The outer height last asked for (630 / 672).
    int outerHeight() const { return outerHeight_; }
    ShippingReport& report() { return *Report; }

    // Handlers.
    void FormShow() override;
    void FormClose();
    void B_ImprimeClick(QObject* sender) override;
    void HabilitaFiltros();
    void CarregaFiltroDigitacao(double empresa);
    void DBLookupComboBox1CloseUp();
    void cbOpClick();
    void cxRadioGroup1PropertiesChange();
    void rgTipoImpressaoNovoClick();
    void cxColunaPropertiesChange();
    void B_LinhasClick();

    // Lookups (button or F3) and leave handling of the code fields.
    void B_RegiaoClick();
    void B_RomaneioClick();
    void B_PedidoClick();
    void B_AgenteClick();
    void B_ClienteClick();
    void B_ProdutoClick();
    void b_OpClick();
    void nEdit6Exit();
    void nEdit1Exit();
    void nEdit2Exit();
    void nEdit5Exit();
    void nEdit4Exit();
    void nEdit3Exit();
    void nEdit7Exit();

    // Returns when the order / load list (0 = any) has shipped items; otherwise shows the
    // error and aborts the caller silently.
    void VerificaItensExpedidos(double pedido, double romaneio);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct FilterRow {
        QCheckBox* box;
        std::vector<QWidget*> fields;
        QToolButton* button = nullptr;
        forms::TNumEdit* code = nullptr;
        QLabel* name = nullptr;
        QLineEdit* text = nullptr;
    };

    void buildControls();
    void bindHandlers();
    void setOuterHeight(int height);
    LookupInput lookupInput() const;
    void pesquisa(LookupField field, forms::TNumEdit* edit, void (TF_RExpedicao::*leave)());
    void mostraNome(LookupField field, forms::TNumEdit* edit, QLabel* label);
    void imprime(QObject* sender, const PrintRequest& request);
    // A refusal of the print action: its message, the focus, the silent abort.
    void recusa(const PrintRefusal& refusal);
    // The shipped-items check of a leave handler.
    void verificaNaSaida(double pedido, double romaneio);
    // A field refused its leave: the print action that took the focus away ends too.
    void marcaSaidaRecusada();

    QString Filtro_Digitacao_Pedido = QStringLiteral("R");
    TemplateChoice Escolha{TemplateId::Analitico, ReportLayout::Analitico};
    std::unique_ptr<ShippingReport> Report;
    std::vector<FilterRow> rows_;
    int outerHeight_ = kHeightAnalitico;
    bool saidaAbortada_ = false;  // a leave refused during the current dispatch
};

// The most recent report window (Ex_F_RExpedicao stores each new one here).
extern TF_RExpedicao* F_RExpedicao;

}  // namespace shipping
