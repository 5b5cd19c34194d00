#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the accounting inconsistencies the server
// recorded for a failed posting, in a grid with a row count, and their printed list.
// Opened only by the error window, which records the rows before and clears them after;
// this window only reads them.

#include "forms/form5.h"
#include "platform/db/query.h"
#include "platform/report/query_pipeline.h"
#include "platform/report/report.h"

#include <QString>

class QLabel;
class QToolButton;

namespace forms {
class TDBGrid;
}

namespace printing {

class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    // `dispatcher` is not needed: the window's texts are Portuguese only. Creation asks the
    // server for the company and the date (failures reach the caller) and opens the query.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QWidget* ToolButton1;  // divider after the exit button
    QToolButton* B_Imprime;
    forms::TDBGrid* cxGrid1;
    QLabel* cxGrid1DBTableView1Footer;  // the row count under "Empresa"
    platform::db::Query Q_Inconsistencia{QStringLiteral("Data_Base")};
    platform::report::Report Relatorio;
    platform::report::QueryPipeline Q_Relatorio;
    platform::report::Label* pplbEmpresa = nullptr;
    platform::report::Label* pplbPeriodo = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // After Q_Inconsistencia was (re)opened: the grid's columns and the footer's count.
    void atualizaGrade();
    // The footer's text ("Total:" and the count, display format "Total:,0").
    QString textoRodape() const;

    void B_ImprimeClick();
    void RelatorioBeforePrint();

    static QStringList inconsistenciaSql();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void montaRelatorio();
};

// The listing while the error window shows it.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

}  // namespace printing
