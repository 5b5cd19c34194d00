/*
 * Builds the two printed layouts of the shipping check, analytic and synthetic, and adapts them to
 * each print. The constructor places the bands, groups and items once; later calls only change
 * texts, bindings, positions and visibility of those standing items, which they find by name, so
 * the item names tie the builders to the setters. The pipelines feed both layouts and their
 * slaughter-lot sub-reports. The before-print handlers read settings_ when they run, so
 * setSettings has to come before printing. Positions are in millimetres except around the
 * synthetic order region, which is placed in inches.
 */
#include "shipping/report/shipping_layouts.h"

#include "platform/format/format.h"

#include <algorithm>

namespace shipping {

namespace {

using namespace platform::report;

constexpr double kPageWidth = 197.3;  // A4 less two margins of 6.35 mm
// Kept as a raw literal because the Column tables hold char16_t pointers; kWeightFormat is the
// same text as a QString for the sums.
constexpr const char16_t* kWeight = u"#,0.000;-#,0.000";
const QString kWeightFormat = QString::fromUtf16(kWeight);
const QString kDateFormat = QStringLiteral("dd/mm/yyyy");
// Shown in the page header for a code or text filter that restricts nothing.
const QString kTodas = QStringLiteral("<Todas>");

// Items placed in millimetres from the band's (or region's) top left.
Label* label(ItemContainer& c, const QString& text, double x, double y, double w, double h, double pt,
             bool bold = false, bool italic = false, Qt::Alignment align = Qt::AlignLeft, const QString& name = {})
{
    Label* l = c.addLabel(text, mm(x), mm(y), mm(w), mm(h), name);
    l->setFont(pt, bold, italic);
    l->setAlignment(align);
    return l;
}

DataField* field(ItemContainer& c, const QString& f, double x, double y, double w, double h, double pt,
                 bool bold = false, Qt::Alignment align = Qt::AlignLeft, const QString& format = {},
                 const QString& name = {})
{
    DataField* d = c.addField(f, mm(x), mm(y), mm(w), mm(h), name);
    d->setFont(pt, bold);
    d->setAlignment(align);
    d->setDisplayFormat(format);
    return d;
}

// Names and descriptions are cut at their box; numbers, codes and dates shrink instead,
// since a cut figure would be a wrong one.
template <typename T>
T* cut(T* item)
{
    item->setShrinkToFit(false);
    item->setCutToFit(true);
    return item;
}

// A line of height 0 is horizontal; x, y and w are millimetres like everywhere in these helpers.
Line* rule(ItemContainer& c, double x, double y, double w, const QString& name = {})
{
    return c.addLine(mm(x), mm(y), mm(w), 0, name);
}

// reset is the group the total belongs to: group footers pass their own group, and the summary
// bands pass null for the grand total.
Calc* sum(ItemContainer& c, const QString& f, Group* reset, double x, double y, double w, double h, double pt,
          bool bold, const QString& format = {})
{
    Calc* s = c.addSum(f, reset, mm(x), mm(y), mm(w), mm(h));
    s->setFont(pt, bold);
    s->setDisplayFormat(format);
    return s;
}

// Unlike label and field this one takes no alignment, and its name is required because the
// callers' handlers and setters look the memo up by it.
Memo* memo(ItemContainer& c, const QString& f, double x, double y, double w, double h, double pt, bool bold,
           const QString& name)
{
    auto* m = c.add<Memo>(name);
    m->setField(f);
    m->setGeometry(mm(x), mm(y), mm(w), mm(h));
    m->setFont(pt, bold);
    m->setCharWrap(true);
    return m;
}

// The four summed columns of a layout: left edge and width of weight, gross weight,
// quantity and pieces.
struct SumColumns {
    // Each pair is {left, width} in millimetres. In kAnaliticoSums the weight total starts at 35.0
    // and is 37.0 wide, so it ends at 72.0, exactly where the weight column ends (60.9 + 11.1).
    double peso[2], bruto[2], qtde[2], pecas[2];
};

// The analytic weight column is narrow, but nothing prints to its left in the footers:
// its sums take that room, still ending under the column.
constexpr SumColumns kAnaliticoSums{{35.0, 37.0}, {72.8, 14.0}, {87.6, 7.1}, {96.3, 8.7}};
// These repeat x and w of the PESO, PESO_BRUTO, QTDE_LOTE and QUANTIDADE columns in
// buildSintetico. A column moved there has to be moved here too, or its totals no longer stand
// under it.
constexpr SumColumns kSinteticoSums{{106.6, 19.6}, {127.0, 19.6}, {147.6, 9.0}, {157.7, 11.6}};

// Places one row of the four totals in a footer or summary band. All four share y, height, font
// and reset group, so a band needs a single call.
void sums(ItemContainer& c, const SumColumns& cols, Group* reset, double y, double h, double pt, bool bold,
          bool underRule = false)
{
    const std::pair<QString, const double*> fields[] = {{QStringLiteral("PESO"), cols.peso},
                                                        {QStringLiteral("PESO_BRUTO"), cols.bruto},
                                                        {QStringLiteral("QTDE_LOTE"), cols.qtde},
                                                        {QStringLiteral("QUANTIDADE"), cols.pecas}};
    for (const auto& [f, col] : fields) {
        // The prefix matches both PESO and PESO_BRUTO, which get the three-decimal format; the two
        // counts print with an empty format.
        const bool weight = f.startsWith(QLatin1String("PESO"));
        sum(c, f, reset, col[0], y, col[1], h, pt, bold, weight ? kWeightFormat : QString());
        // The line lies 0.3 mm above the figures and is as wide as each sum. For the product
        // footer, with y at 0.6, that puts it at 0.3, just inside the band.
        if (underRule)
            rule(c, col[0], y - 0.3, col[1]);
    }
}

// A ticked filter whose code is still 0 reads the same as an unticked one, since both reach this
// as a code that is not positive.
QString codeOr(double code, const QString& text) { return code <= 0 ? kTodas : text; }
QString textOr(const QString& text) { return text.isEmpty() ? kTodas : text; }

QString dateText(double days) { return platform::format::formatDateTime(QStringLiteral("dd/mm/yyyy"), days); }
// In these patterns mm is the month, so the minutes are written nn.
QString dateTimeText(double days)
{
    return platform::format::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), days);
}

// An unticked range gives an empty text, not <Todas> as the code and text filters do. Two whole
// days print as "01/03/2024 a 05/03/2024"; withTime adds the time to both ends.
QString rangeText(const DateRange& r, bool withTime)
{
    if (!r.checked)
        return {};
    return withTime ? dateTimeText(r.start) + QStringLiteral(" a ") + dateTimeText(r.end)
                    : dateText(r.start) + QStringLiteral(" a ") + dateText(r.end);
}

// The filter summary of a page header. Left: company, region/team, load list, order,
// agent, customer, product, production order (analytic only), lines; right: the
// permission note, box, production, packaging, movement, invoicing, plant unit.
void buildFilterSummary(Band& band, bool analytic)
{
    // The rows begin 1 mm under the rule that buildHeaderTop draws at 14.2. Nine analytic rows end
    // at 15.2 + 9 * 3.4 = 45.8, inside the 46.6 mm header; the eight synthetic rows end at 42.4.
    // Another row needs a taller header.
    const double top = 15.2, step = 3.4;
    struct Row {
        const char16_t* caption;
        const char16_t* name;
    };
    std::vector<Row> left{{u"Empresa:", u"Empresa"}, {u"Região:", u"Regiao"}, {u"Romaneio:", u"Romaneio"},
                          {u"Pedido:", u"Pedido"},   {u"Agente:", u"Agente"}, {u"Cliente:", u"Cliente"},
                          {u"Produto:", u"Produto"}};
    // Inserted before "Linha:", which therefore stands in the ninth row of the analytic header and
    // in the eighth of the synthetic one. fillHeader takes the same flag, so both calls must agree
    // on it.
    if (analytic)
        left.push_back({u"O.P.:", u"Op"});
    left.push_back({u"Linha:", u"Linha"});
    const Row right[] = {{u"Nº Caixa:", u"Caixa"},          {u"Produção:", u"Producao"},
                         {u"Data Etiqueta:", u"Etiqueta"},  {u"Movimento:", u"Movimento"},
                         {u"Faturamento:", u"Faturamento"}, {u"Unid. Fabril:", u"UnidadeFabril"}};
    // Each row is a caption named ppLabelFiltro plus the row's name and an empty value label named
    // ppFiltro plus the same name. fillHeader finds the values by that name, and the before-print
    // handlers find the region caption as ppLabelFiltroRegiao.
    auto row = [&](const Row& r, double captionX, double valueX, double valueW, double y) {
        const QString name = QString::fromUtf16(r.name);
        label(band, QString::fromUtf16(r.caption), captionX, y, 21, step, 7, false, true, Qt::AlignRight,
              QStringLiteral("ppLabelFiltro") + name);
        cut(label(band, {}, valueX, y, valueW, step, 7, false, true, Qt::AlignLeft, QStringLiteral("ppFiltro") + name));
    };
    for (std::size_t i = 0; i < left.size(); ++i)
        row(left[i], 0, 22, 76, top + step * double(i));
    label(band, QStringLiteral("*Filtrando permissão do usuário por Região de Venda"), 101, top, 96.3, step + 0.4, 8,
          false, true, Qt::AlignLeft, QStringLiteral("ppLabelPermissao"));
    // i + 1 leaves the first row to the permission note. The note is 0.4 mm taller than a row, and
    // the same 0.4 is added here: the note ends at 15.2 + 3.8 = 19.0, where the box row starts.
    for (std::size_t i = 0; i < std::size(right); ++i)
        row(right[i], 100, 122, 75.3, top + step * double(i + 1) + 0.4);
}

// Logo, title and the rule under them.
void buildHeaderTop(Band& band, const QString& suffix, const QString& title)
{
    // Only the frame is placed here; the picture arrives through loadLogo when the layout prints.
    // The suffix, A or S, is part of the name by which the handlers look the logo and the title
    // up.
    auto* logo = band.add<Image>(QStringLiteral("ppImageLogo") + suffix);
    logo->setGeometry(0, 0, mm(36.5), mm(13.2));
    label(band, title, 60, 1, kPageWidth - 60, 7, 14, true, false, Qt::AlignRight,
          QStringLiteral("ppLabelTitulo") + suffix);
    rule(band, 0, 14.2, kPageWidth);
}

// The order's people and vehicle, two rows in 9 pt bold, then "Observação:" and its memo,
// both collapsing when hidden. The analytic order header binds the fields at once; the
// summary's order region binds them per print (`bound` false: the fields start unbound
// and are found by their names). `sfx` tells the layouts' observation items apart.
void orderDetails(ItemContainer& c, double top, bool bound, const QString& sfx)
{
    // Three rows of 4.2 mm without gaps, so the block takes 12.6 mm from top. In the analytic
    // header it starts at 5.4 and ends at 18.0, inside the band's 18.6 mm.
    const double r1 = top, r2 = top + 4.2, r3 = top + 8.4, lh = 4.2;
    struct Slot {
        const char16_t* caption;
        double captionX, captionW;
        const char16_t* code;  // the code column, and its item name
        const char16_t* codeName;
        double codeX, codeW;
        const char16_t* name;  // the name column (cut at its box), and its item name
        const char16_t* nameName;
        double nameX, nameW;
        double row;
    };
    const Slot people[] = {
        {u"Cliente:", 0, 15, u"CODIGO_CLIENTE", u"ppDBTextCodigoCliente", 15, 14, u"RAZAO_CLIENTE",
         u"ppDBTextRazaoCliente", 32.5, 76, r1},
        {u"Agente:", 110, 14, u"CODIGO_AGENTE", u"ppDBTextCodigoAgente", 124, 12,
         bound ? u"Descrição_Agente" : u"DESCRIÇÃO_AGENTE", u"ppDBTextAgente", 139.5, kPageWidth - 139.5, r1},
        {u"Motorista:", 0, 18, u"CODIGO_MOTORISTA", u"ppDBTextCodigoMotorista", 18, 11, u"MOTORISTA",
         u"ppDBTextMotorista", 32.5, 76, r2},
    };
    // With bound false each field gets an empty column name, and setOrderRegion later sets the
    // real one through the item names given here. An item renamed here must be renamed there as
    // well.
    auto column = [&](const char16_t* f) { return bound ? QString::fromUtf16(f) : QString(); };
    for (const Slot& sl : people) {
        label(c, QString::fromUtf16(sl.caption), sl.captionX, sl.row, sl.captionW, lh, 9, true);
        field(c, column(sl.code), sl.codeX, sl.row, sl.codeW, lh, 9, true, Qt::AlignRight, {},
              QString::fromUtf16(sl.codeName));
        label(c, QStringLiteral("-"), sl.codeX + sl.codeW + 0.5, sl.row, 3, lh, 9, true);
        cut(field(c, column(sl.name), sl.nameX, sl.row, sl.nameW, lh, 9, true, Qt::AlignLeft, {},
                  QString::fromUtf16(sl.nameName)));
    }
    label(c, QStringLiteral("Placa:"), 110, r2, 12, lh, 9, true);
    field(c, column(u"PLACA"), 122, r2, 24, lh, 9, true, Qt::AlignLeft, {}, QStringLiteral("ppDBTextPlaca"));
    label(c, QStringLiteral("Container:"), 148, r2, 19, lh, 9, true);
    field(c, column(u"NUMERO_CONTAINER"), 167, r2, kPageWidth - 167, lh, 9, true, Qt::AlignLeft, {},
          QStringLiteral("ppDBTextContainer"));
    label(c, QStringLiteral("Observação:"), 0, r3, 21, lh, 9, true, false, Qt::AlignLeft,
          QStringLiteral("ppLabelObservacao") + sfx)
        ->setCollapseWhenHidden(true);
    // This memo is tied to OBSERVACAO whatever `bound` says, so setOrderRegion only switches its
    // visibility and leaves its column alone.
    memo(c, QStringLiteral("OBSERVACAO"), 21, r3, kPageWidth - 21, lh, 9, true,
         QStringLiteral("ppDBMemoObservacao") + sfx)
        ->setCollapseWhenHidden(true);
}

// A detail column and its heading: one table per layout places both, so they cannot drift
// apart. Numbers are right-aligned under right-aligned headings; names are cut at their box.
struct Column {
    // Texts a column does not need are given as u"", not as null: columns() reads the first
    // character of heading to see whether there is one.
    const char16_t* field;
    const char16_t* heading;  // empty: the column prints under the heading before it
    double x, w;
    double headingW;  // 0: as wide as the column
    bool right;
    const char16_t* format;
    bool cut;
    const char16_t* fieldName;
    const char16_t* headingName;
};

// Vertical place, height and font size shared by a whole row; the horizontal places come from the
// Column table.
struct RowGeometry {
    double y, h, pt;
};

// The table is taken by reference to an array, so its length N is deduced and adding a line to the
// table is enough to add a column to both bands.
template <std::size_t N>
void columns(const Column (&cols)[N], Band& headings, RowGeometry hg, Band& detail, RowGeometry dg)
{
    for (const Column& c : cols) {
        const Qt::Alignment align = c.right ? Qt::AlignRight : Qt::AlignLeft;
        // HORA_PRODUCAO has no heading of its own: the one before it is 24.4 mm wide from 148.4,
        // so it reaches 172.8, the right edge of the time column (162.5 + 10.3).
        if (*c.heading)
            label(headings, QString::fromUtf16(c.heading), c.x, hg.y, c.headingW > 0 ? c.headingW : c.w, hg.h, hg.pt,
                  false, false, align, QString::fromUtf16(c.headingName));
        DataField* f = field(detail, QString::fromUtf16(c.field), c.x, dg.y, c.w, dg.h, dg.pt, false, align,
                             QString::fromUtf16(c.format), QString::fromUtf16(c.fieldName));
        if (c.cut)
            cut(f);
    }
}

}  // namespace

// Turns the request into the texts of the header rows. It touches no layout; the result travels in
// the settings and fillHeader writes it into the bands.
HeaderTexts headerTexts(const PrintRequest& req)
{
    const ShippingFilter& f = req.filter;
    const NameDisplays& n = req.names;
    // The code of an unticked filter is ignored even when one is present, and codeOr then prints
    // <Todas>.
    auto code = [](const CodeFilter& c) { return c.checked ? c.code : 0.0; };
    HeaderTexts h;
    h.empresa = req.empresaRazaoSocial;
    // The same filter holds a sales region or a team depending on the mode, so the caption has to
    // change with it. The before-print handlers put it into the layout.
    h.regiaoCaption = f.mode == FilterMode::Team ? QStringLiteral("Equipe:") : QStringLiteral("Região:");
    h.regiao = codeOr(code(f.regiao), n.regiao);
    // The load list is the one row composed here as number and name: code 120 prints as "120 - "
    // followed by the name. The other code rows print the looked-up name text as it comes.
    h.romaneio = codeOr(code(f.romaneio), plainNumber(f.romaneio.code) + QStringLiteral(" - ") + n.romaneio);
    h.pedido = codeOr(code(f.pedido), n.pedido);
    h.agente = codeOr(code(f.agente), n.agente);
    h.cliente = codeOr(code(f.cliente), n.cliente);
    h.produto = codeOr(code(f.produto), n.produto);
    h.op = codeOr(code(f.op), n.op);
    h.linha = textOr(f.linhas.checked ? f.linhas.text : QString());
    h.caixa = textOr(f.caixa.checked ? f.caixa.text : QString());
    h.producao = rangeText(f.producao, false);
    h.etiqueta = rangeText(f.embalagem, false);
    // Movement is the one range that carries times of day, so it alone is printed with them.
    h.movimento = rangeText(f.movimento, true);
    h.faturamento = rangeText(f.faturamento, false);
    h.unidadeFabril = textOr(f.unidadeFabril.checked ? f.unidadeFabril.text : QString());
    return h;
}

// Both layouts are built whatever will be printed, so the setters may address items of either one.
// The builders also set the sub-report pointers that setPipelines uses.
ShippingLayouts::ShippingLayouts()
{
    buildAnalitico();
    buildSintetico();
}

// Both layouts read the same two sources: the shipping rows for the report itself and the
// slaughter lots for the sub-report in its summary band.
void ShippingLayouts::setPipelines(DataPipeline* expedicao, DataPipeline* resumoAbate)
{
    ppAnalitico.setPipeline(expedicao);
    ppSintetico.setPipeline(expedicao);
    subAnalitico_->report().setPipeline(resumoAbate);
    subSintetico_->report().setPipeline(resumoAbate);
}

// Stores what the before-print handlers will read and names the document after the print. It
// changes no label itself; title, user and header rows are written when the layout prints.
void ShippingLayouts::setSettings(PrintSettings s)
{
    settings_ = std::move(s);
    // Only the layout that matches the print type gets the document properties; the other keeps
    // what it had.
    Report& printed = settings_.printType == PrintType::Analitico ? ppAnalitico : ppSintetico;
    // A title of nothing but blanks counts as none here, so the document never goes out under an
    // empty name.
    printed.setDocumentName(settings_.titulo.trimmed().isEmpty() ? defaultTitle(settings_.printType)
                                                                 : settings_.titulo);
    printed.setAuthor(settings_.usuario);
    printed.setSubject(QStringLiteral("Conferência de Expedição"));
    printed.setLanguage(QStringLiteral("pt-BR"));
}

// A hidden logo is passed over without being marked, so it can still be read at a later print that
// shows it.
void ShippingLayouts::loadLogo(Image* image)
{
    // Read at most once per window: the mark stays on the image even when reading failed.
    if (!image || !image->isVisible()
        || std::find(logosLoaded_.begin(), logosLoaded_.end(), image) != logosLoaded_.end())
        return;
    // Marked before the source is asked, so neither an exception nor an empty result leads to a
    // second attempt. This also holds when no source is set: one supplied after the first print is
    // no longer asked for this image.
    logosLoaded_.push_back(image);
    if (!logoSource_)
        return;
    try {
        if (std::optional<QImage> logo = logoSource_())
            image->setImage(*logo);
    } catch (...) {
        // A missing or unreadable logo leaves the header without it.
    }
}

// Runs from the page header's before-print handler of both layouts and writes the texts of
// headerTexts into the value labels. A name that finds no label is skipped silently, so a mismatch
// with buildFilterSummary shows only as a blank value on paper.
void ShippingLayouts::fillHeader(Band& band, bool analytic)
{
    const HeaderTexts& h = settings_.header;
    auto set = [&](const QString& name, const QString& text) {
        if (auto* l = dynamic_cast<Label*>(band.findItem(QStringLiteral("ppFiltro") + name)))
            l->setText(text);
    };
    set(QStringLiteral("Empresa"), h.empresa);
    set(QStringLiteral("Regiao"), h.regiao);
    set(QStringLiteral("Romaneio"), h.romaneio);
    set(QStringLiteral("Pedido"), h.pedido);
    set(QStringLiteral("Agente"), h.agente);
    set(QStringLiteral("Cliente"), h.cliente);
    set(QStringLiteral("Produto"), h.produto);
    // The production order row exists only in the analytic header.
    if (analytic)
        set(QStringLiteral("Op"), h.op);
    set(QStringLiteral("Linha"), h.linha);
    set(QStringLiteral("Caixa"), h.caixa);
    set(QStringLiteral("Producao"), h.producao);
    set(QStringLiteral("Etiqueta"), h.etiqueta);
    set(QStringLiteral("Movimento"), h.movimento);
    set(QStringLiteral("Faturamento"), h.faturamento);
    set(QStringLiteral("UnidadeFabril"), h.unidadeFabril);
}

// Shared by both layouts; the suffix keeps the item names apart. The user label holds only its
// caption until the layout's before-print handler adds the user's name.
void ShippingLayouts::buildPageFooter(Report& r, const QString& suffix)
{
    Band& f = r.pageFooter();
    f.setHeight(mm(5.5));
    rule(f, 0, 0.5, kPageWidth);
    label(f, QStringLiteral("DORVELAN - Software"), 0, 1.2, 40, 4, 8);
    label(f, QStringLiteral("Usuário: "), 45, 1.2, 60, 4, 8, false, false, Qt::AlignLeft,
          QStringLiteral("ppLabelUsuario") + suffix);
    auto* when = f.add<SystemVariable>(QStringLiteral("ppSystemVariableData") + suffix);
    when->setVariable(SystemVariable::Variable::PrintDateTime);
    when->setGeometry(mm(108), mm(1.2), mm(40), mm(4));
    when->setFont(8);
    auto* page = f.add<SystemVariable>(QStringLiteral("ppSystemVariablePagina") + suffix);
    page->setVariable(SystemVariable::Variable::PageNofM);
    // %1 takes the page number and %2 the page count.
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(150), mm(1.2), mm(kPageWidth - 150), mm(4));
    page->setFont(8);
    page->setAlignment(Qt::AlignRight);
}

// Called once per layout, each time with that layout's own sub-report, so both print the lots
// alike. Headings and fields are placed separately here, not through a Column table: moving a
// column means changing its x in the title and in the detail band.
void ShippingLayouts::buildSlaughterLots(Report& sub)
{
    Band& title = sub.title();
    title.setHeight(mm(5.2));
    label(title, QStringLiteral("Fecha Prod."), 0, 0.5, 20, 4, 8);
    label(title, QStringLiteral("Lote"), 22, 0.5, 18, 4, 8, false, false, Qt::AlignRight);
    label(title, QStringLiteral("Fecha Faena"), 44, 0.5, 20, 4, 8);
    label(title, QStringLiteral("Origem"), 68, 0.5, 60, 4, 8);
    rule(title, 0, 4.8, 128);

    Band& detail = sub.detail();
    detail.setHeight(mm(3.4));
    field(detail, QStringLiteral("DATA_PRODUCAO"), 0, 0, 20, 3.4, 7, false, Qt::AlignLeft, kDateFormat);
    field(detail, QStringLiteral("NUMERO_LOTE"), 22, 0, 18, 3.4, 7, false, Qt::AlignRight);
    field(detail, QStringLiteral("DATA_ABATE"), 44, 0, 20, 3.4, 7, false, Qt::AlignLeft, kDateFormat);
    cut(field(detail, QStringLiteral("ORIGEM"), 68, 0, 60, 3.4, 7));

    // Closes the list with the earliest and latest expiry dates, both read from fields of the
    // sub-report's own data, not computed here.
    Band& summary = sub.summary();
    summary.setHeight(mm(4.2));
    label(summary, QStringLiteral("Fecha vencimiento desde:."), 0, 0.6, 32, 3.4, 7);
    field(summary, QStringLiteral("menor_data_validade"), 32, 0.6, 17, 3.4, 7, false, Qt::AlignLeft, kDateFormat,
          QStringLiteral("ppDBTextMenorValidade"));
    label(summary, QStringLiteral("hasta:"), 50, 0.6, 9, 3.4, 7);
    field(summary, QStringLiteral("maior_data_validade"), 59, 0.6, 17, 3.4, 7, false, Qt::AlignLeft, kDateFormat,
          QStringLiteral("ppDBTextMaiorValidade"));
}

// Groups are added from the outside in: order, product line, product, production date. Headings,
// details and totals are laid out against that order, so a new group has to be added at its proper
// depth.
void ShippingLayouts::buildAnalitico()
{
    Report& r = ppAnalitico;
    r.setUnits(Units::Inches);
    r.setDocumentName(QStringLiteral("Report"));
    const QString sfx = QStringLiteral("A");

    Band& header = r.pageHeader();
    header.setHeight(mm(46.6));
    buildHeaderTop(header, sfx, defaultTitle(PrintType::Analitico));
    buildFilterSummary(header, true);
    // The handlers set in the builders keep `this` and references to the reports. The object must
    // therefore stay where it was built, and outlive every print that uses its layouts.
    header.beforePrint = [this](Band& b) { fillHeader(b, true); };  // ppHeaderBand1BeforePrint

    // Group 1: the order.
    Group& g1 = r.addGroup(QStringLiteral("NUMERO_PEDIDO"));
    Band& h1 = g1.header();
    // The header is dynamic because the observation's caption and memo collapse when hidden and
    // the memo's text varies in length.
    h1.setDynamic(true);
    h1.setHeight(mm(18.6));
    rule(h1, 0, 0.5, kPageWidth);
    const double r1 = 1.2, r2 = 5.4, lh = 4.2;
    label(h1, QStringLiteral("Romaneio:"), 0, r1, 17, lh, 9, true);
    field(h1, QStringLiteral("NUMERO_ROMANEIO"), 17, r1, 18, lh, 9, true);
    label(h1, QStringLiteral("Pedido:"), 37, r1, 13, lh, 9, true);
    field(h1, QStringLiteral("NUMERO_PEDIDO"), 50, r1, 18, lh, 9, true);
    label(h1, QStringLiteral("Data do Pedido:"), 70, r1, 27, lh, 9, true);
    field(h1, QStringLiteral("DATA_PEDIDO"), 97, r1, 21, lh, 9, true, Qt::AlignLeft, kDateFormat);
    label(h1, QStringLiteral("Data Faturamento:"), 120, r1, 31, lh, 9, true);
    field(h1, QStringLiteral("DATA_FATURAMENTO"), 151, r1, 22, lh, 9, true, Qt::AlignLeft, kDateFormat);
    orderDetails(h1, r2, true, QStringLiteral("A"));
    // Looked up once while building, then kept by the handler below, which runs for each order
    // header.
    auto* obsCaption = r.item<Label>(QStringLiteral("ppLabelObservacaoA"));
    auto* obs = r.item<Memo>(QStringLiteral("ppDBMemoObservacaoA"));
    // ppGroupHeaderBand1BeforePrint: the observation only when asked for and present.
    h1.beforePrint = [this, obsCaption, obs, &r](Band&) {
        // Decided anew for each order, since one order may have an observation and the next none.
        // Caption and memo switch together, so no caption stands without its text.
        const bool show = settings_.imprimirObservacao && !r.isFieldNull(QStringLiteral("OBSERVACAO"));
        obsCaption->setVisible(show);
        obs->setVisible(show);
    };

    // Group 2: the product line, with the column headings.
    Group& g2 = r.addGroup(QStringLiteral("DESCRICAO_LINHA"));
    g2.setReprintHeader(true);  // a line continued on the next page keeps its headings
    Band& h2 = g2.header();
    h2.setHeight(mm(9.4));
    label(h2, QStringLiteral("Linha:"), 0, 0.5, 11, lh, 9, true, true);
    // field() has no italic argument, so the font is set again afterwards with bold and italic.
    field(h2, QStringLiteral("CODIGO_LINHA"), 11, 0.5, 12, lh, 9, true, Qt::AlignRight)->setFont(9, true, true);
    label(h2, QStringLiteral("-"), 23.5, 0.5, 3, lh, 9, true, true);
    cut(field(h2, QStringLiteral("DESCRICAO_LINHA"), 26.5, 0.5, 120, lh, 9, true))->setFont(9, true, true);
    // The two rules frame the column headings, which stand at 5.4 and end at 8.8, between the
    // lines at 5.0 and 9.0.
    rule(h2, 0, 5.0, kPageWidth);
    rule(h2, 0, 9.0, kPageWidth);

    // Groups 7 (product) and 5 (production date): headers print nothing.
    Group& g7 = r.addGroup(QStringLiteral("COD_PRODUTO"));
    Group& g5 = r.addGroup(QStringLiteral("PRODUCAO"));

    Band& d = r.detail();
    d.setHeight(mm(3.4));
    // PESO_BRUTO, QTDE_LOTE and QUANTIDADE stand at the places repeated in kAnaliticoSums, and
    // PESO ends where its total ends. A change of x or w here belongs there too. The named items
    // are those that setRastreabilidade and setColumnCaption change.
    const Column analitico[] = {
        {u"COD_PRODUTO", u"Prod.", 0.5, 8.2, 0, true, u"", false, u"", u""},
        {u"DESC_PRODUTO", u"Descrição", 9.5, 25.1, 0, false, u"", true, u"", u""},
        {u"VALIDADE", u"Validade", 34.7, 25.7, 0, false, u"", false, u"ppDBTextRastreabilidadeA",
         u"ppLabelRastreabilidadeA"},
        {u"PESO", u"Peso", 60.9, 11.1, 0, true, kWeight, false, u"", u""},
        {u"PESO_BRUTO", u"Peso Bruto", 72.8, 14.0, 0, true, kWeight, false, u"", u""},
        {u"QTDE_LOTE", u"Qtde.", 87.6, 7.1, 0, true, u"", false, u"", u""},
        {u"QUANTIDADE", u"Nº Peças", 96.3, 8.7, 0, true, u"", false, u"", u""},
        {u"CAIXA", u"No. Etiqueta", 105.3, 28.0, 0, false, u"", false, u"", u""},
        {u"ID_TABELA_PCP", u"O.P.", 134.1, 14.0, 0, false, u"", false, u"", u""},
        // The heading spans the date and the time under it.
        {u"PRODUCAO", u"Desossa/Embalagem", 148.4, 13.2, 24.4, false, u"", false, u"", u"ppLabelProducaoA"},
        {u"HORA_PRODUCAO", u"", 162.5, 10.3, 0, false, u"", false, u"", u""},
        {u"MOVIMENTACAO", u"Data Expedição", 173.0, 22.8, 0, false, u"dd/mm/yyyy hh:nn", false, u"", u""},
    };
    columns(analitico, h2, {5.4, 3.4, 7}, d, {0, 3.4, 7});

    Band& f5 = g5.footer();
    f5.setHeight(mm(4.2));
    label(f5, QStringLiteral("Total da Data Produção"), 9.5, 0.4, 40, 3.4, 7, true);
    sums(f5, kAnaliticoSums, &g5, 0.4, 3.4, 7, true);
    // The product gets no total line in this layout; the printed subtotals are those of production
    // date, product line and order.
    g7.footer().setHeight(0);

    Band& f2 = g2.footer();
    f2.setHeight(mm(4.6));
    label(f2, QStringLiteral("Total da Linha:"), 9.5, 0.6, 40, 3.6, 7, true);
    sums(f2, kAnaliticoSums, &g2, 0.6, 3.6, 7, true);

    Band& f1 = g1.footer();
    f1.setHeight(mm(5.0));
    label(f1, QStringLiteral("Total do Pedido:"), 9.5, 0.8, 40, 3.8, 8, true);
    sums(f1, kAnaliticoSums, &g1, 0.8, 3.8, 7, true);

    // The grand totals and the slaughter lots share this band. The sub-report starts at 7 mm,
    // below the rule at 5.4, and is as wide as the 128 mm rule of its own title.
    Band& s = r.summary();
    s.setDynamic(true);
    s.setHeight(mm(13));
    rule(s, 0, 0.5, kPageWidth);
    label(s, QStringLiteral("Total Geral:"), 9.5, 1.0, 40, 4, 8, true);
    sums(s, kAnaliticoSums, nullptr, 1.0, 4, 7, true);
    rule(s, 0, 5.4, kPageWidth);
    subAnalitico_ = s.add<SubReport>(QStringLiteral("ppSubReportAbateA"));
    subAnalitico_->setGeometry(0, mm(7), mm(128), mm(6));
    buildSlaughterLots(subAnalitico_->report());

    buildPageFooter(r, sfx);

    // ppAnaliticoBeforePrint
    r.beforePrint = [this](Report& rep) {
        rep.item<Label>(QStringLiteral("ppLabelUsuarioA"))->setText(QStringLiteral("Usuário: ") + settings_.usuario);
        rep.item<Label>(QStringLiteral("ppLabelFiltroRegiao"))->setText(settings_.header.regiaoCaption);
        // The user and the region caption are written in any case, but the title belongs to the
        // print at hand: when the settings ask for the synthetic report, this layout keeps the one
        // it has.
        if (settings_.printType == PrintType::Analitico)
            rep.item<Label>(QStringLiteral("ppLabelTituloA"))->setText(settings_.titulo);
        loadLogo(rep.item<Image>(QStringLiteral("ppImageLogoA")));
    };
}

// The synthetic layout has two groups, the break and the product within it, and unlike the
// analytic one it can show an order block in the page header. Which break fields are visible is
// settled per print in the before-print handler.
void ShippingLayouts::buildSintetico()
{
    Report& r = ppSintetico;
    r.setUnits(Units::Inches);
    r.setDocumentName(QStringLiteral("Report"));
    const QString sfx = QStringLiteral("S");

    Band& header = r.pageHeader();
    header.setDynamic(true);
    header.setHeight(mm(69.3));
    buildHeaderTop(header, sfx, defaultTitle(PrintType::Sintetico));
    buildFilterSummary(header, false);

    // The order region, shown when the report is filtered by order.
    auto* region = header.add<Region>(QStringLiteral("ppRegion1"));
    // The height is the difference of the two header heights' anchors, 0.8333 inch or about 21.2
    // mm, so the region's bottom meets the 2.5104 inch header that setOrderRegion sets. The block
    // inside needs 13.1 mm.
    region->setGeometry(0, inches(1.6771), mm(kPageWidth), inches(2.5104 - 1.6771));
    const double lh = 4.2;
    orderDetails(*region, 0.5, false, QStringLiteral("S"));
    region->setVisible(false);
    // The starting state is a print without an order filter: region hidden and the header at
    // 1.6979 inches, about 43.1 mm, just enough for the summary rows that end at 42.4 mm.
    header.setHeight(inches(1.6979));

    // ppHeaderBand2BeforePrint: the logo, then the filter summary.
    header.beforePrint = [this, &r](Band& b) {
        loadLogo(r.item<Image>(QStringLiteral("ppImageLogoS")));
        fillHeader(b, false);
    };

    // Group 4: the break (product line or order), with the column headings.
    Group& g4 = r.addGroup(QStringLiteral("QUEBRA_REL"));
    g4.setReprintHeader(true);  // a break continued on the next page keeps its headings
    Band& h4 = g4.header();
    h4.setDynamic(true);
    h4.setHeight(mm(9.8));
    rule(h4, 0, 0.5, kPageWidth);
    label(h4, QStringLiteral("Linha:"), 0, 0.9, 14, lh, 9, true, false, Qt::AlignLeft, QStringLiteral("ppLabelQuebra"));
    field(h4, QStringLiteral("CODIGO_LINHA"), 14, 0.9, 12, lh, 9, true, Qt::AlignRight, {},
          QStringLiteral("ppDBTextCodigoLinha"));
    label(h4, QStringLiteral("-"), 26.5, 0.9, 3, lh, 9, true, false, Qt::AlignLeft,
          QStringLiteral("ppLabelTracoLinha"));
    field(h4, QStringLiteral("DESCRICAO_LINHA"), 29.5, 0.9, 120, lh, 9, true, Qt::AlignLeft, {},
          QStringLiteral("ppDBTextDescricaoLinha"));
    // Shares its place at 14 mm with the line code, so only one of them may be visible. It starts
    // hidden, and the before-print handler swaps it with the three line items.
    field(h4, QStringLiteral("NUMERO_PEDIDO"), 14, 0.9, 30, lh, 9, true, Qt::AlignLeft, {},
          QStringLiteral("ppDBTextPedido"))
        ->setVisible(false);
    rule(h4, 0, 5.4, kPageWidth);
    rule(h4, 0, 9.6, kPageWidth);

    // Group 3: the product; only its footer prints (the product's sums).
    Group& g3 = r.addGroup(QStringLiteral("COD_PRODUTO"));

    Band& d = r.detail();
    d.setHeight(mm(4.0));
    // The four figures have the same x and w as kSinteticoSums, so their totals stand directly
    // under them; change both together.
    const Column sintetico[] = {
        {u"COD_PRODUTO", u"Produto", 0, 11.4, 0, true, u"", false, u"", u""},
        {u"DESC_PRODUTO", u"Descrição", 12.4, 63.0, 0, false, u"", true, u"", u""},
        {u"VALIDADE", u"Validade", 75.7, 25.7, 0, false, u"", false, u"ppDBTextRastreabilidadeS",
         u"ppLabelRastreabilidadeS"},
        {u"PESO", u"Peso", 106.6, 19.6, 0, true, kWeight, false, u"", u""},
        {u"PESO_BRUTO", u"Peso Bruto", 127.0, 19.6, 0, true, kWeight, false, u"", u""},
        {u"QTDE_LOTE", u"Qtde.", 147.6, 9.0, 0, true, u"", false, u"", u""},
        {u"QUANTIDADE", u"Nº Peças", 157.7, 11.6, 0, true, u"", false, u"", u""},
        // The heading reaches the page edge: it is wider than the dates under it.
        {u"PRODUCAO", u"Desossa/Embalagem", 170.4, 19.6, 26.9, false, u"", false, u"", u"ppLabelProducaoS"},
    };
    // The headings go into the break's header between its rules at 5.4 and 9.6, and the same table
    // places the fields in the detail band.
    columns(sintetico, h4, {5.8, 3.6, 8}, d, {0.3, 4.0, 7});

    Band& f3 = g3.footer();
    f3.setHeight(mm(4.6));
    // The one row of totals drawn with lines above it, which set the product's sums off from the
    // rows they add up.
    sums(f3, kSinteticoSums, &g3, 0.6, 3.6, 7, true, true);

    Band& f4 = g4.footer();
    f4.setHeight(mm(5.0));
    label(f4, QStringLiteral("Total da Linha:"), 12.4, 0.8, 40, 3.8, 7, true);
    sums(f4, kSinteticoSums, &g4, 0.8, 3.8, 7, true);

    Band& s = r.summary();
    s.setDynamic(true);
    s.setHeight(mm(20));
    rule(s, 0, 0.5, kPageWidth);
    label(s, QStringLiteral("Total Geral:"), 12.4, 1.0, 40, 4.2, 8, true);
    sums(s, kSinteticoSums, nullptr, 1.0, 4.2, 8, true);
    // Holds the load list's remarks, filled by setObservacoesRomaneio. The region collapses when
    // hidden, and its caption and memo go with it.
    auto* obsRegion = s.add<Region>(QStringLiteral("ppRegion2"));
    obsRegion->setGeometry(0, mm(6.0), mm(kPageWidth), mm(6.0));
    obsRegion->setCollapseWhenHidden(true);
    label(*obsRegion, QStringLiteral("Observação:"), 0, 0.8, 21, 4, 8, true);
    auto* obsMemo = obsRegion->add<Memo>(QStringLiteral("ppMemoObservacaoResumo"));
    obsMemo->setGeometry(mm(21), mm(0.8), mm(kPageWidth - 21), mm(4));
    obsMemo->setFont(8);
    obsMemo->setCharWrap(true);
    subSintetico_ = s.add<SubReport>(QStringLiteral("ppSubReportAbateS"));
    // Starts at 13.5 mm, below the remarks region, which ends at 6.0 + 6.0 = 12.0.
    subSintetico_->setGeometry(0, mm(13.5), mm(128), mm(6));
    buildSlaughterLots(subSintetico_->report());

    buildPageFooter(r, sfx);

    // ppSinteticoBeforePrint
    r.beforePrint = [this](Report& rep) {
        rep.item<Label>(QStringLiteral("ppLabelUsuarioS"))->setText(QStringLiteral("Usuário: ") + settings_.usuario);
        rep.item<Label>(QStringLiteral("ppLabelFiltroRegiao"))->setText(settings_.header.regiaoCaption);
        // The title and the break fields below follow settings meant for this layout, so an
        // analytic print leaves them untouched.
        if (settings_.printType != PrintType::Sintetico)
            return;
        rep.item<Label>(QStringLiteral("ppLabelTituloS"))->setText(settings_.titulo);
        // By order, the caption reads "Pedido:" and the order number replaces line code, dash and
        // description; otherwise it is the reverse. Every item is set in both cases, so nothing is
        // left over from an earlier print with the other break.
        const bool byOrder = settings_.quebra == Quebra::Pedido;
        rep.item<Item>(QStringLiteral("ppDBTextCodigoLinha"))->setVisible(!byOrder);
        rep.item<Item>(QStringLiteral("ppLabelTracoLinha"))->setVisible(!byOrder);
        rep.item<Item>(QStringLiteral("ppDBTextDescricaoLinha"))->setVisible(!byOrder);
        rep.item<Label>(QStringLiteral("ppLabelQuebra"))
            ->setText(byOrder ? QStringLiteral("Pedido:") : QStringLiteral("Linha:"));
        rep.item<Item>(QStringLiteral("ppDBTextPedido"))->setVisible(byOrder);
    };
}

// Hides the remarks without touching their text; setObservacoesRomaneio sets both.
void ShippingLayouts::hideObservacaoResumo()
{
    ppSintetico.item<Region>(QStringLiteral("ppRegion2"))->setVisible(false);
}

// Heading and column change together, and in both layouts, so the call does not depend on the
// print type. Switching off restores the VALIDADE column and its heading as built.
void ShippingLayouts::setRastreabilidade(bool on)
{
    const QString heading = on ? QStringLiteral("Rastreabilidade - Abate") : QStringLiteral("Validade");
    const QString column = on ? QStringLiteral("RASTREABILIDADE") : QStringLiteral("VALIDADE");
    for (Report* r : {&ppAnalitico, &ppSintetico}) {
        const QString sfx = r == &ppAnalitico ? QStringLiteral("A") : QStringLiteral("S");
        r->item<Label>(QStringLiteral("ppLabelRastreabilidade") + sfx)->setText(heading);
        r->item<DataField>(QStringLiteral("ppDBTextRastreabilidade") + sfx)->setField(column);
    }
}

// When hidden, the memo is emptied too, so remarks of an earlier load list cannot reappear if the
// region is shown again.
void ShippingLayouts::setObservacoesRomaneio(bool visible, const QString& observacoes)
{
    ppSintetico.item<Region>(QStringLiteral("ppRegion2"))->setVisible(visible);
    ppSintetico.item<Memo>(QStringLiteral("ppMemoObservacaoResumo"))->setText(visible ? observacoes : QString());
}

// Switches the synthetic page header between its two forms: with the order block when one order is
// filtered, without it otherwise. Both branches set position, visibility and height in full, so
// the calls may come in any sequence from print to print.
void ShippingLayouts::setOrderRegion(bool pedidoFilter, bool imprimirObservacao)
{
    Region* region = ppSintetico.item<Region>(QStringLiteral("ppRegion1"));
    Band& header = ppSintetico.pageHeader();
    const std::pair<const char16_t*, const char16_t*> bindings[] = {
        {u"ppDBTextCodigoCliente", u"CODIGO_CLIENTE"},
        {u"ppDBTextRazaoCliente", u"RAZAO_CLIENTE"},
        {u"ppDBTextCodigoAgente", u"CODIGO_AGENTE"},
        {u"ppDBTextAgente", u"DESCRIÇÃO_AGENTE"},
        {u"ppDBTextCodigoMotorista", u"CODIGO_MOTORISTA"},
        {u"ppDBTextMotorista", u"MOTORISTA"},
        {u"ppDBTextPlaca", u"PLACA"},
        {u"ppDBTextContainer", u"NUMERO_CONTAINER"},
    };
    // Without an order filter the fields are unbound again, so the hidden block asks for no
    // columns of the data.
    for (const auto& [item, column] : bindings)
        ppSintetico.item<DataField>(QString::fromUtf16(item))
            ->setField(pedidoFilter ? QString::fromUtf16(column) : QString());
    if (pedidoFilter) {
        region->setTop(inches(1.6771));
        region->setVisible(true);
        header.setHeight(inches(2.5104));
        ppSintetico.item<Item>(QStringLiteral("ppLabelObservacaoS"))->setVisible(imprimirObservacao);
        ppSintetico.item<Item>(QStringLiteral("ppDBMemoObservacaoS"))->setVisible(imprimirObservacao);
    } else {
        // At the top, the region's 21.2 mm lie within the 43.1 mm header. Left at 1.6771 inches it
        // would reach 2.5104 inches, past the bottom of the shortened band.
        region->setTop(0);
        region->setVisible(false);
        header.setHeight(inches(1.6979));
    }
}

// Changes the heading only, in both layouts; the fields under it stay bound to PRODUCAO and, in
// the analytic one, HORA_PRODUCAO.
void ShippingLayouts::setColumnCaption(ColumnCaption c)
{
    const QString text = c == ColumnCaption::DataProducao ? QStringLiteral("Data Produção")
                                                          : QStringLiteral("Desossa/Embalagem");
    ppAnalitico.item<Label>(QStringLiteral("ppLabelProducaoA"))->setText(text);
    ppSintetico.item<Label>(QStringLiteral("ppLabelProducaoS"))->setText(text);
}

}  // namespace shipping
