#include "forms/pesquisa_base.h"

#include "forms/global_form5.h"
#include "forms/menukeys.h"
#include "forms/sqltext.h"
#include "forms/waitcursor.h"
#include "platform/ui/guard.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

using platform::ui::connectGuarded;

namespace {

QWidget* whitePanel(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
}

}  // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent, const QString& objectName, const QString& searchCaption,
                                 const QString& searchBoxCaption)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(moduleFont());
    resize(620, 420);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);
    ToolBar1 = whitePanel(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    strip->addWidget(ToolBar1);
    strip->addStretch(1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    strip->addWidget(Bevel_Panel);
    outer->addWidget(Panel_ToolBar);

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), 1);
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), 66);
    B_Tabela = addToolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), 131);
    B_Tabela->setVisible(false);
    connectGuarded(B_OK, &QToolButton::clicked, this, [this](bool) { accept(); });
    connectGuarded(B_Cancela, &QToolButton::clicked, this, [this](bool) { reject(); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    panelLayout_ = new QVBoxLayout(Panel1);
    panelLayout_->setContentsMargins(6, 4, 6, 4);
    panelLayout_->setSpacing(3);
    outer->addWidget(Panel1);

    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));

    grid = new TDBGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setQuery(&Query);
    outer->addWidget(grid, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    searchItem = menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), searchCaption, QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    okItem = menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    cancelItem = menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                          QKeySequence(Qt::Key_Escape));
    connectGuarded(searchItem, &QAction::triggered, this, [this](bool) { Pesquisa(); });
    connectGuarded(okItem, &QAction::triggered, this, [this](bool) { B_OK->click(); });
    connectGuarded(cancelItem, &QAction::triggered, this, [this](bool) { B_Cancela->click(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    searchBoxItem = menuItem(PopupMenu2, QStringLiteral("Localizar1"), searchBoxCaption, QKeySequence(Qt::Key_Return));
    connectGuarded(searchBoxItem, &QAction::triggered, this, [this](bool) { searchThenFocusGrid(); });

    router_ = new KeyRouter(this);
}

TF_PesquisaBase::~TF_PesquisaBase() { grid->setQuery(nullptr); }

QToolButton* TF_PesquisaBase::addToolButton(const QString& objectName, const QString& caption, int left)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(moduleFont(true));
    QPalette p = b->palette();
    // Navy while usable; a disabled button keeps the style's grey.
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    b->setGeometry(left, 0, 65, 26);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TF_PesquisaBase::openQuery()
{
    try {
        Query.open();
    } catch (...) {
        grid->reload();
        throw;
    }
    grid->reload();
}

void TF_PesquisaBase::closeQuery()
{
    Query.close();
    grid->reload();
}

QVariant TF_PesquisaBase::currentValue(int resultField) const
{
    const int row = grid->currentRow();
    const int field = resultField - 1;
    if (!Query.active() || row < 0 || field < 0 || field >= Query.fieldCount())
        return {};
    return grid->queryModel()->value(row, field).toVariant();
}

void TF_PesquisaBase::searchThenFocusGrid()
{
    Pesquisa();
    grid->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaBase::keyPressEvent(QKeyEvent* e)
{
    // Enter and Esc belong to the menus; without a menu item for them they do nothing.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter: e->accept(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------

TF_PesquisaColunas::TF_PesquisaColunas(QWidget* parent, const QString& objectName, const QString& searchCaption,
                                       const QString& searchBoxCaption, const QStringList& operators)
    : TF_PesquisaBase(parent, objectName, searchCaption, searchBoxCaption)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(150);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operators);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));

    auto* row1 = new QHBoxLayout;
    row1->addWidget(ComboBox1);
    row1->addWidget(ComboBox2);
    row1->addWidget(Word_Search, 1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(RadioMaiuscula);
    row2->addWidget(RadioMinuscula);
    row2->addWidget(RadioIdentico);
    row2->addStretch(1);
    panelLayout_->addLayout(row1);
    panelLayout_->addLayout(row2);
}

QString TF_PesquisaColunas::Predicado(const QString& operador, const QString& valor, QString* paramValue) const
{
    const QString param = QStringLiteral(":WordSearch");
    if (operador == QStringLiteral("Contendo")) {
        *paramValue = u'%' + valor + u'%';
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QStringLiteral("Iniciado")) {
        *paramValue = valor + u'%';
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QStringLiteral("Finalizado")) {
        *paramValue = u'%' + valor;
        return QStringLiteral("LIKE ") + param;
    }
    // "=", "<", "<=", ">", ">=", "<>": only items of the operator list reach here.
    static const QStringList comparisons{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                         QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    const QString op = comparisons.contains(operador) ? operador : QStringLiteral("=");
    *paramValue = valor;
    return op + u' ' + param;
}

QString TF_PesquisaColunas::searchLine(QString* paramValue) const
{
    const QString column = sqltext::quoteIdentifier(ComboBox1->currentText());
    QString expression;
    QString word = Word_Search->text();
    if (RadioMaiuscula->isChecked()) {
        expression = QStringLiteral("Upper(") + column + u')';
        word = word.toUpper();
    } else if (RadioMinuscula->isChecked()) {
        expression = QStringLiteral("Lower(") + column + u')';
        word = word.toLower();
    } else {
        expression = column;
    }
    word = word.trimmed();
    return QStringLiteral("WHERE ") + expression + u' ' + Predicado(ComboBox2->currentText(), word, paramValue);
}

void TF_PesquisaColunas::applySearch(const QStringList& extraLines)
{
    WaitCursor wait;
    QString value;
    QStringList lines = sqltext::withSearchCondition(Query.sql(), searchLine(&value));
    lines << extraLines;
    Query.setSql(lines);
    Query.paramByName(QStringLiteral("WordSearch")).setString(value);
    openQuery();
}

void TF_PesquisaColunas::acceptSingleMatch()
{
    if (!Query.active())
        return;
    long long rows = 0;
    Query.first();
    while (!Query.eof()) {
        ++rows;
        if (rows == 2) {
            Query.first();
            grid->queryModel()->syncFetched();
            grid->setCurrentRow(0);
            platform::ui::abortSilently();
        }
        Query.next();
    }
    grid->queryModel()->syncFetched();
    if (rows == 1) {
        grid->setCurrentRow(0);
        Query.first();
        B_OK->click();
    }
}

void TF_PesquisaColunas::sortByTitle(int column)
{
    const QString field = grid->fieldNameOfColumn(column);
    if (field.isEmpty())
        return;
    WaitCursor wait;
    const platform::db::Param* word = Query.findParam(QStringLiteral("WordSearch"));
    const std::optional<platform::db::Value> bound = word && word->isBound()
                                                         ? std::optional<platform::db::Value>(word->value())
                                                         : std::nullopt;
    Query.setSql(sqltext::sortedFromOrderMarker(Query.sql(), field));
    if (bound)
        if (platform::db::Param* p = Query.findParam(QStringLiteral("WordSearch")))
            p->setString(bound->asString());
    openQuery();
}

void TF_PesquisaColunas::fillColumnList()
{
    ComboBox1->clear();
    ComboBox1->addItems(Query.fieldNames());
}

}  // namespace forms
