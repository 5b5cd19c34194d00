#pragma once
// TF_PesquisaGlobal2: lookup over a statement text given to Open, with a column list,
// an operator list ("Contendo" first) and the case options.

#include "forms/pesquisa_base.h"

namespace forms {

class TF_PesquisaGlobal2 : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    QToolButton* B_Pesquisa;

    // Declared for callers of the older contract; Open takes its values as arguments.
    int ResultField = 1;
    bool WordSearch = true;
    QWidget* TableForm = nullptr;

    // Wraps SQL in the marker lines, opens it and shows the dialog. OK: the value of column
    // ResultField (1-based) of the current row; Cancel: Null. The query is closed on return.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void Pesquisa() override;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace forms
