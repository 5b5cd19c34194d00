// The print action: composition, the two queries, the layout set-up and the outputs.
#include "shipping/report/shipping_report.h"

#include "shipping/report/shipping_layouts.h"
#include "shipping/shipping_composition.h"

#include "session/server_helpers.h"

#include "platform/format/format.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/query_pipeline.h"
#include "platform/xlsx/workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>

namespace shipping {

namespace {

const QString kAlias = QStringLiteral("Data_Base");
constexpr long long kRowsPerProgress = 2000;

// The shipping query as the layouts read it: forward-only, so a whole-plant report keeps
// one row in memory. Counts the rows read for the progress dialog, and opens the query
// again when a second pass (printing from the preview) asks for the first row.
class ExpedicaoPipeline : public platform::report::QueryPipeline {
public:
    explicit ExpedicaoPipeline(platform::db::Query* q) : QueryPipeline(q) {}

    void first() override
    {
        platform::db::Query* q = query();
        if (q && q->active() && rowsRead_ > 0) {
            q->close();
            q->open();
        }
        rowsRead_ = 0;
    }
    void next() override
    {
        QueryPipeline::next();
        if (++rowsRead_ % kRowsPerProgress == 0)
            report(PrintStage::Layout);
    }
    void report(PrintStage stage)
    {
        if (progress && *progress && !(*progress)(stage, rowsRead_, pagesLaidOut))
            throw PrintCancelled();
    }

    const PrintProgress* progress = nullptr;  // only while an output of ours runs
    int pagesLaidOut = 0;
    long long rowsRead() const { return rowsRead_; }
    // The query was just opened: it stands on its first row.
    void opened()
    {
        rowsRead_ = 0;
        pagesLaidOut = 0;
    }

private:
    long long rowsRead_ = 0;
};

// The slaughter-lot summary, which only the report's last band reads: sent behind the
// shipping query and opened when that band first asks for it, by which time the server has
// worked on it while the shipping rows were laid out.
class ResumoPipeline : public platform::report::QueryPipeline {
public:
    explicit ResumoPipeline(platform::db::Query* q) : QueryPipeline(q) {}

    // Called before the shipping query opens.
    void sendBehindShipping()
    {
        query()->sendBehindNext();
        pending_ = true;
    }
    void drop() { pending_ = false; }

    void first() override
    {
        openPending();
        QueryPipeline::first();
    }
    void next() override
    {
        openPending();
        QueryPipeline::next();
    }
    bool eof() const override
    {
        openPending();
        return QueryPipeline::eof();
    }
    QVariant value(const QString& field) const override
    {
        openPending();
        return QueryPipeline::value(field);
    }
    int fieldIndex(const QString& field) const override
    {
        openPending();
        return QueryPipeline::fieldIndex(field);
    }
    QVariant valueAt(int index) const override
    {
        openPending();
        return QueryPipeline::valueAt(index);
    }

private:
    void openPending() const
    {
        if (pending_) {
            pending_ = false;
            query()->open();
        }
    }

    mutable bool pending_ = false;
};

// "(Pedido: N) observation" CR LF for every order of the load list, in order.
QString ObservacoesRomaneio(double romaneio)
{
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("SELECT SEQUENCIAL_PEDIDO, TRIM(OBSERVACAO) OBSERVACAO FROM KORVO_VEN.PEDIDO WHERE "
                            "SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO ORDER BY SEQUENCIAL_PEDIDO ASC"));
    q.paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setFloat(romaneio);
    q.open();
    QString text;
    for (; !q.eof(); q.next())
        text += QStringLiteral("(Pedido: ") + q.field(0).asString() + QStringLiteral(") ") + q.field(1).asString()
                + QStringLiteral("\r\n");
    return text;
}

}  // namespace

struct ShippingReport::Impl {
    ShippingLayouts layouts;
    platform::db::Query expedicao{kAlias};
    platform::db::Query resumoAbate{kAlias};
    ExpedicaoPipeline expedicaoPipe{&expedicao};
    ResumoPipeline resumoPipe{&resumoAbate};
    PrintProgress progress;
    platform::report::Report* report = &layouts.ppAnalitico;

    // The logo: read by open() before the shipping query streams (a statement on the
    // connection meanwhile would have the driver read every remaining shipping row into
    // memory), once per report object, a failure taken as no logo and not retried. The
    // layouts take it from here.
    std::function<std::optional<QImage>()> logoSource = [] { return LogotipoEmpresa(); };
    std::optional<std::optional<QImage>> logo;
    void readLogo()
    {
        if (logo)
            return;
        logo.emplace();
        try {
            if (logoSource)
                *logo = logoSource();
        } catch (...) {
            // A missing or unreadable logo leaves the header without it.
        }
    }

    // True while one of our own steps (open, an output) runs: only then does the query's
    // progress reach the caller, not while a preview pages through the rows.
    bool watching = false;
    QElapsedTimer sinceReport;

    Impl()
    {
        expedicao.afterOpen = [](platform::db::Query& q) { Q_ExpedicaoAfterOpen(q); };
        // The database calls this every few thousand steps; the caller hears of it at most
        // every 50 ms, which keeps a progress dialog alive without slowing the query.
        expedicao.setProgressHandler([this] {
            if (watching && progress && (!sinceReport.isValid() || sinceReport.elapsed() >= 50)) {
                sinceReport.restart();
                if (!progress(PrintStage::Query, expedicaoPipe.rowsRead(), expedicaoPipe.pagesLaidOut))
                    throw PrintCancelled();
            }
            return true;
        });
        layouts.setPipelines(&expedicaoPipe, &resumoPipe);
        layouts.setLogoSource([this] { return logo ? *logo : std::nullopt; });
    }

    // Runs the generator, reporting pages and rows; `onPage` takes each completed page (on
    // the layout's thread when the rows are read on this one, see Generator::runPipelined).
    template <typename OnPage>
    void generate(platform::report::Generator& gen, OnPage&& onPage)
    {
        expedicaoPipe.progress = &progress;
        watching = true;
        struct Reset {
            Impl& d;
            ~Reset()
            {
                d.expedicaoPipe.progress = nullptr;
                d.watching = false;
            }
        } reset{*this};
        expedicaoPipe.pagesLaidOut = 0;
        gen.runPipelined(onPage, [this](int pages) {
            expedicaoPipe.pagesLaidOut = pages;
            expedicaoPipe.report(PrintStage::Layout);
        });
    }
};

ShippingReport::ShippingReport() : d(std::make_unique<Impl>()) {}
ShippingReport::~ShippingReport() = default;

platform::report::Report& ShippingReport::ppAnalitico() { return d->layouts.ppAnalitico; }
platform::report::Report& ShippingReport::ppSintetico() { return d->layouts.ppSintetico; }
platform::db::Query& ShippingReport::Q_Expedicao() { return d->expedicao; }
platform::db::Query& ShippingReport::Q_ResumoAbate() { return d->resumoAbate; }
platform::report::Report& ShippingReport::report() { return *d->report; }

void ShippingReport::setColumnCaption(ColumnCaption c) { d->layouts.setColumnCaption(c); }
void ShippingReport::setLogoSource(std::function<std::optional<QImage>()> source) { d->logoSource = std::move(source); }
void ShippingReport::setProgress(PrintProgress progress) { d->progress = std::move(progress); }

bool ShippingReport::open(const PrintRequest& request)
{
    const ShippingFilter f = normalizedForPrint(request.filter);
    const ComposedExpedicao composed = composeExpedicao(f);
    const bool summary = composed.choice.layout == ReportLayout::Sintetico;
    ShippingLayouts& layouts = d->layouts;
    d->report = summary ? &layouts.ppSintetico : &layouts.ppAnalitico;

    d->expedicao.close();
    d->expedicao.setUniDirectional(true);
    composed.statement.applyTo(d->expedicao);

    layouts.hideObservacaoResumo();
    layouts.setRastreabilidade(f.rastreabilidade);
    if (summary) {
        if (f.romaneio.checked && !f.pedido.checked)
            layouts.setObservacoesRomaneio(request.imprimirObservacao, request.imprimirObservacao
                                                                           ? ObservacoesRomaneio(f.romaneio.code)
                                                                           : QString());
        layouts.setOrderRegion(f.pedido.checked, request.imprimirObservacao);
    }
    layouts.setColumnCaption(request.coluna);

    PrintRequest effective = request;
    effective.filter = f;
    PrintSettings settings;
    settings.header = headerTexts(effective);
    settings.titulo = request.titulo;
    settings.printType = f.printType;
    settings.quebra = f.quebra;
    settings.imprimirObservacao = request.imprimirObservacao;
    settings.usuario = UsuarioAtual();
    layouts.setSettings(std::move(settings));

    if (d->progress && !d->progress(PrintStage::Query, 0, 0))
        throw PrintCancelled();
    d->watching = true;
    struct Unwatch {
        Impl& d;
        ~Unwatch() { d.watching = false; }
    } unwatch{*d};
    // No other statement of the print runs while the shipping rows are arriving: a server
    // connection carries one result at a time, so a statement opened meanwhile would have the
    // driver read all of them into memory first (the whole plant's, hundreds of MB) and wait
    // for the last. The logo is read first; the lot summary is sent right behind the shipping
    // query and read only after its last row.
    d->readLogo();
    d->resumoAbate.close();
    composeResumoAbate(f).applyTo(d->resumoAbate);
    d->resumoPipe.sendBehindShipping();
    d->expedicao.open();
    d->expedicaoPipe.opened();
    if (d->expedicao.eof()) {
        d->resumoPipe.drop();
        return false;
    }
    return true;
}

int ShippingReport::writePdf(const QString& path)
{
    // The writer puts the file in place only when complete: a failure or a cancel leaves
    // any previous file as it was.
    platform::report::PdfWriter pdf(path);
    platform::report::Generator gen(*d->report);
    platform::report::Document& doc = gen.document();
    d->generate(gen, [&](int page) {
        pdf.writePage(doc, page);
        doc.releasePage(page);
    });
    pdf.finish(doc);
    return pdf.pagesWritten();
}

long long ShippingReport::writeXlsx(const QString& path)
{
    platform::db::Query& q = d->expedicao;
    long long rows = 0;
    // Written beside the target and put in place only when complete (see Workbook).
    platform::xlsx::Workbook book(path);
    platform::xlsx::Worksheet& sheet = book.addWorksheet(QStringLiteral("Relatório"));
    const int n = q.fieldCount();
    // The statement gives these as Brazilian texts (TO_CHAR): in the sheet they are dates and
    // times, shown the same, so that sorting and filtering go by the calendar.
    enum class AsText { Keep, Date, Time };
    std::vector<AsText> asText(static_cast<std::size_t>(n), AsText::Keep);
    for (int c = 0; c < n; ++c) {
        const QString name = q.field(c).name();
        sheet.writeText(0, c, name);
        if (name.compare(QLatin1String("PRODUCAO"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("VALIDADE"), Qt::CaseInsensitive) == 0)
            asText[static_cast<std::size_t>(c)] = AsText::Date;
        else if (name.compare(QLatin1String("HORA_PRODUCAO"), Qt::CaseInsensitive) == 0)
            asText[static_cast<std::size_t>(c)] = AsText::Time;
    }
    d->expedicaoPipe.first();
    for (; !q.eof(); d->expedicaoPipe.next()) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            platform::db::Field& f = q.field(c);
            if (f.isNull())
                continue;
            switch (f.dataType()) {
            case platform::db::FieldType::Float:
            case platform::db::FieldType::Integer: sheet.writeNumber(int(rows), c, f.asFloat()); break;
            case platform::db::FieldType::Date:
            case platform::db::FieldType::DateTime: sheet.writeDate(int(rows), c, f.asDateTime()); break;
            default: {
                const QString text = f.displayText();
                const AsText as = asText[static_cast<std::size_t>(c)];
                if (as == AsText::Date) {
                    if (const QDate day = QDate::fromString(text, u"dd/MM/yyyy"); day.isValid()) {
                        sheet.writeDate(int(rows), c, QDateTime(day, QTime(0, 0)));
                        break;
                    }
                } else if (as == AsText::Time) {
                    if (const QTime time = QTime::fromString(text, u"HH:mm:ss"); time.isValid()) {
                        sheet.writeTime(int(rows), c, time);
                        break;
                    }
                }
                sheet.writeText(int(rows), c, text);  // a text that is no date stays as it is
                break;
            }
            }
        }
    }
    book.save();
    return rows;
}

ShippingReport::Totals ShippingReport::totalGeral() const
{
    Totals t;
    for (const auto& item : d->report->summary().items()) {
        if (item->kind() != platform::report::ItemKind::Calc)
            continue;
        const auto& c = static_cast<const platform::report::Calc&>(*item);
        if (c.field() == QLatin1String("PESO"))
            t.peso = c.value();
        else if (c.field() == QLatin1String("PESO_BRUTO"))
            t.pesoBruto = c.value();
        else if (c.field() == QLatin1String("QTDE_LOTE"))
            t.qtdeLote = c.value();
        else if (c.field() == QLatin1String("QUANTIDADE"))
            t.quantidade = c.value();
    }
    return t;
}

void ShippingReport::print()
{
    platform::report::Report& r = *d->report;
    platform::report::Generator gen(r);
    d->generate(gen, [](int) {});
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(r.documentName());
    if (!platform::report::runPrintDialog(printer, gen.document().pageCount(), r.showPrintDialog()))
        return;
    platform::report::printDocument(gen.document(), printer);
}

void ShippingReport::close() { d->expedicao.close(); }

}  // namespace shipping
