#include "shipping/window/rexpedicao_linhas.h"

#include "forms/dbgrid.h"
#include "platform/ui/guard.h"
#include "shipping/window/rexpedicao.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shipping {

TF_RExpedicaoLinhas* F_RExpedicaoLinhas = nullptr;

namespace {

// Line codes are texts in the table, yet read as numbers: they line up on the right.
class RightAligned : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

}  // namespace

TF_RExpedicaoLinhas::TF_RExpedicaoLinhas(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_RExpedicaoLinhas"));
    setWindowTitle(QStringLiteral("Linhas de Produtos"));
    resize(320, kHeight);

    SpeedButton1 = addToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("Selecionar &Tudo"), QString(), 66,
                                 110);
    SpeedButton2 = addToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("&Ok"), QString(), 176);

    Q_Linhas.setSql(QStringList{QStringLiteral("SELECT L.CODIGO_LINHA"), QStringLiteral(", L.DESCRICAO"),
                                QStringLiteral(", L.SIGLA"), QStringLiteral("FROM KORVO_VEN.LINHA L"),
                                QStringLiteral("ORDER BY L.DESCRICAO")});

    DBGrid1 = new forms::TDBGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setItemDelegateForColumn(0, new RightAligned(DBGrid1));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid1);

    platform::ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this](bool) { SpeedButton1Click(); });
    platform::ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this](bool) { SpeedButton2Click(); });
}

TF_RExpedicaoLinhas::~TF_RExpedicaoLinhas()
{
    DBGrid1->setQuery(nullptr);
    if (F_RExpedicaoLinhas == this)
        F_RExpedicaoLinhas = nullptr;
}

void TF_RExpedicaoLinhas::FormShow()
{
    TF_Single_Form5::FormShow();
    Q_Linhas.close();
    Q_Linhas.open();
    DBGrid1->setQuery(&Q_Linhas);
    forms::QueryModel* model = DBGrid1->queryModel();
    model->setColumnTitle(0, QStringLiteral("Código"));
    model->setColumnTitle(1, QStringLiteral("Descrição"));
    model->setColumnTitle(2, QStringLiteral("Sigla"));
    DBGrid1->setColumnWidth(0, 40);
    DBGrid1->setColumnWidth(1, 200);
    DBGrid1->setColumnWidth(2, 40);
    // The first row is current, not marked: nothing is chosen until the user marks it.
    DBGrid1->clearSelection();
}

void TF_RExpedicaoLinhas::SpeedButton1Click()
{
    forms::QueryModel* model = DBGrid1->queryModel();
    while (model->canFetchMore({}))
        model->fetchMore({});
    if (model->rowCount() == 0)
        return;
    DBGrid1->selectionModel()->select(QItemSelection(model->index(0, 0),
                                                     model->index(model->rowCount() - 1, model->columnCount() - 1)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString TF_RExpedicaoLinhas::codigosSelecionados() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    QString codes;
    for (int row : rows) {
        if (!codes.isEmpty())
            codes += QLatin1Char(',');
        codes += DBGrid1->queryModel()->value(row, 0).asString();
    }
    return codes;
}

void TF_RExpedicaoLinhas::SpeedButton2Click()
{
    // The result goes to the most recent report window, as the module variable names it.
    if (F_RExpedicao)
        F_RExpedicao->sEdit1->setText(codigosSelecionados());
    accept();
}

}  // namespace shipping
