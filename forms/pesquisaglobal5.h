#pragma once
// TF_PesquisaGlobal5: the lookup every code field of the shipping report uses. As variant
// 2, with an optional order column, "Iniciado" first in the operator list, the ROWID column
// never offered nor shown, and a search that finds exactly one row accepting it at once.

#include "forms/pesquisa_base.h"

namespace forms {

class TF_PesquisaGlobal5 : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    QToolButton* B_Localiza;  // in the toolbar; enabled while the search box holds text

    int ResultField = 1;
    bool WordSearch = true;
    QWidget* TableForm = nullptr;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField = {});

    void Pesquisa() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void hideRowIdColumn();
    pgStyle style_ = pgStyle::pgWordSearch;
};

}  // namespace forms
