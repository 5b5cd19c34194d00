#include "forms/pesquisaglobal5.h"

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

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaColunas(parent, QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("&Localizar"),
                         QStringLiteral("Localizar"),
                         {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")})
{
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), 131);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    connectGuarded(B_Localiza, &QToolButton::clicked, this, [this](bool) { Pesquisa(); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    setPopupMenu(this, PopupMenu1);
    setPopupMenu(grid, PopupMenu1);
    setPopupMenu(Word_Search, PopupMenu2);
    connectGuarded(grid, &TDBGrid::TitleClick, this, [this](int column) {
        sortByTitle(column);
        hideRowIdColumn();
    });
}

void TF_PesquisaGlobal5::hideRowIdColumn()
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnHidden(c, grid->fieldNameOfColumn(c).toUpper() == QStringLiteral("ROWID"));
}

void TF_PesquisaGlobal5::Pesquisa()
{
    applySearch();
    hideRowIdColumn();
    acceptSingleMatch();
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), sqltext::whereMarker(),
                      sqltext::orderByMarker()};
    if (!OrderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + sqltext::quoteIdentifier(OrderField.trimmed());
    Query.close();
    Query.setSql(lines);
    openQuery();
    hideRowIdColumn();
    style_ = Style;
    const bool words = Style == pgStyle::pgWordSearch;
    B_Localiza->setVisible(words);
    Panel1->setVisible(words);
    searchItem->setEnabled(words);
    if (words) {
        fillColumnList();
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        const int rowid = ComboBox1->findText(QStringLiteral("ROWID"), Qt::MatchFixedString);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
    }
    QVariant result;
    if (exec() == QDialog::Accepted)
        result = currentValue(ResultField);
    closeQuery();
    return result;
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    if (style_ == pgStyle::pgWordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        grid->setFocus();
    }
}

}  // namespace forms
