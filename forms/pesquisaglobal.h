#pragma once
// TF_PesquisaGlobal: the first lookup dialog. The caller sets the statement of Query
// (comparing some text column with the text parameter WordSearch by LIKE), ResultField and
// WordSearch, then calls Open. Title clicks sort the whole statement text, alternating
// ascending and descending.

#include "forms/pesquisa_base.h"

#include <vector>

class QLabel;
class QRadioButton;

namespace forms {

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    QToolButton* B_Pesquisa;
    QLabel* Label1;
    QRadioButton* RadioButton1;  // "Conteúdo"
    QRadioButton* RadioButton2;  // "Iniciado por"
    QRadioButton* RadioButton3;  // "Finalizado por"

    int ResultField = 1;           // 1-based column of the returned value
    bool WordSearch = true;        // show the search panel
    QWidget* TableForm = nullptr;  // kept for callers; not used

    // Shows the dialog. OK: the value of column ResultField of the current row (every
    // column of the row kept for GetResults); Cancel: Null. The query is closed on return.
    QVariant Open();
    // Column `index` (1-based) of the row chosen at the last OK.
    QVariant GetResults(int index) const;

    void Pesquisa() override;
    // Title click: sorts by the column's field (see sqltext::toggledSortText).
    void sortByTitle(int column);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void bindWord();
    std::vector<QVariant> Results;
};

}  // namespace forms
