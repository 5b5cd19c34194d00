/*
 * Shows the recorded posting inconsistencies in a grid with a row count below it, and prints the
 * same rows as a list. One query feeds both: the constructor builds the widgets, ties the query to
 * the report pipeline, lays out the report, and only then opens the query and fills the grid. Grid
 * columns come from a constant table that is matched to the query's fields by name. The company
 * and period texts are fetched once at creation, kept in members, and copied into the report
 * header when printing starts.
 */
#include "printing/processar_contabilizacao_inconsistencia.h"

#include "forms/dbgrid.h"
#include "forms/global_form5.h"
#include "platform/format/format.h"
#include "platform/ui/guard.h"
#include "session/server_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace printing {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

using platform::report::Band;
using platform::report::mm;

// One grid column. The field name is looked up in the open query without regard to case, so the
// order of the SELECT list does not matter to the grid.
struct Coluna {
    const char* objeto;
    const char16_t* titulo;
    const char* campo;
    int largura;  // 0: the rest
};

// The order here is the order on screen. Two positions carry meaning in atualizaGrade: the first
// entry's width sizes the footer label, and the last entry is the one that stretches. DESCRICAO is
// the alias made in inconsistenciaSql, not the full error text.
const Coluna kColunas[] = {
    {"cxGrid1DBTableView1CODIGO_EMPRESA", u"Empresa", "CODIGO_EMPRESA", 76},
    {"cxGrid1DBTableView1DATA", u"Data", "DATA", 74},
    {"cxGrid1DBTableView1CHAVE", u"Chave", "CHAVE", 69},
    {"cxGrid1DBTableView1ESPECIE", u"Espécie", "ESPECIE", 126},
    {"cxGrid1DBTableView1DOCUMENTO", u"Documento", "DOCUMENTO", 146},
    {"cxGrid1DBTableView1DESCRICAO", u"Descrição", "DESCRICAO", 0},
};

// Positions and sizes are given in millimetres and converted here, while the font size is in
// points.
platform::report::Label* label(Band& b, const QString& text, double left, double top, double width, double height,
                               double pt, bool bold = false, bool italic = false, const QString& name = {})
{
    auto* l = b.addLabel(text, mm(left), mm(top), mm(width), mm(height), name);
    l->setFont(pt, bold, italic);
    return l;
}

// Places a one-line field at the top of the band, 3.704 mm high like the detail band itself. Text
// that is too wide is cut at the field's edge instead of being shrunk, so rows keep one font size
// and neighbouring columns stay readable.
platform::report::DataField* field(Band& b, const QString& f, double left, double width,
                                   Qt::Alignment a = Qt::AlignLeft)
{
    auto* d = b.addField(f, mm(left), 0, mm(width), mm(3.704), QStringLiteral("ppDBText") + f);
    d->setFont(8);
    d->setAlignment(a);
    d->setShrinkToFit(false);
    d->setCutToFit(true);
    return d;
}

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setGeometry(66, 2, 8, 26);
    // The button starts at 74, where the divider ends (66 + 8).
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), 74);

    cxGrid1 = new forms::TDBGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* footer = new QWidget(clientArea());
    footer->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer_Panel"));
    footer->setAutoFillBackground(true);
    QPalette fp = footer->palette();
    fp.setColor(QPalette::Window, QColor(221, 236, 254));
    footer->setPalette(fp);
    footer->setFixedHeight(20);
    cxGrid1DBTableView1Footer = new QLabel(footer);
    cxGrid1DBTableView1Footer->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
    cxGrid1DBTableView1Footer->setFont(forms::moduleFont());
    QPalette lp = cxGrid1DBTableView1Footer->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    cxGrid1DBTableView1Footer->setPalette(lp);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(4, 0, 4, 0);
    footerLayout->addWidget(cxGrid1DBTableView1Footer);
    footerLayout->addStretch(1);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(footer);

    Q_Inconsistencia.setSql(inconsistenciaSql());
    Q_Relatorio.setQuery(&Q_Inconsistencia);
    // Must come before any printing: it creates the two header labels that RelatorioBeforePrint
    // writes to without a null check.
    montaRelatorio();

    platform::ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, [this](bool) { B_ImprimeClick(); });

    // Unguarded: a failure here reaches the error window, which still clears the rows.
    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The query is a member and dies right after this body, whereas the grid is a child widget
    // deleted later by the QWidget base destructor. Detaching it here keeps the grid from holding
    // a pointer to a destroyed query.
    cxGrid1->setQuery(nullptr);
    // The global is reset only if it points at this window, so destroying one instance does not
    // drop a reference to another.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

// I.* brings the full DESCRICAO_ERRO for the printed memo, and the alias gives the grid a version
// of at most 250 characters. Rows with equal DATA and ESPECIE come in no guaranteed order.
QStringList TF_ProcessarContabilizacaoInconsistencia::inconsistenciaSql()
{
    return {QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO"),
            QStringLiteral("  FROM KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO I"),
            QStringLiteral(" ORDER BY I.DATA, I.ESPECIE")};
}

// Runs from the constructor, so the virtual call reaches this version even if a class derived from
// this one overrides it.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeDaEmpresa(EmpresaAtual().toDouble());
    // The period is the server's current date at both ends, joined by " a "; it is not derived
    // from the dates in the rows.
    sPeriodoContabil = platform::format::dateToStr(DataHoraServidor()) + QStringLiteral(" a ")
                       + platform::format::dateToStr(DataHoraServidor());
    // The grid receives the query only after this succeeds. If opening throws out of the
    // constructor, the destructor body never runs to detach the grid, so it must not be bound
    // earlier.
    Q_Inconsistencia.open();
    atualizaGrade();
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() { TF_Single_Form5::FormShow(); }

// Can be called again after each reopening, since it rebinds and reloads the grid and then
// rebuilds columns, titles, widths and footer from scratch.
void TF_ProcessarContabilizacaoInconsistencia::atualizaGrade()
{
    cxGrid1->setQuery(&Q_Inconsistencia);
    cxGrid1->reload();
    // Without an open result set there are no fields to match, so the columns are left alone and
    // only the count is removed.
    if (!Q_Inconsistencia.active()) {
        cxGrid1DBTableView1Footer->clear();
        return;
    }
    std::vector<int> fields;
    for (const Coluna& c : kColunas) {
        // A field that is not found stays -1 but is still pushed, which keeps every later entry at
        // the same position as in kColunas.
        int index = -1;
        for (int i = 0; i < Q_Inconsistencia.fieldCount(); ++i) {
            if (Q_Inconsistencia.field(i).name().compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        fields.push_back(index);
    }
    forms::QueryModel* model = cxGrid1->queryModel();
    // From here on grid column i is kColunas[i]; the titles and widths below rely on that.
    model->setColumnFields(fields);
    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        model->setColumnTitle(i, QString::fromUtf16(kColunas[i].titulo));
        if (kColunas[i].largura > 0)
            cxGrid1->setColumnWidth(i, kColunas[i].largura);
    }
    // The description takes the rest of the width; its text is cut, never scrolled to. The grid
    // has just fitted it to its longest text, and a stretched section never shrinks below the
    // width it already has, so it starts from the smallest width.
    const int descricao = int(std::size(kColunas)) - 1;
    cxGrid1->setColumnWidth(descricao, cxGrid1->horizontalHeader()->minimumSectionSize());
    // Set after the width above, because a header section in Stretch mode no longer accepts a size
    // from code.
    cxGrid1->horizontalHeader()->setSectionResizeMode(descricao, QHeaderView::Stretch);
    // 76 + 60 gives 136 pixels, a fixed width that does not move with the number of digits.
    cxGrid1DBTableView1Footer->setFixedWidth(kColunas[0].largura + 60);
    cxGrid1DBTableView1Footer->setText(textoRodape());
}

// Gives an empty string while the query is closed, so a closed query does not read as a count of
// zero.
QString TF_ProcessarContabilizacaoInconsistencia::textoRodape() const
{
    auto& q = const_cast<platform::db::Query&>(Q_Inconsistencia);
    if (!q.active())
        return {};
    return platform::format::formatFloat(QStringLiteral("Total:,0"), double(q.recordCount()));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    Relatorio.setDeviceType(platform::report::DeviceType::Printer);
    Relatorio.setShowPrintDialog(true);
    Relatorio.print();
}

// The labels are laid out empty because montaRelatorio runs before FormCreate has obtained these
// texts.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->setText(sEmpresaContabil);
    pplbPeriodo->setText(sPeriodoContabil);
}

// Only adds elements and clears none, so it is meant to run once per window; a second call would
// put duplicates on the page.
void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio()
{
    platform::report::Report& r = Relatorio;
    r.setDocumentName(QStringLiteral("Relação Inconsistências Contabilização"));
    r.page().paperWidth = mm(210.079);
    r.page().paperHeight = mm(296.863);
    r.page().setMargins(mm(6.35), mm(6.35), mm(6.35), mm(19.05));
    r.setPipeline(&Q_Relatorio);
    // Capturing this is sound because the report is a member and cannot outlive the window.
    r.beforePrint = [this](platform::report::Report&) { RelatorioBeforePrint(); };
    const double largura = 202.142;

    Band& h = r.pageHeader();
    h.setHeight(mm(38.1));
    label(h, QStringLiteral("Relação Inconsistências Contabilização"), 99.748, 11.377, 97.102, 6.0, 14, true, false,
          QStringLiteral("ppLabelTitulo"))
        ->setAlignment(Qt::AlignRight);
    h.addLine(0, mm(18.256), mm(largura))->setPenWidth(0.75);
    label(h, QStringLiteral("Empresa:"), 0.794, 20.638, 14.5, 3.969, 9, false, true);
    pplbEmpresa = label(h, QString(), 15.61, 20.638, 113.242, 3.969, 9, false, true, QStringLiteral("pplbEmpresa"));
    label(h, QStringLiteral("Período:"), 2.117, 25.4, 13.2, 3.969, 9, false, true);
    pplbPeriodo = label(h, QString(), 15.61, 25.4, 67.733, 3.969, 9, false, true, QStringLiteral("pplbPeriodo"));
    h.addLine(0, mm(32.808), mm(largura))->setPenWidth(0.75);
    h.addLine(0, mm(37.306), mm(largura))->setPenWidth(0.75);
    // Left edges follow the detail columns below. Chave is the exception: its values are
    // right-aligned between 30.956 and 48.419, so its title starts at 40.217, nearer to where the
    // digits end.
    const struct {
        double left;
        const char16_t* text;
    } titulos[] = {{0.794, u"Empresa"},  {13.229, u"Data"},      {40.217, u"Chave"},
                   {49.477, u"Espécie"}, {86.519, u"Documento"}, {107.95, u"Descrição"}};
    for (const auto& t : titulos)
        label(h, QString::fromUtf16(t.text), t.left, 33.338, 20, 3.5, 8);

    Band& d = r.detail();
    d.setHeight(mm(3.704));
    // The height set above is for one line; the band has to be dynamic to grow with the stretching
    // memo.
    d.setDynamic(true);
    field(d, QStringLiteral("CODIGO_EMPRESA"), 0.529, 11.113, Qt::AlignRight);
    field(d, QStringLiteral("DATA"), 13.229, 16.933)->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    field(d, QStringLiteral("CHAVE"), 30.956, 17.463, Qt::AlignRight);
    field(d, QStringLiteral("ESPECIE"), 49.213, 35.983);
    field(d, QStringLiteral("DOCUMENTO"), 86.519, 20.638);
    // Prints the whole error text, unlike the grid. It wraps between words and stretches
    // downwards, so a long description makes its row taller instead of being cut.
    auto* erro = d.add<platform::report::Memo>(QStringLiteral("ppDBMemoDESCRICAO_ERRO"));
    erro->setField(QStringLiteral("DESCRICAO_ERRO"));
    erro->setGeometry(mm(107.95), 0, mm(85.461), mm(3.704));
    erro->setFont(8);
    erro->setStretch(true);
    erro->setWordWrap(true);
    erro->setCharWrap(false);

    Band& f = r.pageFooter();
    f.setHeight(mm(5.027));
    f.addLine(0, 0, mm(largura))->setPenWidth(0.75);
    label(f, QStringLiteral("Korvo - Sistemas Corporativos - RB"), 0, 0.529, 80, 3.969, 9);
    label(f, QStringLiteral("Emissão:"), 138.377, 0.529, 15, 3.969, 9);
    auto* data = f.add<platform::report::SystemVariable>(QStringLiteral("ppSystemVariableEmissao"));
    data->setVariable(platform::report::SystemVariable::Variable::PrintDate);
    data->setGeometry(mm(153.723), mm(0.529), mm(24), mm(3.969));
    data->setFont(9);
    label(f, QStringLiteral("Pag.:"), 178.859, 0.529, 10, 3.969, 9);
    auto* pagina = f.add<platform::report::SystemVariable>(QStringLiteral("ppSystemVariablePagina"));
    pagina->setVariable(platform::report::SystemVariable::Variable::PageNumber);
    // The width is what remains up to the end of the rule: 202.142 - 194.998 = 7.144 mm, so the
    // right-aligned number ends flush with the line.
    pagina->setGeometry(mm(194.998), mm(0.529), mm(largura - 194.998), mm(3.969));
    pagina->setAlignment(Qt::AlignRight);
    pagina->setFont(9);
}

}  // namespace printing
