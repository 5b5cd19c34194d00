#include "forms/pesquisaglobal.h"

#include "forms/global_form5.h"
#include "forms/menukeys.h"
#include "forms/sqltext.h"
#include "forms/waitcursor.h"
#include "platform/ui/guard.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

using platform::ui::connectGuarded;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : TF_PesquisaBase(parent, QStringLiteral("F_PesquisaGlobal"), QStringLiteral("&Pesquisar"),
                      QStringLiteral("&Localizar"))
{
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));

    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setFont(moduleFont(true));
    B_Pesquisa->setAutoRaise(true);
    B_Pesquisa->setFocusPolicy(Qt::NoFocus);
    connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this](bool) { Pesquisa(); });

    auto* row1 = new QHBoxLayout;
    row1->addWidget(Word_Search, 1);
    row1->addWidget(B_Pesquisa);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(Label1);
    row2->addWidget(RadioButton1);
    row2->addWidget(RadioButton2);
    row2->addWidget(RadioButton3);
    row2->addStretch(1);
    panelLayout_->addLayout(row1);
    panelLayout_->addLayout(row2);

    // The grid's menu acts only while the grid has the focus; the search panel has its own.
    setPopupMenu(grid, PopupMenu1);
    setPopupMenu(Panel1, PopupMenu2);
    connectGuarded(grid, &TDBGrid::TitleClick, this, [this](int column) { sortByTitle(column); });
}

void TF_PesquisaGlobal::bindWord()
{
    const QString word = Word_Search->text().toUpper().trimmed();
    QString value;
    if (RadioButton2->isChecked())
        value = word + u'%';
    else if (RadioButton3->isChecked())
        value = u'%' + word;
    else
        value = u'%' + word + u'%';
    if (platform::db::Param* p = Query.findParam(QStringLiteral("WordSearch")))
        p->setString(value);
}

void TF_PesquisaGlobal::Pesquisa()
{
    WaitCursor wait;
    Query.close();
    bindWord();
    openQuery();
}

void TF_PesquisaGlobal::sortByTitle(int column)
{
    const QString field = grid->fieldNameOfColumn(column);
    if (field.isEmpty())
        return;
    WaitCursor wait;
    const QStringList oldSql = Query.sql();
    const std::vector<platform::db::Param> params = Query.params();
    auto restoreParams = [this, &params] {
        for (const platform::db::Param& p : params)
            if (platform::db::Param* now = Query.findParam(p.name()); now && p.isBound())
                now->setValue(p.value());
    };
    Query.setSql(sqltext::toggledSortText(Query.sqlText(), field));
    restoreParams();
    try {
        Query.close();
        openQuery();
    } catch (const std::exception&) {
        platform::ui::showError(QStringLiteral("Erro no filtro!"), this);
        Query.setSql(oldSql);
        restoreParams();
        openQuery();
        platform::ui::abortSilently();
    }
}

void TF_PesquisaGlobal::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    platform::ui::guarded([this] {
        Word_Search->clear();
        searchItem->setEnabled(WordSearch);
        Panel1->setVisible(WordSearch);
        if (WordSearch)
            Word_Search->setFocus();
        else
            grid->setFocus();
        Query.close();
        bindWord();
        openQuery();
    });
}

QVariant TF_PesquisaGlobal::Open()
{
    QVariant result;
    const int answer = exec();
    if (answer == QDialog::Accepted) {
        result = currentValue(ResultField);
        Results.clear();
        for (int f = 1; f <= Query.fieldCount(); ++f)
            Results.push_back(currentValue(f));
    }
    closeQuery();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > int(Results.size()))
        return {};
    return Results[std::size_t(index - 1)];
}

}  // namespace forms
