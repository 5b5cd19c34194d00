#include "shipping/window/rexpedicao.h"

#include "forms/dateedit.h"
#include "forms/numedit.h"
#include "forms/pesquisa_instances.h"
#include "forms/pesquisaglobal5.h"
#include "platform/db/value.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/messages.h"
#include "printing/preview.h"
#include "session/datamodule_library.h"
#include "session/server_helpers.h"
#include "shipping/report/print_action.h"
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"
#include "shipping/window/controls.h"
#include "shipping/window/rexpedicao_linhas.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace shipping {

TF_RExpedicao* F_RExpedicao = nullptr;

namespace {

using platform::ui::connectGuarded;

// Row geometry of the filter panel.
constexpr int kRowTop = 8;
constexpr int kRowPitch = 24;
constexpr int kRowHeight = 21;
constexpr int kBoxLeft = 8;
constexpr int kBoxWidth = 140;
constexpr int kFieldLeft = 150;
constexpr int kCodeWidth = 80;
constexpr int kButtonWidth = 22;
constexpr int kDateWidth = 112;
constexpr int kDateTimeWidth = 176;

// "Window" for a filter that is on, "menu" for one that is off, as the system paints them.
const QColor kOnColour(Qt::white);
const QColor kOffColour(240, 240, 240);

int rowY(int row) { return kRowTop + row * kRowPitch; }

void paintBase(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, colour);
    w->setPalette(p);
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, int row)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    b->setGeometry(kBoxLeft, rowY(row), kBoxWidth, kRowHeight);
    return b;
}

forms::TNumEdit* codeEdit(QWidget* parent, const QString& name, int row)
{
    auto* e = new forms::TNumEdit(parent);
    e->setObjectName(name);
    e->setDecimals(0);
    e->setShowSeparator(false);
    e->setAlignment(Qt::AlignRight);
    e->setValue(0);
    e->setGeometry(kFieldLeft, rowY(row), kCodeWidth, kRowHeight);
    return e;
}

QToolButton* searchButton(QWidget* parent, const QString& name, const QString& hint, int left, int row)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(QStringLiteral("..."));
    b->setIcon(platform::ui::standardIcon(QStyle::SP_FileDialogContentsView));
    b->setIconSize(QSize(14, 14));
    b->setFocusPolicy(Qt::NoFocus);  // a search button never takes the focus from its field
    b->setGeometry(left, rowY(row), kButtonWidth, kRowHeight);
    return b;
}

QLabel* nameLabel(QWidget* parent, const QString& name, int left, int row)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    l->setGeometry(left, rowY(row), TF_RExpedicao::kClientWidth - left - 8, kRowHeight);
    return l;
}

QLineEdit* textEdit(QWidget* parent, const QString& name, int width, int row)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(kFieldLeft, rowY(row), width, kRowHeight);
    return e;
}

QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

// A date range: two masked edits with "a" between them.
std::pair<forms::TDateEdit*, forms::TDateEdit*> dateRange(QWidget* parent, const QString& first, const QString& second,
                                                          const QString& between, forms::TDateEdit::Kind kind, int row)
{
    const int width = kind == forms::TDateEdit::Kind::DateTime ? kDateTimeWidth : kDateWidth;
    auto make = [&](const QString& name, int left) {
        auto* e = new forms::TDateEdit(kind, parent);
        e->setObjectName(name);
        e->setGeometry(left, rowY(row), width, kRowHeight);
        return e;
    };
    forms::TDateEdit* a = make(first, kFieldLeft);
    plainLabel(parent, between, QStringLiteral("a"), QRect(kFieldLeft + width + 6, rowY(row), 10, kRowHeight));
    forms::TDateEdit* b = make(second, kFieldLeft + width + 20);
    return {a, b};
}

// F3 in a field presses its search button (a disabled button does nothing).
class F3Presses : public QObject {
public:
    F3Presses(QWidget* field, QToolButton* button) : QObject(field), button_(button)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F3)
            return false;
        button_->click();
        return true;
    }

private:
    QToolButton* button_;
};

double daysOf(const forms::TDateEdit* e) { return platform::db::toDays(e->dateTime()); }

}  // namespace

TF_RExpedicao::TF_RExpedicao(QWidget* parent)
    : TF_Print_Form5(parent, DataModule_Library ? DataModule_Library->siLangDispatcher_Main : nullptr),
      Report(std::make_unique<ShippingReport>())
{
    setObjectName(QStringLiteral("F_RExpedicao"));
    setWindowTitle(QStringLiteral("Relatório de Expedição"));
    buildControls();
    bindHandlers();
    setOuterHeight(kHeightAnalitico);
}

TF_RExpedicao::~TF_RExpedicao()
{
    if (F_RExpedicao == this)
        F_RExpedicao = nullptr;
}

void TF_RExpedicao::buildControls()
{
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);

    auto* filtros = new QWidget(clientArea());
    filtros->setObjectName(QStringLiteral("Panel_Filtros"));
    const int nameLeft = kFieldLeft + kCodeWidth + 4 + kButtonWidth + 6;
    const int buttonLeft = kFieldLeft + kCodeWidth + 4;
    int row = 0;

    Label_Empresa = plainLabel(filtros, QStringLiteral("Label_Empresa"), QStringLiteral("Empresa"),
                               QRect(kBoxLeft, rowY(row), kBoxWidth, kRowHeight));
    DBLookupComboBox1 = new TDBLookupComboBox(filtros);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setGeometry(kFieldLeft, rowY(row), kClientWidth - kFieldLeft - 8, kRowHeight);
    ++row;

    struct CodeRow {
        QCheckBox*& box;
        forms::TNumEdit*& edit;
        QToolButton*& button;
        QLabel*& label;
        const char16_t* boxName;
        const char16_t* caption;
        const char16_t* editName;
        const char16_t* buttonName;
        const char16_t* hint;
        const char16_t* labelName;
    };
    auto codeRow = [&](const CodeRow& r) {
        r.box = checkBox(filtros, QString::fromUtf16(r.boxName), QString::fromUtf16(r.caption), row);
        r.edit = codeEdit(filtros, QString::fromUtf16(r.editName), row);
        r.button = searchButton(filtros, QString::fromUtf16(r.buttonName), QString::fromUtf16(r.hint), buttonLeft, row);
        r.label = nameLabel(filtros, QString::fromUtf16(r.labelName), nameLeft, row);
        ++row;
    };
    codeRow({cbRegiao, nEdit6, B_Regiao, Label10, u"cbRegiao", u"Região", u"nEdit6", u"B_Regiao", u"", u"Label10"});
    codeRow({cbRomaneio, nEdit1, B_Romaneio, Label1, u"cbRomaneio", u"Romaneio", u"nEdit1", u"B_Romaneio",
             u"Pesquisa Romaneios", u"Label1"});
    codeRow({cbPedido, nEdit2, B_Pedido, Label2, u"cbPedido", u"Pedido", u"nEdit2", u"B_Pedido", u"Pesquisa Pedidos",
             u"Label2"});
    codeRow({cbAgente, nEdit5, B_Agente, Label8, u"cbAgente", u"Agente", u"nEdit5", u"B_Agente", u"Pesquisa Pedidos",
             u"Label8"});
    codeRow({cbCliente, nEdit4, B_Cliente, Label6, u"cbCliente", u"Cliente", u"nEdit4", u"B_Cliente",
             u"Pesquisa Clientes", u"Label6"});
    codeRow({cbProduto, nEdit3, B_Produto, Label3, u"cbProduto", u"Produto", u"nEdit3", u"B_Produto",
             u"Pesquisa Produtos", u"Label3"});

    cbLinhas = checkBox(filtros, QStringLiteral("cbLinhas"), QStringLiteral("Linhas"), row);
    sEdit1 = textEdit(filtros, QStringLiteral("sEdit1"), 200, row);
    B_Linhas = searchButton(filtros, QStringLiteral("B_Linhas"), QStringLiteral("Busca Linhas"), kFieldLeft + 204, row);
    ++row;

    cbCaixa = checkBox(filtros, QStringLiteral("cbCaixa"), QStringLiteral("No. Caixa"), row);
    sEdit4 = textEdit(filtros, QStringLiteral("sEdit4"), 200, row);
    ++row;

    codeRow({cbOp, nEdit7, b_Op, Label12, u"cbOp", u"Ordem de Produção", u"nEdit7", u"b_Op", u"Pesquisa Produtos",
             u"Label12"});

    using DateKind = forms::TDateEdit::Kind;
    cbProducao = checkBox(filtros, QStringLiteral("cbProducao"), QStringLiteral("Produção"), row);
    std::tie(AdrockDateTimeEdit1, AdrockDateTimeEdit2) = dateRange(filtros, QStringLiteral("AdrockDateTimeEdit1"),
                                                                   QStringLiteral("AdrockDateTimeEdit2"),
                                                                   QStringLiteral("Label_aProducao"), DateKind::Date,
                                                                   row);
    ++row;
    CbEtiqueta = checkBox(filtros, QStringLiteral("CbEtiqueta"), QStringLiteral("Embalagem"), row);
    std::tie(cxDateEtiquetaInicial, cxDateEtiquetaFinal) = dateRange(filtros, QStringLiteral("cxDateEtiquetaInicial"),
                                                                     QStringLiteral("cxDateEtiquetaFinal"),
                                                                     QStringLiteral("Label_aEtiqueta"), DateKind::Date,
                                                                     row);
    ++row;
    cbMovimento = checkBox(filtros, QStringLiteral("cbMovimento"), QStringLiteral("Movimento"), row);
    std::tie(AdrockDateTimeEdit3, AdrockDateTimeEdit4) = dateRange(filtros, QStringLiteral("AdrockDateTimeEdit3"),
                                                                   QStringLiteral("AdrockDateTimeEdit4"),
                                                                   QStringLiteral("Label_aMovimento"),
                                                                   DateKind::DateTime, row);
    ++row;
    cbFaturamento = checkBox(filtros, QStringLiteral("cbFaturamento"), QStringLiteral("Faturamento"), row);
    std::tie(AdrockDateTimeEdit5, AdrockDateTimeEdit6) = dateRange(filtros, QStringLiteral("AdrockDateTimeEdit5"),
                                                                   QStringLiteral("AdrockDateTimeEdit6"),
                                                                   QStringLiteral("Label_aFaturamento"), DateKind::Date,
                                                                   row);
    ++row;
    cbUnidadeFabril = checkBox(filtros, QStringLiteral("cbUnidadeFabril"), QStringLiteral("Unid. Fabril"), row);
    sEdit2 = textEdit(filtros, QStringLiteral("sEdit2"), 38, row);
    ++row;

    CheckBox1 = new QCheckBox(QStringLiteral("Imprimir Observação nos Pedidos"), filtros);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(kBoxLeft, rowY(row), 300, kRowHeight);
    ++row;
    cbCodRastreabilidade = new QCheckBox(QStringLiteral("Imprimir Código de Rastreabilidade"), filtros);
    cbCodRastreabilidade->setObjectName(QStringLiteral("cbCodRastreabilidade"));
    cbCodRastreabilidade->setGeometry(kBoxLeft, rowY(row), 300, kRowHeight);
    ++row;
    filtros->setFixedSize(kClientWidth, rowY(row));
    layout->addWidget(filtros);

    rgTipoImpressaoNovo = new TRadioGroup(QStringLiteral("rgTipoImpressaoNovo"), QStringLiteral("Tipo de Impressão"),
                                          {QStringLiteral("Analítico"), QStringLiteral("Sintético")}, 2, clientArea());
    rgTipoImpressaoNovo->setFixedHeight(44);
    rdgQuebra = new TRadioGroup(QStringLiteral("rdgQuebra"), QStringLiteral("Quebra por"),
                                {QStringLiteral("Linha"), QStringLiteral("Pedido")}, 2, clientArea());
    rdgQuebra->setFixedHeight(44);
    for (QWidget* group : {static_cast<QWidget*>(rgTipoImpressaoNovo), static_cast<QWidget*>(rdgQuebra)}) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(kBoxLeft, 0, kBoxLeft, 0);
        line->addWidget(group);
        layout->addLayout(line);
    }
    rdgQuebra->setVisible(false);
    layout->addStretch(1);

    pnlBottom = new QFrame(clientArea());
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    Label_NomeRelatorio = plainLabel(pnlBottom, QStringLiteral("Label_NomeRelatorio"), QStringLiteral("Nome Relatório"),
                                     QRect(kBoxLeft, 8, kBoxWidth, kRowHeight));
    EdtNomeRelatorio = new QLineEdit(pnlBottom);
    EdtNomeRelatorio->setObjectName(QStringLiteral("EdtNomeRelatorio"));
    EdtNomeRelatorio->setGeometry(kFieldLeft, 8, kClientWidth - kFieldLeft - 8, kRowHeight);
    Label_Coluna = plainLabel(pnlBottom, QStringLiteral("Label_Coluna"),
                              QStringLiteral("Nomenclatura coluna Desossa/Embalagem"),
                              QRect(kBoxLeft, 8 + kRowPitch + 4, 260, kRowHeight));
    cxColuna = new QComboBox(pnlBottom);
    cxColuna->setObjectName(QStringLiteral("cxColuna"));
    cxColuna->addItems({QStringLiteral("Desossa/Embalagem"), QStringLiteral("Data Produção")});
    cxColuna->setGeometry(kBoxLeft + 266, 8 + kRowPitch + 4, 160, kRowHeight);
    pnlBottom->setFixedHeight(rdgQuebra->height() + 35);
    layout->addWidget(pnlBottom);

    rows_ = {
        {cbRegiao, {nEdit6}, B_Regiao, nEdit6, Label10, nullptr},
        {cbRomaneio, {nEdit1}, B_Romaneio, nEdit1, Label1, nullptr},
        {cbPedido, {nEdit2}, B_Pedido, nEdit2, Label2, nullptr},
        {cbAgente, {nEdit5}, B_Agente, nEdit5, Label8, nullptr},
        {cbCliente, {nEdit4}, B_Cliente, nEdit4, Label6, nullptr},
        {cbProduto, {nEdit3}, B_Produto, nEdit3, Label3, nullptr},
        {cbLinhas, {sEdit1}, B_Linhas, nullptr, nullptr, sEdit1},
        {cbCaixa, {sEdit4}, nullptr, nullptr, nullptr, sEdit4},
        {cbProducao, {AdrockDateTimeEdit1, AdrockDateTimeEdit2}},
        {CbEtiqueta, {cxDateEtiquetaInicial, cxDateEtiquetaFinal}},
        {cbMovimento, {AdrockDateTimeEdit3, AdrockDateTimeEdit4}},
        {cbFaturamento, {AdrockDateTimeEdit5, AdrockDateTimeEdit6}},
        {cbUnidadeFabril, {sEdit2}, nullptr, nullptr, nullptr, sEdit2},
        {cbOp, {nEdit7}, b_Op, nEdit7, Label12, nullptr},
    };

    cbRomaneio->setChecked(true);

    const QList<QWidget*> tabOrder = {DBLookupComboBox1,
                                      cbRegiao,
                                      nEdit6,
                                      cbRomaneio,
                                      nEdit1,
                                      cbPedido,
                                      nEdit2,
                                      cbAgente,
                                      nEdit5,
                                      cbCliente,
                                      nEdit4,
                                      cbProduto,
                                      nEdit3,
                                      cbLinhas,
                                      sEdit1,
                                      cbCaixa,
                                      sEdit4,
                                      cbOp,
                                      nEdit7,
                                      cbProducao,
                                      AdrockDateTimeEdit1,
                                      AdrockDateTimeEdit2,
                                      CbEtiqueta,
                                      cxDateEtiquetaInicial,
                                      cxDateEtiquetaFinal,
                                      cbMovimento,
                                      AdrockDateTimeEdit3,
                                      AdrockDateTimeEdit4,
                                      cbFaturamento,
                                      AdrockDateTimeEdit5,
                                      AdrockDateTimeEdit6,
                                      cbUnidadeFabril,
                                      sEdit2,
                                      CheckBox1,
                                      cbCodRastreabilidade,
                                      rgTipoImpressaoNovo->button(0),
                                      rgTipoImpressaoNovo->button(1),
                                      rdgQuebra->button(0),
                                      rdgQuebra->button(1),
                                      EdtNomeRelatorio,
                                      cxColuna};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
}

void TF_RExpedicao::bindHandlers()
{
    // One print action serves both buttons; the sender tells printer from screen.
    EventoVisualizaFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    auto habilita = [this](bool) { HabilitaFiltros(); };
    // A check box changed by code runs its handler too, as a user's click would.
    for (QCheckBox* b : {cbRomaneio, cbPedido, cbProduto, cbProducao, cbCaixa, cbMovimento, cbCliente, cbLinhas,
                         cbFaturamento, cbUnidadeFabril, CbEtiqueta, cbAgente, cbRegiao})
        connectGuarded(b, &QCheckBox::toggled, this, habilita);
    connectGuarded(cbOp, &QCheckBox::toggled, this, [this](bool) { cbOpClick(); });
    connectGuarded(DBLookupComboBox1, &TDBLookupComboBox::CloseUp, this, [this] { DBLookupComboBox1CloseUp(); });
    connectGuarded(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The list's current item is the current row of Q_Empresa.
        if (index >= 0 && Q_Empresa.active())
            Q_Empresa.moveTo(index);
    });
    connectGuarded(rgTipoImpressaoNovo, &TRadioGroup::PropertiesChange, this,
                   [this] { cxRadioGroup1PropertiesChange(); });
    connectGuarded(rgTipoImpressaoNovo, &TRadioGroup::Click, this, [this] { rgTipoImpressaoNovoClick(); });
    connectGuarded(rdgQuebra, &TRadioGroup::Click, this, [this] { rgTipoImpressaoNovoClick(); });
    connectGuarded(cxColuna, &QComboBox::currentIndexChanged, this, [this](int) { cxColunaPropertiesChange(); });
    connectGuarded(B_Linhas, &QToolButton::clicked, this, [this](bool) { B_LinhasClick(); });

    struct Lookup {
        QToolButton* button;
        forms::TNumEdit* edit;
        void (TF_RExpedicao::*search)();
        void (TF_RExpedicao::*leave)();
    };
    const Lookup lookups[] = {
        {B_Regiao, nEdit6, &TF_RExpedicao::B_RegiaoClick, &TF_RExpedicao::nEdit6Exit},
        {B_Romaneio, nEdit1, &TF_RExpedicao::B_RomaneioClick, &TF_RExpedicao::nEdit1Exit},
        {B_Pedido, nEdit2, &TF_RExpedicao::B_PedidoClick, &TF_RExpedicao::nEdit2Exit},
        {B_Agente, nEdit5, &TF_RExpedicao::B_AgenteClick, &TF_RExpedicao::nEdit5Exit},
        {B_Cliente, nEdit4, &TF_RExpedicao::B_ClienteClick, &TF_RExpedicao::nEdit4Exit},
        {B_Produto, nEdit3, &TF_RExpedicao::B_ProdutoClick, &TF_RExpedicao::nEdit3Exit},
        {b_Op, nEdit7, &TF_RExpedicao::b_OpClick, &TF_RExpedicao::nEdit7Exit},
    };
    for (const Lookup& l : lookups) {
        connectGuarded(l.button, &QToolButton::clicked, this, [this, search = l.search](bool) { (this->*search)(); });
        connectGuarded(l.edit, &forms::TNumEdit::OnExit, this, [this, leave = l.leave] { (this->*leave)(); });
        new F3Presses(l.edit, l.button);
    }
    new F3Presses(sEdit1, B_Linhas);

    // A date refused on leaving was put back: the print that took the focus away must not
    // run on a date the user did not type.
    for (forms::TDateEdit* e : {AdrockDateTimeEdit1, AdrockDateTimeEdit2, cxDateEtiquetaInicial, cxDateEtiquetaFinal,
                                AdrockDateTimeEdit3, AdrockDateTimeEdit4, AdrockDateTimeEdit5, AdrockDateTimeEdit6})
        connectGuarded(e, &forms::TDateEdit::OnInvalidDate, this, [this](forms::TDateEdit*) { marcaSaidaRecusada(); });
}

void TF_RExpedicao::setOuterHeight(int height)
{
    outerHeight_ = height;
    // A control just shown or hidden changes the least height only once the layouts have
    // caught up; without this the old minimum would clamp the new height.
    clientArea()->layout()->activate();
    layout()->activate();
    // The frame is known once the window manager has framed the window; without one the
    // whole height is the window's own.
    const int frame = std::max(0, frameGeometry().height() - geometry().height());
    resize(kClientWidth, height - frame);
}

// --- show, close, company and mode ----------------------------------------------------------

void TF_RExpedicao::FormShow()
{
    TF_Print_Form5::FormShow();

    Q_Empresa.close();
    Q_Empresa.setSql(empresaSql());
    Q_Empresa.open();
    {
        const QSignalBlocker block(DBLookupComboBox1);
        DBLookupComboBox1->clear();
        for (Q_Empresa.first(); !Q_Empresa.eof(); Q_Empresa.next())
            DBLookupComboBox1->addItem(Q_Empresa.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(),
                                       Q_Empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
        DBLookupComboBox1->setCurrentIndex(-1);
        Q_Empresa.first();
    }
    Q_Permissao.close();
    Q_Permissao.setSql(permissaoSql());
    Q_Permissao.open();

    const double empresa = EmpresaAtual().toDouble();
    CarregaFiltroDigitacao(empresa);
    // A key that is not in the list leaves the list empty and Q_Empresa where it was.
    DBLookupComboBox1->setKeyValue(empresa);

    const QDate today = QDate::currentDate();
    for (forms::TDateEdit* e : {AdrockDateTimeEdit1, AdrockDateTimeEdit2, cxDateEtiquetaInicial, cxDateEtiquetaFinal,
                                AdrockDateTimeEdit5, AdrockDateTimeEdit6})
        e->setDate(today);
    for (forms::TDateEdit* e : {AdrockDateTimeEdit3, AdrockDateTimeEdit4})
        e->setDateTime(QDateTime(today, QTime(0, 0)));

    HabilitaFiltros();

    const auto tipo = PrintType(rgTipoImpressaoNovo->itemIndex());
    EdtNomeRelatorio->setText(defaultTitle(tipo));
    rdgQuebra->setVisible(tipo == PrintType::Sintetico);
    if (tipo == PrintType::Sintetico) {
        pnlBottom->setFixedHeight(pnlBottom->height() - rdgQuebra->height());
        setOuterHeight(kHeightSintetico);
    } else {
        pnlBottom->setFixedHeight(rdgQuebra->height() + 35);
        setOuterHeight(kHeightAnalitico);
    }
}

void TF_RExpedicao::closeEvent(QCloseEvent* e)
{
    platform::ui::guarded([this] { FormClose(); });
    TF_Print_Form5::closeEvent(e);
}

void TF_RExpedicao::FormClose() { Report->close(); }

void TF_RExpedicao::CarregaFiltroDigitacao(double empresa)
{
    Filtro_Digitacao_Pedido = shipping::filtroDigitacaoPedido(empresa);
    cbRegiao->setText(modo() == FilterMode::Team ? QStringLiteral("Equipe") : QStringLiteral("Região"));
}

void TF_RExpedicao::DBLookupComboBox1CloseUp() { CarregaFiltroDigitacao(empresaSelecionada()); }

double TF_RExpedicao::empresaSelecionada() const
{
    const QVariant key = DBLookupComboBox1->keyValue();
    return key.isValid() ? key.toDouble() : 0;
}

QString TF_RExpedicao::razaoSocialSelecionada() const
{
    auto& q = const_cast<platform::db::Query&>(Q_Empresa);
    if (DBLookupComboBox1->currentIndex() < 0 || !q.active() || q.eof())
        return {};
    return q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
}

// --- filters and print type -----------------------------------------------------------------

void TF_RExpedicao::HabilitaFiltros()
{
    for (const FilterRow& r : rows_) {
        const bool on = r.box->isChecked();
        for (QWidget* f : r.fields) {
            paintBase(f, on ? kOnColour : kOffColour);
            f->setEnabled(on);
        }
        if (r.button)
            r.button->setEnabled(on);
        if (on)
            continue;
        // Dates stay as they are for the next time their filter is switched on.
        if (r.code) {
            r.code->setValue(0);
            r.name->clear();
        }
        if (r.text)
            r.text->clear();
    }
}

void TF_RExpedicao::cbOpClick()
{
    HabilitaFiltros();
    if (cbOp->isChecked()) {
        // Only the analytic layout carries the production order.
        rgTipoImpressaoNovo->setItemIndex(int(PrintType::Analitico));
        rgTipoImpressaoNovo->setEnabled(false);
    } else {
        rgTipoImpressaoNovo->setEnabled(true);
    }
}

void TF_RExpedicao::cxRadioGroup1PropertiesChange()
{
    const bool sintetico = PrintType(rgTipoImpressaoNovo->itemIndex()) == PrintType::Sintetico;
    rdgQuebra->setVisible(sintetico);
    setOuterHeight(sintetico ? kHeightSintetico : kHeightAnalitico);
    EdtNomeRelatorio->setText(defaultTitle(sintetico ? PrintType::Sintetico : PrintType::Analitico));
}

void TF_RExpedicao::rgTipoImpressaoNovoClick()
{
    const auto tipo = PrintType(rgTipoImpressaoNovo->itemIndex());
    Escolha = chooseTemplate(tipo, modo(), cbCodRastreabilidade->isChecked());
    if (tipo == PrintType::Sintetico) {
        // The summary has no box column: the box filter cannot apply to it.
        const QSignalBlocker block(cbCaixa);
        cbCaixa->setChecked(false);
        sEdit4->clear();
    }
    HabilitaFiltros();
}

void TF_RExpedicao::cxColunaPropertiesChange()
{
    Report->setColumnCaption(cxColuna->currentIndex() == 1 ? ColumnCaption::DataProducao
                                                           : ColumnCaption::DesossaEmbalagem);
}

void TF_RExpedicao::B_LinhasClick()
{
    std::unique_ptr<TF_RExpedicaoLinhas> dialog(new TF_RExpedicaoLinhas(this));
    F_RExpedicaoLinhas = dialog.get();
    dialog->exec();
}

// --- what the controls hold -----------------------------------------------------------------

ShippingFilter TF_RExpedicao::filtro() const
{
    auto code = [](const QCheckBox* b, const forms::TNumEdit* e) {
        return CodeFilter{b->isChecked(), double(e->value())};
    };
    auto text = [](const QCheckBox* b, const QLineEdit* e) { return TextFilter{b->isChecked(), e->text()}; };
    auto range = [](const QCheckBox* b, const auto* start, const auto* end) {
        return DateRange{b->isChecked(), daysOf(start), daysOf(end)};
    };
    ShippingFilter f;
    f.empresa = empresaSelecionada();
    f.mode = modo();
    f.printType = PrintType(rgTipoImpressaoNovo->itemIndex());
    f.quebra = Quebra(rdgQuebra->itemIndex());
    f.rastreabilidade = cbCodRastreabilidade->isChecked();
    f.regiao = code(cbRegiao, nEdit6);
    f.romaneio = code(cbRomaneio, nEdit1);
    f.pedido = code(cbPedido, nEdit2);
    f.agente = code(cbAgente, nEdit5);
    f.cliente = code(cbCliente, nEdit4);
    f.produto = code(cbProduto, nEdit3);
    f.linhas = text(cbLinhas, sEdit1);
    f.caixa = text(cbCaixa, sEdit4);
    f.op = code(cbOp, nEdit7);
    f.producao = range(cbProducao, AdrockDateTimeEdit1, AdrockDateTimeEdit2);
    f.embalagem = range(CbEtiqueta, cxDateEtiquetaInicial, cxDateEtiquetaFinal);
    f.movimento = range(cbMovimento, AdrockDateTimeEdit3, AdrockDateTimeEdit4);
    f.faturamento = range(cbFaturamento, AdrockDateTimeEdit5, AdrockDateTimeEdit6);
    f.unidadeFabril = text(cbUnidadeFabril, sEdit2);
    return f;
}

PrintInput TF_RExpedicao::printInput() const
{
    PrintInput r;
    r.filter = filtro();
    NameDisplays& names = r.names.emplace();
    names.regiao = Label10->text();
    names.romaneio = Label1->text();
    names.pedido = Label2->text();
    names.agente = Label8->text();
    names.cliente = Label6->text();
    names.produto = Label3->text();
    names.op = Label12->text();
    r.titulo = EdtNomeRelatorio->text();
    r.coluna = cxColuna->currentIndex() == 1 ? ColumnCaption::DataProducao : ColumnCaption::DesossaEmbalagem;
    r.imprimirObservacao = CheckBox1->isChecked();
    return r;
}

// --- the print action -----------------------------------------------------------------------

void TF_RExpedicao::B_ImprimeClick(QObject* sender)
{
    TF_Print_Form5::B_ImprimeClick(sender);
    if (saidaAbortada_) {
        // The print base took the focus away first and the field refused: the abort of its
        // leave ends this action too.
        saidaAbortada_ = false;
        platform::ui::abortSilently();
    }

    const std::variant<PrintRefusal, PrintRequest> preparado = preparePrint(printInput());
    if (const auto* refusal = std::get_if<PrintRefusal>(&preparado))
        return recusa(*refusal);

    // The controls show what prints: only the analytic layout carries the production order,
    // the summary has no box filter.
    if (cbOp->isChecked())
        rgTipoImpressaoNovo->setItemIndex(int(PrintType::Analitico));
    rgTipoImpressaoNovoClick();
    imprime(sender, std::get<PrintRequest>(preparado));
}

void TF_RExpedicao::recusa(const PrintRefusal& refusal)
{
    if (refusal.kind == PrintRefusal::Kind::Error)
        platform::ui::showError(refusal.message, this);
    else
        platform::ui::showInformation(refusal.message, this);
    if (!refusal.focusControl.isEmpty())
        if (auto* control = findChild<QWidget*>(refusal.focusControl))
            control->setFocus(Qt::OtherFocusReason);
    if (refusal.silentAbort)
        platform::ui::abortSilently();
}

void TF_RExpedicao::imprime(QObject* sender, const PrintRequest& request)
{
    auto progress = std::make_unique<QProgressDialog>(this);
    progress->setObjectName(QStringLiteral("ProgressoImpressao"));
    progress->setWindowTitle(windowTitle());
    progress->setLabelText(QStringLiteral("Preparando o relatório..."));
    progress->setCancelButtonText(QStringLiteral("Cancelar"));
    progress->setRange(0, 0);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setMinimumWidth(320);
    progress->show();
    QCoreApplication::processEvents();

    QPointer<QProgressDialog> dialog(progress.get());
    Report->setProgress([dialog](PrintStage stage, long long rowsRead, int pagesLaidOut) {
        if (!dialog)
            return true;  // the dialog is gone (the preview is up): nothing left to cancel
        switch (stage) {
        case PrintStage::Query: dialog->setLabelText(QStringLiteral("Registros lidos: %1").arg(rowsRead)); break;
        case PrintStage::Layout: dialog->setLabelText(QStringLiteral("Páginas montadas: %1").arg(pagesLaidOut)); break;
        }
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    });
    struct Detach {
        ShippingReport& report;
        ~Detach() { report.setProgress({}); }
    } detach{*Report};

    try {
        if (const std::optional<PrintRefusal> refusal = openPrint(*Report, request)) {
            progress.reset();
            recusa(*refusal);
            return;
        }
        if (sender == B_Imprime) {
            Report->print();
            return;
        }
        progress.reset();
        // Owned by this window while it runs, released afterwards whatever happens.
        std::unique_ptr<printing::TF_Preview> preview(new printing::TF_Preview(this));
        printing::F_Preview = preview.get();
        preview->Execute(&Report->report());
    } catch (const PrintCancelled&) {
        // The user asked for it: the window stays as it was, nothing to tell.
    }
}

void TF_RExpedicao::VerificaItensExpedidos(double pedido, double romaneio)
{
    if (itensExpedidos(pedido, romaneio))
        return;
    platform::ui::showError(itensNaoExpedidosMessage(), this);
    platform::ui::abortSilently();
}

// --- lookups and names ----------------------------------------------------------------------

LookupInput TF_RExpedicao::lookupInput() const
{
    LookupInput in;
    in.mode = modo();
    in.empresa = empresaSelecionada();
    in.regiao = double(nEdit6->value());
    in.romaneio = double(nEdit1->value());
    in.pedido = double(nEdit2->value());
    in.agente = double(nEdit5->value());
    auto& q = const_cast<platform::db::Query&>(Q_Permissao);
    in.visualizarRegioes = q.active() && !q.isEmpty() ? int(q.field(0).asInteger()) : 0;
    return in;
}

void TF_RExpedicao::pesquisa(LookupField field, forms::TNumEdit* edit, void (TF_RExpedicao::*leave)())
{
    const LookupStatement s = lookupStatement(field, lookupInput());
    const QVariant v = forms::F_PesquisaGlobal5->Open(s.sql.join(QLatin1Char('\n')), s.resultField, s.defaultField,
                                                      s.defaultOperator, forms::pgStyle::pgWordSearch);
    if (v.isNull())
        return;
    edit->setValue(v.toDouble());
    (this->*leave)();
}

void TF_RExpedicao::mostraNome(LookupField field, forms::TNumEdit* edit, QLabel* label)
{
    label->setText(nameDisplay(field, modo(), double(edit->value())));
}

void TF_RExpedicao::B_RegiaoClick()
{
    nEdit6->setFocus(Qt::OtherFocusReason);
    pesquisa(LookupField::Regiao, nEdit6, &TF_RExpedicao::nEdit6Exit);
}
void TF_RExpedicao::B_RomaneioClick() { pesquisa(LookupField::Romaneio, nEdit1, &TF_RExpedicao::nEdit1Exit); }
void TF_RExpedicao::B_PedidoClick() { pesquisa(LookupField::Pedido, nEdit2, &TF_RExpedicao::nEdit2Exit); }
void TF_RExpedicao::B_AgenteClick() { pesquisa(LookupField::Agente, nEdit5, &TF_RExpedicao::nEdit5Exit); }
void TF_RExpedicao::B_ClienteClick() { pesquisa(LookupField::Cliente, nEdit4, &TF_RExpedicao::nEdit4Exit); }
void TF_RExpedicao::B_ProdutoClick() { pesquisa(LookupField::Produto, nEdit3, &TF_RExpedicao::nEdit3Exit); }
void TF_RExpedicao::b_OpClick()
{
    nEdit7->setFocus(Qt::OtherFocusReason);
    pesquisa(LookupField::Op, nEdit7, &TF_RExpedicao::nEdit7Exit);
}

void TF_RExpedicao::nEdit6Exit() { mostraNome(LookupField::Regiao, nEdit6, Label10); }
void TF_RExpedicao::verificaNaSaida(double pedido, double romaneio)
{
    try {
        VerificaItensExpedidos(pedido, romaneio);
    } catch (const platform::ui::SilentAbort&) {
        marcaSaidaRecusada();
        throw;
    }
}

void TF_RExpedicao::marcaSaidaRecusada()
{
    // Qt cannot carry an abort out of the focus change; a print action that caused the
    // change (in the same dispatch) sees the mark, anything later finds it cleared.
    saidaAbortada_ = true;
    QTimer::singleShot(0, this, [this] { saidaAbortada_ = false; });
}

void TF_RExpedicao::nEdit1Exit()
{
    verificaNaSaida(0, double(nEdit1->value()));
    mostraNome(LookupField::Romaneio, nEdit1, Label1);
}
void TF_RExpedicao::nEdit2Exit()
{
    verificaNaSaida(double(nEdit2->value()), 0);
    mostraNome(LookupField::Pedido, nEdit2, Label2);
}
void TF_RExpedicao::nEdit5Exit() { mostraNome(LookupField::Agente, nEdit5, Label8); }
void TF_RExpedicao::nEdit4Exit() { mostraNome(LookupField::Cliente, nEdit4, Label6); }
void TF_RExpedicao::nEdit3Exit() { mostraNome(LookupField::Produto, nEdit3, Label3); }
void TF_RExpedicao::nEdit7Exit() { mostraNome(LookupField::Op, nEdit7, Label12); }

}  // namespace shipping
