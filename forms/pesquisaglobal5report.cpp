#include "forms/pesquisaglobal5report.h"

#include "forms/menukeys.h"
#include "forms/sqltext.h"
#include "forms/waitcursor.h"
#include "platform/ui/guard.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

using platform::db::Value;
using platform::ui::connectGuarded;

namespace {

QToolButton* stripButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TF_PesquisaColunas(parent, QStringLiteral("F_PesquisaGlobal5Report"), QStringLiteral("&Localizar"),
                         QStringLiteral("Localizar"),
                         {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                          QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                          QStringLiteral(">="), QStringLiteral("<>")})
{
    grid->setObjectName(QStringLiteral("cxGrid1"));
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), 131);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    connectGuarded(B_Localiza, &QToolButton::clicked, this, [this](bool) { Pesquisa(); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });

    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto* activeRow = new QHBoxLayout(pnlAtivo);
    activeRow->setContentsMargins(0, 0, 0, 0);
    activeRow->addWidget(chkAtivos);
    activeRow->addWidget(chkInativos);
    activeRow->addStretch(1);
    connectGuarded(chkAtivos, &QCheckBox::clicked, this, [this](bool) { Pesquisa(); });
    connectGuarded(chkInativos, &QCheckBox::clicked, this, [this](bool) { Pesquisa(); });

    pnlMultiplasSelecao = new QWidget(Panel1);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    b_SelecionarTodos = stripButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Todos"),
                                    QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = stripButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Nenhum"),
                                   QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = stripButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                    QStringLiteral("Inverter"), QStringLiteral("Inverter Seleção"));
    auto* multiRow = new QHBoxLayout(pnlMultiplasSelecao);
    multiRow->setContentsMargins(0, 0, 0, 0);
    multiRow->addWidget(b_SelecionarTodos);
    multiRow->addWidget(b_DesmarcarTodos);
    multiRow->addWidget(b_InverterSelecao);
    multiRow->addStretch(1);
    connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, [this](bool) { SelecionarTodos(); });
    connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, [this](bool) { DesmarcarTodos(); });
    connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, [this](bool) { InverterSelecao(); });

    auto* extras = new QHBoxLayout;
    extras->addWidget(pnlAtivo);
    extras->addWidget(pnlMultiplasSelecao);
    panelLayout_->addLayout(extras);

    setPopupMenu(this, PopupMenu1);
    setPopupMenu(grid, PopupMenu1);
    setPopupMenu(Word_Search, PopupMenu2);

    // Marks stay in the dialog's copy of the rows: cached edits never reach the database.
    Query.setCachedUpdates(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette pal = grid->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, selectedBackground());
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    grid->setPalette(pal);
    grid->queryModel()->setRowColour([this](int row) -> std::optional<QColor> {
        if (!activePanelShown())
            return std::nullopt;
        const int field = grid->queryModel()->fieldOfColumn(kActiveColumn);
        if (field < 0)
            return std::nullopt;
        if (grid->queryModel()->value(row, field).asString() != QStringLiteral("1"))
            return QColor(Qt::red);
        return std::nullopt;
    });
    // Clicking a check box marks that row only; the grid's other cells are read-only.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connectGuarded(grid, &TDBGrid::DblClick, this, [this] { onDoubleClick(); });
    resetParameters();
}

bool TF_PesquisaGlobal5Report::activePanelShown() const
{
    return !parametrosPesquisa.nomeCampoAtivo.isEmpty()
           && pnlAtivo->isVisibleTo(const_cast<TF_PesquisaGlobal5Report*>(this));
}

void TF_PesquisaGlobal5Report::AbreConsultaBase(bool openIt)
{
    Query.close();
    Query.setSql(QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                             sqltext::whereMarker(), sqltext::orderByMarker()});
    if (openIt)
        openQuery();
}

void TF_PesquisaGlobal5Report::bindColumns()
{
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    const int fields = Query.fieldCount();
    std::vector<int> map(kGridColumns, -1);
    for (int f = 0; f < fields; ++f) {
        const int column = multi ? f : f + 1;
        if (column < kActiveColumn)
            map[std::size_t(column)] = f;
    }
    if (!parametrosPesquisa.nomeCampoAtivo.isEmpty())
        if (platform::db::Field* active = Query.findField(parametrosPesquisa.nomeCampoAtivo))
            for (int f = 0; f < fields; ++f)
                if (&Query.field(f) == active)
                    map[kActiveColumn] = f;
    QueryModel* model = grid->queryModel();
    model->setColumnFields(map);
    model->setCheckColumn(kCheckColumn, multi);
    model->setColumnTitle(kCheckColumn, QString());
}

int TF_PesquisaGlobal5Report::dataField(int dataColumn) const { return grid->queryModel()->fieldOfColumn(dataColumn); }

void TF_PesquisaGlobal5Report::Pesquisa()
{
    if (activePanelShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        platform::ui::showInformation(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), this);
        return;
    }
    // The search starts again from the caller's statement.
    AbreConsultaBase(false);
    QStringList extra;
    if (activePanelShown()) {
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            extra << QStringLiteral(" AND ") + parametrosPesquisa.nomeCampoAtivo + QStringLiteral(" = 1 ");
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            extra << QStringLiteral(" AND ") + parametrosPesquisa.nomeCampoAtivo + QStringLiteral(" = 0 ");
    }
    applySearch(extra);
    acceptSingleMatch();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        grid->setColumnHidden(kCheckColumn, !multi);

        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());

        AbreConsultaBase();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        searchItem->setEnabled(true);
        fillColumnList();
        bindColumns();
        grid->reload();

        const int active = ComboBox1->findText(p.nomeCampoAtivo, Qt::MatchFixedString);
        if (!p.nomeCampoAtivo.isEmpty() && active >= 0)
            ComboBox1->removeItem(active);
        const int n = ComboBox1->count();
        for (int c = 1; c < kGridColumns; ++c) {
            const int firstHidden = multi ? n : n + 1;
            grid->setColumnHidden(c, c == kActiveColumn || c >= firstHidden);
        }
        QHeaderView* header = grid->horizontalHeader();
        if (n >= 4) {
            header->setSectionResizeMode(QHeaderView::Interactive);
            grid->resizeColumnsToContents();
        } else {
            header->setSectionResizeMode(QHeaderView::Stretch);
        }
        if (multi) {
            header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
            grid->setColumnWidth(kCheckColumn, 41);
            const int sel = ComboBox1->findText(QStringLiteral("SEL"), Qt::MatchFixedString);
            if (sel >= 0)
                ComboBox1->removeItem(sel);
        }
        // The first data column is never narrower than 50 px.
        if (!grid->isColumnHidden(1) && grid->columnWidth(1) < 50)
            grid->setColumnWidth(1, 50);

        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);

        std::optional<QStringList> out;
        if (exec() == QDialog::Accepted) {
            out = result();
            resetParameters();
        } else {
            resetParameters();
        }
        closeQuery();
        return out;
    } catch (...) {
        resetParameters();
        try {
            closeQuery();
        } catch (...) {
        }
        return std::nullopt;
    }
}

QStringList TF_PesquisaGlobal5Report::result() const
{
    QStringList out;
    if (!Query.active())
        return out;
    QueryModel* model = grid->queryModel();
    const int resultField = dataField(parametrosPesquisa.ResultField.toInt());
    if (resultField < 0)
        return out;
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        const int row = grid->currentRow();
        if (row >= 0)
            out << model->value(row, resultField).asString();
        return out;
    }
    auto& q = const_cast<platform::db::Query&>(Query);
    const long long total = q.recordCount();
    model->syncFetched();
    if (total == 1) {
        out << model->value(0, resultField).asString();
        return out;
    }
    const int selField = model->fieldOfColumn(kCheckColumn);
    for (int row = 0; row < int(total); ++row)
        if (selField >= 0 && model->value(row, selField).asString() == QStringLiteral("1"))
            out << model->value(row, resultField).asString();
    return out;
}

void TF_PesquisaGlobal5Report::markRows(Mark how)
{
    if (!Query.active() || Query.isEmpty())
        return;
    QueryModel* model = grid->queryModel();
    const int selField = model->fieldOfColumn(kCheckColumn);
    if (selField < 0 || !parametrosPesquisa.utilizaMultiplasSelecao)
        return;
    const int current = grid->currentRow();
    const long long total = Query.recordCount();
    model->syncFetched();
    for (int row = 0; row < int(total); ++row) {
        Value v;
        switch (how) {
        case Mark::All: v = Value::integer(1); break;
        case Mark::None: v = Value::integer(0); break;
        case Mark::Invert:
            v = Value::integer(model->value(row, selField).asString() == QStringLiteral("1") ? 0 : 1);
            break;
        }
        model->setLocalValue(row, selField, v);
    }
    if (current >= 0)
        grid->setCurrentRow(current);
}

void TF_PesquisaGlobal5Report::SelecionarTodos() { markRows(Mark::All); }
void TF_PesquisaGlobal5Report::DesmarcarTodos() { markRows(Mark::None); }
void TF_PesquisaGlobal5Report::InverterSelecao() { markRows(Mark::Invert); }

void TF_PesquisaGlobal5Report::onDoubleClick()
{
    if (!Query.active() || Query.isEmpty() || grid->currentRow() < 0)
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        const int selField = grid->queryModel()->fieldOfColumn(kCheckColumn);
        if (selField >= 0)
            grid->queryModel()->setLocalValue(grid->currentRow(), selField, Value::integer(1));
    }
    B_OK->click();
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    // The first search runs once the dialog's own loop is running, so that a single match
    // can end the dialog.
    QTimer::singleShot(0, this, [this] { platform::ui::guarded([this] { Pesquisa(); }); });
}

}  // namespace forms
