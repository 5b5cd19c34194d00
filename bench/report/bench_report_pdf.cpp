// Report benchmark: the sample layout rendered by the engine to PDF, the same pages drawn
// directly with QPainter on QPdfWriter, and the preview's first and last page.
//
//   bench_report_pdf engine|engine_kept|direct|preview <rows> <output.pdf>
//
// engine streams each page into the file as soon as it is laid out (what Report::print
// does); engine_kept lays every page out first and then writes the kept display lists.
// Rows are computed as they are read, like a database cursor, so peak memory is the
// report's own. Prints one line "mode=... rows=... pages=... seconds=... peak_kb=..." (and
// for the preview the first-page and last-page times). Run each mode in its own process so
// the peak memory is its own.

#include "sample.h"

#include "platform/format/format.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/report.h"
#include "platform/report/text.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

using namespace platform::report;
using namespace benchsample;

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

const QString kFmt = QStringLiteral("#,0.000;-#,0.000");

// The sample rows as a pipeline (values by column number), each row computed when reached.
class RowsPipeline : public DataPipeline {
public:
    explicit RowsPipeline(int count) : count_(count) {}
    void first() override { go(0); }
    void next() override { go(pos_ + 1); }
    bool eof() const override { return pos_ >= count_; }
    QVariant value(const QString& f) const override { return valueAt(fieldIndex(f)); }
    int fieldIndex(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("PEDIDO"),  QStringLiteral("LINHA"),
                                          QStringLiteral("PRODUTO"), QStringLiteral("QTDE"),
                                          QStringLiteral("PESO"),    QStringLiteral("PESO_BRUTO"),
                                          QStringLiteral("DESC"),    QStringLiteral("CAIXA"),
                                          QStringLiteral("OBS")};
        return static_cast<int>(names.indexOf(f.toUpper()));
    }
    QVariant valueAt(int i) const override
    {
        const Row& r = row_;
        switch (i) {
        case 0: return r.pedido;
        case 1: return r.linha;
        case 2: return r.produto;
        case 3: return r.qtde;
        case 4: return r.peso;
        case 5: return r.pesoBruto;
        case 6: return r.desc;
        case 7: return r.caixa;
        case 8: return r.obs;
        }
        return {};
    }

private:
    void go(int pos)
    {
        pos_ = pos;
        if (pos_ < count_)
            row_ = row(pos_);
    }
    int count_;
    int pos_ = 0;
    Row row_;
};

void sums(Band& b, Group* g, double top, bool bold)
{
    for (auto [field, col] : {std::pair{QStringLiteral("PESO"), kPeso}, std::pair{QStringLiteral("PESO_BRUTO"), kBruto},
                              std::pair{QStringLiteral("QTDE"), kQtde}}) {
        Calc* c = b.addSum(field, g, mm(col.left), mm(top), mm(col.width), mm(3));
        c->setFont(7, bold);
        if (field != QStringLiteral("QTDE"))
            c->setDisplayFormat(kFmt);
    }
}

void buildReport(Report& r)
{
    r.page().setMargins(mm(6.35), mm(6.35), mm(6.35), mm(6.35));
    Band& h = r.pageHeader();
    h.setHeight(mm(20));
    auto* title = h.addLabel(QStringLiteral("Conferência de Expedição - Analítico"), mm(97), 0, mm(100), mm(7));
    title->setFont(14, true);
    title->setAlignment(Qt::AlignRight);
    h.addLine(0, mm(9), mm(197));
    const std::pair<QString, Col> caps[] = {{QStringLiteral("Prod."), kProd}, {QStringLiteral("Descrição"), kDesc},
                                            {QStringLiteral("Peso"), kPeso},  {QStringLiteral("Peso Bruto"), kBruto},
                                            {QStringLiteral("Qtde."), kQtde}, {QStringLiteral("No. Etiqueta"), kCaixa}};
    for (const auto& [text, col] : caps) {
        auto* l = h.addLabel(text, mm(col.left), mm(12), mm(col.width), mm(3));
        l->setFont(7);
        if (col.right)
            l->setAlignment(Qt::AlignRight);
    }
    h.addLine(0, mm(17), mm(197));

    Group& g1 = r.addGroup(QStringLiteral("PEDIDO"));
    Group& g2 = r.addGroup(QStringLiteral("LINHA"));
    Group& g3 = r.addGroup(QStringLiteral("PRODUTO"));
    Band& h1 = g1.header();
    h1.setHeight(mm(10));
    h1.setDynamic(true);
    h1.addLine(0, 0, mm(197));
    h1.addLabel(QStringLiteral("Pedido:"), 0, mm(1), mm(14), mm(4))->setFont(9, true);
    h1.addField(QStringLiteral("PEDIDO"), mm(15), mm(1), mm(20), mm(4))->setFont(9, true);
    h1.addLabel(QStringLiteral("Observação:"), 0, mm(5.5), mm(21), mm(4))->setFont(9, true);
    auto* memo = h1.add<Memo>(QStringLiteral("OBSERVACAO"));
    memo->setField(QStringLiteral("OBS"));
    memo->setGeometry(mm(22), mm(5.5), mm(170), mm(4));
    memo->setFont(8);
    Band& h2 = g2.header();
    h2.setHeight(mm(5));
    h2.addLabel(QStringLiteral("Linha:"), 0, mm(0.5), mm(12), mm(4))->setFont(9, true, true);
    h2.addField(QStringLiteral("LINHA"), mm(13), mm(0.5), mm(20), mm(4))->setFont(9, true, true);

    Band& d = r.detail();
    d.setHeight(mm(3.4));
    const std::pair<QString, Col> cols[] = {{QStringLiteral("PRODUTO"), kProd}, {QStringLiteral("DESC"), kDesc},
                                            {QStringLiteral("PESO"), kPeso},    {QStringLiteral("PESO_BRUTO"), kBruto},
                                            {QStringLiteral("QTDE"), kQtde},    {QStringLiteral("CAIXA"), kCaixa}};
    for (const auto& [field, col] : cols) {
        auto* f = d.addField(field, mm(col.left), 0, mm(col.width), mm(3));
        f->setFont(7);
        if (col.right)
            f->setAlignment(Qt::AlignRight);
        if (field.startsWith(QStringLiteral("PESO")))
            f->setDisplayFormat(kFmt);
    }
    Band& f3 = g3.footer();
    f3.setHeight(mm(4));
    f3.addLabel(QStringLiteral("Total do Produto"), mm(9.5), mm(0.3), mm(40), mm(3))->setFont(7);
    sums(f3, &g3, 0.3, false);
    Band& f2 = g2.footer();
    f2.setHeight(mm(4));
    f2.addLabel(QStringLiteral("Total da Linha:"), mm(9.5), mm(0.3), mm(40), mm(3))->setFont(7, true);
    sums(f2, &g2, 0.3, true);
    Band& f1 = g1.footer();
    f1.setHeight(mm(5));
    f1.addLabel(QStringLiteral("Total do Pedido:"), mm(9.5), mm(0.8), mm(40), mm(3))->setFont(7, true);
    sums(f1, &g1, 0.8, true);
    Band& s = r.summary();
    s.setHeight(mm(8));
    s.addLine(0, mm(1), mm(197));
    s.addLabel(QStringLiteral("Total Geral:"), mm(9.5), mm(2), mm(40), mm(3))->setFont(7, true);
    sums(s, nullptr, 2, true);
    s.addLine(0, mm(6), mm(197));
    Band& pf = r.pageFooter();
    pf.setHeight(mm(5));
    pf.addLine(0, 0, mm(197));
    pf.addLabel(QStringLiteral("DORVELAN - Software"), 0, mm(1), mm(40), mm(3.5))->setFont(8);
    auto* date = pf.add<SystemVariable>();
    date->setVariable(SystemVariable::Variable::PrintDateTime);
    date->setGeometry(mm(90), mm(1), mm(40), mm(3.5));
    date->setFont(8);
    auto* page = pf.add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(150), mm(1), mm(47), mm(3.5));
    page->setAlignment(Qt::AlignRight);
    page->setFont(8);
}

// ---- The same pages drawn by hand -------------------------------------------------------

struct Direct {
    QPainter* p = nullptr;  // null during the counting pass
    double y = 0, bottom = 0;
    int page = 0, pages = 0;
    QFont f7, f7b, f8, f9b, f9bi, f14b;
    std::unique_ptr<QFontMetricsF> m7, m7b, m8, m14b;
    QString printed;

    static double X(double v) { return mm(6.35 + v); }

    void text(const QFont& f, const QFontMetricsF& m, double left, double top, double width, const QString& s,
              bool right)
    {
        if (!p)
            return;
        p->setFont(f);
        const double x = right ? X(left + width) - m.horizontalAdvance(s) : X(left);
        p->drawText(QPointF(x, top + m.ascent()), s);
    }
    void line(double top)
    {
        if (p)
            p->drawLine(QPointF(X(0), top), QPointF(X(197), top));
    }
    void header()
    {
        ++page;
        y = mm(6.35);
        text(f14b, *m14b, 97, y, 100, QStringLiteral("Conferência de Expedição - Analítico"), true);
        line(y + mm(9));
        const double t = y + mm(12);
        text(f7, *m7, kProd.left, t, kProd.width, QStringLiteral("Prod."), true);
        text(f7, *m7, kDesc.left, t, kDesc.width, QStringLiteral("Descrição"), false);
        text(f7, *m7, kPeso.left, t, kPeso.width, QStringLiteral("Peso"), true);
        text(f7, *m7, kBruto.left, t, kBruto.width, QStringLiteral("Peso Bruto"), true);
        text(f7, *m7, kQtde.left, t, kQtde.width, QStringLiteral("Qtde."), true);
        text(f7, *m7, kCaixa.left, t, kCaixa.width, QStringLiteral("No. Etiqueta"), false);
        line(y + mm(17));
        y += mm(20);
        bottom = mm(297 - 6.35 - 5);
    }
    void footer(QPdfWriter* w)
    {
        const double t = mm(297 - 6.35 - 5);
        line(t);
        text(f8, *m8, 0, t + mm(1), 40, QStringLiteral("DORVELAN - Software"), false);
        text(f8, *m8, 90 - 6.35 + 6.35, t + mm(1), 40, printed, false);
        text(f8, *m8, 150, t + mm(1), 47, QStringLiteral("Página %1 de %2").arg(page).arg(pages), true);
        if (p && page < pages)
            w->newPage();
    }
    void need(double h, QPdfWriter* w)
    {
        if (y + h > bottom + 0.5) {
            footer(w);
            header();
        }
    }
    void sumsLine(const QFont& f, const QFontMetricsF& m, double top, const QString& caption, double peso, double bruto,
                  double qtde)
    {
        text(f, m, 9.5, top, 40, caption, false);
        text(f, m, kPeso.left, top, kPeso.width, platform::format::formatFloat(kFmt, peso), true);
        text(f, m, kBruto.left, top, kBruto.width, platform::format::formatFloat(kFmt, bruto), true);
        text(f, m, kQtde.left, top, kQtde.width, platform::format::floatToStr(qtde), true);
    }

    void run(int rows, QPdfWriter* w)
    {
        page = 0;
        header();
        double s[4][3] = {};
        QStringList memo;
        Row prev;
        for (int i = 0; i < rows; ++i) {
            const Row r = row(i);
            int level = 3;
            if (i == 0)
                level = 0;
            else if (r.pedido != prev.pedido)
                level = 0;
            else if (r.linha != prev.linha)
                level = 1;
            else if (r.produto != prev.produto)
                level = 2;
            if (i > 0)
                closeGroups(prev, level, s, w);
            if (level == 0) {
                memo = wrapText(r.obs, *m8, mm(170), true, false);
                const double h = std::max(mm(10), mm(5.5) + memo.size() * m8->height());
                need(h, w);
                line(y);
                text(f9b, *m7b, 0, y + mm(1), 14, QStringLiteral("Pedido:"), false);
                text(f9b, *m7b, 15, y + mm(1), 20, QString::number(r.pedido), false);
                text(f9b, *m7b, 0, y + mm(5.5), 21, QStringLiteral("Observação:"), false);
                for (int k = 0; k < memo.size(); ++k)
                    text(f8, *m8, 22, y + mm(5.5) + k * m8->height(), 170, memo[k], false);
                y += h;
            }
            if (level <= 1) {
                need(mm(5), w);
                text(f9bi, *m7b, 0, y + mm(0.5), 12, QStringLiteral("Linha:"), false);
                text(f9bi, *m7b, 13, y + mm(0.5), 20, QString::number(r.linha), false);
                y += mm(5);
            }
            for (int k = level; k < 3; ++k)
                s[k][0] = s[k][1] = s[k][2] = 0;
            for (int k = 0; k < 4; ++k) {
                s[k][0] += r.peso;
                s[k][1] += r.pesoBruto;
                s[k][2] += r.qtde;
            }
            need(mm(3.4), w);
            text(f7, *m7, kProd.left, y, kProd.width, QString::number(r.produto), true);
            text(f7, *m7, kDesc.left, y, kDesc.width, r.desc, false);
            text(f7, *m7, kPeso.left, y, kPeso.width, platform::format::formatFloat(kFmt, r.peso), true);
            text(f7, *m7, kBruto.left, y, kBruto.width, platform::format::formatFloat(kFmt, r.pesoBruto), true);
            text(f7, *m7, kQtde.left, y, kQtde.width, QString::number(r.qtde), true);
            text(f7, *m7, kCaixa.left, y, kCaixa.width, r.caixa, false);
            y += mm(3.4);
            prev = r;
        }
        if (rows > 0)
            closeGroups(prev, 0, s, w);
        need(mm(8), w);
        line(y + mm(1));
        sumsLine(f7b, *m7b, y + mm(2), QStringLiteral("Total Geral:"), s[3][0], s[3][1], s[3][2]);
        line(y + mm(6));
        y += mm(8);
        footer(w);
    }
    void closeGroups(const Row&, int level, double s[4][3], QPdfWriter* w)
    {
        if (level <= 2) {
            need(mm(4), w);
            sumsLine(f7, *m7, y + mm(0.3), QStringLiteral("Total do Produto"), s[2][0], s[2][1], s[2][2]);
            y += mm(4);
        }
        if (level <= 1) {
            need(mm(4), w);
            sumsLine(f7b, *m7b, y + mm(0.3), QStringLiteral("Total da Linha:"), s[1][0], s[1][1], s[1][2]);
            y += mm(4);
        }
        if (level <= 0) {
            need(mm(5), w);
            sumsLine(f7b, *m7b, y + mm(0.8), QStringLiteral("Total do Pedido:"), s[0][0], s[0][1], s[0][2]);
            y += mm(5);
        }
    }
};

QFont font(double pt, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pt);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

int direct(int rows, const QString& out)
{
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    Direct d;
    d.f7 = font(7);
    d.f7b = font(7, true);
    d.f8 = font(8);
    d.f9b = font(9, true);
    d.f9bi = font(9, true, true);
    d.f14b = font(14, true);
    d.m7 = std::make_unique<QFontMetricsF>(d.f7, &writer);
    d.m7b = std::make_unique<QFontMetricsF>(d.f7b, &writer);
    d.m8 = std::make_unique<QFontMetricsF>(d.f8, &writer);
    d.m14b = std::make_unique<QFontMetricsF>(d.f14b, &writer);
    const QDateTime now = QDateTime::currentDateTime();
    d.printed = now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // Counting pass for "page N of M", then the drawing pass.
    d.run(rows, &writer);
    d.pages = d.page;
    QPainter painter(&writer);
    d.p = &painter;
    d.run(rows, &writer);
    painter.end();
    return d.pages;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s engine|direct|preview <rows> <output.pdf>\n", argv[0]);
        return 2;
    }
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
    installFontSubstitutions();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int n = QString::fromLocal8Bit(argv[2]).toInt();
    const QString out = QString::fromLocal8Bit(argv[3]);
    const long baseKb = peakKb();

    QElapsedTimer t;
    t.start();
    if (mode == QStringLiteral("direct")) {
        const int pages = direct(n, out);
        std::printf("mode=direct rows=%d pages=%d seconds=%.3f peak_kb=%ld base_kb=%ld\n", n, pages,
                    t.nsecsElapsed() / 1e9, peakKb(), baseKb);
        return 0;
    }
    RowsPipeline pipe(n);
    Report report;
    buildReport(report);
    report.setPipeline(&pipe);
    if (mode == QStringLiteral("engine")) {
        report.setDeviceType(DeviceType::PdfFile);
        report.setOutputFileName(out);
        const int pages = writeReportPdf(report, out);
        std::printf("mode=engine rows=%d pages=%d seconds=%.3f peak_kb=%ld base_kb=%ld\n", n, pages,
                    t.nsecsElapsed() / 1e9, peakKb(), baseKb);
        return 0;
    }
    if (mode == QStringLiteral("engine_kept")) {
        Generator gen(report);
        gen.run();
        const double layout = t.nsecsElapsed() / 1e9;
        const std::size_t docKb = gen.document().memoryUsage() / 1024;
        writePdf(gen.document(), out);
        std::printf("mode=engine_kept rows=%d pages=%d seconds=%.3f layout_seconds=%.3f peak_kb=%ld base_kb=%ld "
                    "display_lists_kb=%zu\n",
                    n, gen.document().pageCount(), t.nsecsElapsed() / 1e9, layout, peakKb(), baseKb, docKb);
        return 0;
    }
    if (mode == QStringLiteral("preview")) {
        // What the viewer does: lay out until page 1 is complete and paint it at 100 % on a
        // screen-resolution image; then jump to the last page (the rest is laid out once)
        // and paint that.
        QImage screen(static_cast<int>(210 / 25.4 * 96), static_cast<int>(297 / 25.4 * 96), QImage::Format_RGB32);
        auto paint = [&](const Document& doc, int page) {
            screen.fill(Qt::white);
            QPainter p(&screen);
            p.setRenderHint(QPainter::Antialiasing);
            const double s = screen.logicalDpiX() / kDotsPerInch;
            p.scale(s, s);
            paintPage(p, doc, page);
        };
        Generator gen(report);
        gen.runUntil(1);
        paint(gen.document(), 0);
        const double first = t.nsecsElapsed() / 1e9;
        t.restart();
        gen.run();
        paint(gen.document(), gen.document().pageCount() - 1);
        const double last = t.nsecsElapsed() / 1e9;
        screen.save(out.endsWith(QStringLiteral(".png")) ? out : out + QStringLiteral(".png"));
        std::printf("mode=preview rows=%d pages=%d first_page_seconds=%.3f last_page_seconds=%.3f peak_kb=%ld\n", n,
                    gen.document().pageCount(), first, last, peakKb());
        return 0;
    }
    return 2;
}
