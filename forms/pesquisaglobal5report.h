#pragma once
// TF_PesquisaGlobal5Report: the report lookup. The caller fills parametrosPesquisa, calls
// Open and receives one value, or the values of every marked row with multi-selection.
// The parameters are valid for one call: they are reset after OK, after Cancel and after
// a failure.

#include "forms/pesquisa_base.h"

#include <QStringList>

#include <optional>

class QCheckBox;

namespace forms {

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;      // data column of the returned value (SEL not counted)
    QVariant DefaultField = 2;     // column list item preselected for the search
    QVariant DefaultOperator = 3;  // operator item preselected
    QString nomeCampoAtivo;        // column telling active (1) from inactive (0) rows
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaColunas {
    Q_OBJECT
public:
    static constexpr int kGridColumns = 11;
    static constexpr int kCheckColumn = 0;
    static constexpr int kActiveColumn = 10;

    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);

    QToolButton* B_Localiza;
    QWidget* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    QWidget* pnlMultiplasSelecao;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;

    TParametrosPesquisa parametrosPesquisa;

    // nullopt when cancelled or failed.
    std::optional<QStringList> Open();

    void Pesquisa() override;
    // Close, rebuild the base statement from parametrosPesquisa.Sql and open it.
    void AbreConsultaBase(bool openIt = true);
    void resetParameters() { parametrosPesquisa = TParametrosPesquisa{}; }

    void SelecionarTodos();
    void DesmarcarTodos();
    void InverterSelecao();

    // The colours a row is drawn with while it is not the selected one.
    static QColor selectedBackground() { return QColor(10, 36, 106); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Mark { All, None, Invert };
    void markRows(Mark how);
    void bindColumns();
    void onDoubleClick();
    bool activePanelShown() const;
    QStringList result() const;
    int dataField(int dataColumn) const;
};

}  // namespace forms
