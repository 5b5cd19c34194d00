#include "forms/pesquisaglobal2.h"

#include "forms/menukeys.h"
#include "forms/sqltext.h"
#include "platform/ui/guard.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

namespace forms {

using platform::ui::connectGuarded;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaColunas(parent, QStringLiteral("F_PesquisaGlobal2"), QStringLiteral("&Pesquisar"),
                         QStringLiteral("&Localizar"),
                         {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")})
{
    B_Pesquisa = addToolButton(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), 131);
    connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this](bool) { Pesquisa(); });
    setPopupMenu(this, PopupMenu1);
    setPopupMenu(grid, PopupMenu1);
    setPopupMenu(Panel1, PopupMenu2);
    connectGuarded(grid, &TDBGrid::TitleClick, this, [this](int column) { sortByTitle(column); });
}

void TF_PesquisaGlobal2::Pesquisa() { applySearch(); }

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    Query.close();
    Query.setSql(QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), sqltext::whereMarker(),
                             sqltext::orderByMarker()});
    openQuery();
    const bool words = Style == pgStyle::pgWordSearch;
    B_Pesquisa->setVisible(words);
    Panel1->setVisible(words);
    searchItem->setEnabled(words);
    if (words) {
        fillColumnList();
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    QVariant result;
    if (exec() == QDialog::Accepted)
        result = currentValue(ResultField);
    closeQuery();
    return result;
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && Word_Search->isVisibleTo(this))
        Word_Search->setFocus();
}

}  // namespace forms
