#pragma once
// TF_Consult_Form5: the consultation window. Adds the "&Localizar", "&Detalhes",
// "&Imprime" and "&Gráfico" buttons, a print dialog and the sorting of a data-aware
// grid's query by a clicked column title.

#include "forms/form5.h"

class QPrintDialog;
class QToolButton;

namespace forms {

class TDBGrid;

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QWidget* ToolButton1;
    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    // Created on first use, default options.
    QPrintDialog* PrintDialog1();

    // Takes the focus off the active control so that a pending edit ends and its exit
    // handlers run. Descendants call it first, then search.
    virtual void B_LocalizaClick();

    // Re-sorts the grid's query by the field of `column` (rewriting the ORDER BY marker
    // lines) and reopens it.
    void CliqueTitulo(TDBGrid* grid, int column);
    // Binds the grid's title clicks to CliqueTitulo.
    void bindTitleClicks(TDBGrid* grid);

private:
    QPrintDialog* printDialog_ = nullptr;
};

}  // namespace forms
