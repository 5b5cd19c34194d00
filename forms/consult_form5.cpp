#include "forms/consult_form5.h"

#include "forms/dbgrid.h"
#include "forms/sqltext.h"
#include "forms/waitcursor.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QPrintDialog>
#include <QToolButton>

namespace forms {

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setGeometry(66, 0, 8, 26);

    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), 74);
    // The hint is kept but not shown.
    B_Localiza->setProperty("hint", B_Localiza->toolTip());
    B_Localiza->setToolTip(QString());
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), 139);
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"), 204);
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"), 269);
    b_grafico->setVisible(false);

    platform::ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this](bool) { B_LocalizaClick(); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

QPrintDialog* TF_Consult_Form5::PrintDialog1()
{
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

void TF_Consult_Form5::B_LocalizaClick()
{
    if (QWidget* active = QApplication::focusWidget(); active && active->window() == this)
        active->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(TDBGrid* grid, int column)
{
    platform::db::Query* q = grid ? grid->query() : nullptr;
    if (!q)
        return;
    const QString field = grid->fieldNameOfColumn(column);
    WaitCursor wait(kSqlWaitCursor);
    q->setSql(sqltext::consultSortedBy(q->sql(), field));
    try {
        q->open();
    } catch (...) {
        grid->reload();
        throw;
    }
    grid->reload();
}

void TF_Consult_Form5::bindTitleClicks(TDBGrid* grid)
{
    platform::ui::connectGuarded(grid, &TDBGrid::TitleClick, this,
                                 [this, grid](int column) { CliqueTitulo(grid, column); });
}

}  // namespace forms
