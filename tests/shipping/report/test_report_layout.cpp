// What the shipping layouts show, decided per print: the order observation, the order
// region of the summary, the load list's observations above the slaughter lots, the break
// by order, and the filter summary of the headers.
#include "shipping/report/shipping_report.h"
#include "tests/shipping/demo_plant.h"

#include "platform/report/generator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace {

using namespace shipping;
using namespace platform::report;
using shipping::test::PlantSession;

// One text as it was laid out. The page is counted from 0, and y starts again on each page and
// grows downwards, so a comparison of y means nothing without the page.
struct Text {
    int page;
    QString text;
    double x, y;  // dots of the page
};

// Lays the report out to its end before collecting. Page variables such as the "of N" in the page
// number need the final page count, so they are resolved from the finished document. The result
// runs page by page in the order the operations were recorded, not sorted by position.
std::vector<Text> layOut(Report& r)
{
    Generator gen(r);
    gen.run();
    std::vector<Text> out;
    const Document& doc = gen.document();
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const Op& op : doc.pages[std::size_t(p)].ops)
            if (op.kind == Op::Text || op.kind == Op::PageVariable)
                out.push_back({p,
                               op.kind == Op::Text ? doc.pages[std::size_t(p)].textOf(op).toString()
                                                   : doc.pageVariableText(op, p),
                               op.x, op.y});
    return out;
}

// Matches the whole text, not a part of it, and returns the first hit in layout order. belowY is
// exclusive and is applied on each page alike; the default of -1 lets through anything from the
// top edge down. The pointer refers into the caller's vector and dies when that vector is
// reassigned.
const Text* find(const std::vector<Text>& texts, const QString& t, double belowY = -1)
{
    for (const Text& x : texts)
        if (x.text == t && x.y > belowY)
            return &x;
    return nullptr;
}

// Same matching rules as find, summed over the pages, so a caption repeated on a continuation page
// counts again.
long count(const std::vector<Text>& texts, const QString& t, double belowY = -1)
{
    return std::count_if(texts.begin(), texts.end(), [&](const Text& x) { return x.text == t && x.y > belowY; });
}

// The names and the title are derived from the filter, so a test has to finish changing the filter
// before it calls this. Later changes go into the returned request.
PrintRequest request(ShippingFilter f, bool observacao)
{
    PrintRequest r;
    r.filter = f;
    r.names = nameDisplays(f);
    r.empresaRazaoSocial = QStringLiteral("(01) FRIGORÍFICO");
    r.titulo = defaultTitle(f.printType);
    r.imprimirObservacao = observacao;
    return r;
}

ShippingFilter loadList(double romaneio, PrintType type)
{
    ShippingFilter f;
    f.empresa = 1;
    f.mode = FilterMode::Region;
    f.printType = type;
    f.romaneio = {true, romaneio};
    return f;
}

// Body text: below the page header of either layout.
constexpr double kBelowHeader = mm(6.35) + inches(1.6979);

// The fixture holds no state; each test opens its own PlantSession and its own report.
class ShippingLayout : public ::testing::Test {
protected:
    // A plant whose load list 1 has one order without observation and others with one.
    static QString plantWithObservations(const QString& name, const QString& longText = {})
    {
        // The updates below go to a copy, so the tests that open the demo plant itself do not see
        // the changed observations.
        const QString path = test::copyOfDemoPlant(name);
        PlantSession s(QStringLiteral("KORVO"), 1, path);
        // The fixed words come first and longText is appended to them. The analytic test looks for
        // "Entregar na doca 3" as a whole text and therefore passes no longText.
        s.exec({QStringLiteral("UPDATE KORVO_VEN.PEDIDO SET OBSERVACAO = 'Entregar na doca 3' || "
                               ":LONGO WHERE SEQUENCIAL_ROMANEIO = 1")},
               {{QStringLiteral("LONGO"), platform::db::FieldType::String, platform::db::Value::text(longText)}});
        // This has to follow the update above, which fills the observation of the whole load list.
        // Clearing the lowest order number afterwards leaves exactly one order of the list without
        // an observation.
        s.exec({QStringLiteral("UPDATE KORVO_VEN.PEDIDO SET OBSERVACAO = NULL WHERE SEQUENCIAL_PEDIDO = "
                               "(SELECT MIN(SEQUENCIAL_PEDIDO) FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 1)")});
        return path;
    }
};

TEST_F(ShippingLayout, AnalyticObservationOnlyWhenAskedAndPresent)
{
    PlantSession plant(QStringLiteral("KORVO"), 1, plantWithObservations(QStringLiteral("obs_analitico")));
    // COUNT(*) takes each order while COUNT(OBSERVACAO) skips the NULL ones, so the two columns
    // differ by the orders without an observation. EXISTS keeps to orders that have lots, which
    // are the ones the printed captions are compared with.
    const auto orders = plant.rows(QStringList{QStringLiteral(
        "SELECT COUNT(*), COUNT(OBSERVACAO) FROM KORVO_VEN.PEDIDO P WHERE SEQUENCIAL_ROMANEIO = 1 AND EXISTS (SELECT 1 "
        "FROM KORVO_VEN.ITEM_PEDIDO IP, KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
        "AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO)")});
    const long withObservation = long(orders[0][1].asFloat());
    ASSERT_GT(orders[0][0].asFloat(), orders[0][1].asFloat()) << "the fixture needs an order without observation";
    ASSERT_GT(withObservation, 0);

    for (bool asked : {false, true}) {
        ShippingReport r;
        r.setLogoSource([] { return std::nullopt; });
        ASSERT_TRUE(r.open(request(loadList(1, PrintType::Analitico), asked)));
        const auto texts = layOut(r.report());
        // With the switch off nothing may appear, although the data has observations. With it on,
        // the order whose observation is NULL must not leave an empty caption behind.
        EXPECT_EQ(count(texts, QStringLiteral("Observação:")), asked ? withObservation : 0) << "asked " << asked;
        EXPECT_EQ(count(texts, QStringLiteral("Entregar na doca 3")), asked ? withObservation : 0);
    }
}

TEST_F(ShippingLayout, SummaryOrderRegionFollowsTheOrderFilter)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    // An order taken from load list 1 itself, so that the two filters set below agree and the
    // report is not empty.
    const double pedido =
        plant
            .rows(QStringList{QStringLiteral(
                "SELECT MIN(SEQUENCIAL_PEDIDO) FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 1")})[0][0]
            .asFloat();

    ShippingFilter both = loadList(1, PrintType::Sintetico);
    both.pedido = {true, pedido};
    ShippingReport r;
    r.setLogoSource([] { return std::nullopt; });
    ASSERT_TRUE(r.open(request(both, false)));
    auto texts = layOut(r.report());
    // The limit is a little higher than kBelowHeader on purpose. The caption is expected at 1.6771
    // in plus 0.5 mm, about 1.6968 in under the header's top, which kBelowHeader at 1.6979 in
    // would just exclude.
    const Text* cliente = find(texts, QStringLiteral("Cliente:"), mm(6.35) + inches(1.6));
    ASSERT_NE(cliente, nullptr);
    // The region sits 1.6771 in below the header's top, the body below 2.5104 in.
    EXPECT_NEAR(cliente->y, mm(6.35) + inches(1.6771) + mm(0.5), mm(0.2));
    EXPECT_NE(find(texts, QStringLiteral("Placa:")), nullptr);
    // The header prints the order's sales region name beside "Pedido:", not its number.
    const QString regionName = nameDisplay(LookupField::Pedido, FilterMode::Region, pedido);
    // An empty name could match any blank text on the page and make the search below prove
    // nothing.
    ASSERT_FALSE(regionName.isEmpty());
    const Text* pedidoCaption = find(texts, QStringLiteral("Pedido:"));
    ASSERT_NE(pedidoCaption, nullptr);
    EXPECT_NE(find(texts, regionName), nullptr);
    // With the order filter the load list's observation summary is not shown.
    EXPECT_EQ(find(texts, QStringLiteral("Observação:"), kBelowHeader + inches(1)), nullptr);

    ShippingReport plain;
    plain.setLogoSource([] { return std::nullopt; });
    ShippingFilter neither;
    neither.empresa = 1;
    neither.printType = PrintType::Sintetico;
    // Neither load list nor order is filtered here; the wide production date range selects the
    // rows instead.
    neither.romaneio = {};
    neither.producao = {true, test::days(2000, 1, 1), test::days(2100, 1, 1)};
    // The observation is asked for this time, so its absence below comes from the missing load
    // list filter and not from the switch.
    ASSERT_TRUE(plain.open(request(neither, true)));
    // Reassigning the vector invalidates the pointers found in the first layout; they must not be
    // used from here on.
    texts = layOut(plain.report());
    EXPECT_EQ(find(texts, QStringLiteral("Cliente:"), mm(6.35) + inches(1.6)), nullptr);
    EXPECT_EQ(find(texts, QStringLiteral("Observação:")), nullptr);
}

TEST_F(ShippingLayout, LoadListObservationsPushTheSlaughterLotsDown)
{
    // Starts with a colon because it is joined directly to "Entregar na doca 3", and is long
    // enough to need wrapping.
    const QString longText = QStringLiteral(
        ": conferir lacres, temperatura da carga e documentos do motorista antes da "
        "saída, avisar o cliente por telefone e registrar a hora de chegada.");
    PlantSession plant(QStringLiteral("KORVO"), 1, plantWithObservations(QStringLiteral("obs_sintetico"), longText));
    // Counts the orders of the load list whether or not they have lots, unlike the count in the
    // analytic test.
    const long orders = long(plant
                                 .rows(QStringList{QStringLiteral(
                                     "SELECT COUNT(*) FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 1")})[0][0]
                                 .asFloat());

    double lotsWithout = 0;
    // The pass without observations has to run first: it records where the lots stand, and the
    // second pass measures its shift against that.
    for (bool asked : {false, true}) {
        ShippingReport r;
        r.setLogoSource([] { return std::nullopt; });
        ASSERT_TRUE(r.open(request(loadList(1, PrintType::Sintetico), asked)));
        const auto texts = layOut(r.report());
        const Text* lots = find(texts, QStringLiteral("Fecha Prod."));
        ASSERT_NE(lots, nullptr);
        // The order number follows the prefix in the same text, so an exact match with find or
        // count would not work here.
        long pedidoLines = std::count_if(texts.begin(), texts.end(),
                                         [](const Text& t) { return t.text.startsWith(QLatin1String("(Pedido: ")); });
        if (!asked) {
            EXPECT_EQ(pedidoLines, 0);
            // Page and y are folded into one position that grows through the document: y 300 on
            // page 1 becomes 1000300, beyond anything on page 0. This holds as long as y stays
            // under a million dots.
            lotsWithout = lots->y + lots->page * 1e6;
            continue;
        }
        // One line per order of the load list (an order without observation too), each
        // long one wrapped, and the sub-report below the last of them.
        EXPECT_EQ(pedidoLines, orders);
        double lastObservation = 0;
        for (const Text& t : texts)
            if (t.page == lots->page && t.y < lots->y && t.y > lastObservation && t.x > mm(20) && t.y > kBelowHeader)
                lastObservation = t.y;
        // Each order must take at least 3.5 mm. With four orders the lots have to stand more than
        // 14 mm lower than before, or on a later page.
        EXPECT_GT(lots->y + lots->page * 1e6, lotsWithout + mm(3.5) * double(orders));
        EXPECT_GT(lots->y, lastObservation);
    }
}

TEST_F(ShippingLayout, SummaryBreakByOrder)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    ShippingFilter f = loadList(1, PrintType::Sintetico);
    f.quebra = Quebra::Pedido;
    ShippingReport r;
    r.setLogoSource([] { return std::nullopt; });
    ASSERT_TRUE(r.open(request(f, false)));
    const auto texts = layOut(r.report());
    // DISTINCT is needed because the joins repeat an order for each of its items and lots.
    const auto orders = plant.rows(QStringList{QStringLiteral(
        "SELECT DISTINCT P.SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
        "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE P.SEQUENCIAL_ROMANEIO = 1 AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
        "AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO")});
    // With a single order there would be no change of break to observe.
    ASSERT_GT(orders.size(), 1u);
    // Each break header shows "Pedido:" and the order number on its line; a break that
    // goes on to the next page shows it again there, under the page header.
    QStringList printed;
    std::set<int> pagesWithCaption;
    for (const Text& caption : texts) {
        // Captions down to kBelowHeader belong to the page header's own fields, not to a break.
        if (caption.text != QLatin1String("Pedido:") || caption.y <= kBelowHeader)
            continue;
        pagesWithCaption.insert(caption.page);
        // The number is recognised by position: same page, within one dot of the caption's line,
        // and less than 40 mm to its right.
        for (const Text& t : texts)
            if (t.page == caption.page && std::abs(t.y - caption.y) < 1 && t.x > caption.x && t.x < caption.x + mm(40))
                printed << t.text;
    }
    // A break that continues on another page prints its number again, so repeats are dropped
    // before comparing.
    printed.removeDuplicates();
    QStringList expected;
    for (const auto& o : orders)
        expected << o[0].asString();
    // Both lists are sorted as text, "10" before "9", which is harmless because they are sorted
    // alike. The comparison covers which orders are printed, not their sequence.
    printed.sort();
    expected.sort();
    EXPECT_EQ(printed, expected);
    // Every page before the grand total is inside some break.
    const Text* total = find(texts, QStringLiteral("Total Geral:"));
    ASSERT_NE(total, nullptr);
    // The page of the grand total is left out, since it may hold no break header.
    for (int p = 0; p < total->page; ++p)
        EXPECT_TRUE(pagesWithCaption.count(p)) << "page " << p + 1;
    // The match is on the whole text, so the footer's "Total da Linha:" is not counted here.
    EXPECT_EQ(count(texts, QStringLiteral("Linha:"), kBelowHeader), 0);
    // The footer keeps its caption when the break is by order.
    EXPECT_EQ(count(texts, QStringLiteral("Total da Linha:")), long(orders.size()));
}

TEST_F(ShippingLayout, ColumnSwitchesAndEmptyResult)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    ShippingFilter f = loadList(1, PrintType::Analitico);
    f.rastreabilidade = true;
    ShippingReport r;
    r.setLogoSource([] { return std::nullopt; });
    r.setColumnCaption(ColumnCaption::DataProducao);
    PrintRequest req = request(f, false);
    req.coluna = ColumnCaption::DataProducao;
    ASSERT_TRUE(r.open(req));
    auto texts = layOut(r.report());
    EXPECT_NE(find(texts, QStringLiteral("Rastreabilidade - Abate")), nullptr);
    EXPECT_NE(find(texts, QStringLiteral("Data Produção")), nullptr);
    EXPECT_EQ(find(texts, QStringLiteral("Desossa/Embalagem")), nullptr);
    // The highest page index plus one is the page count. If the last index is 11, the text "Página
    // 12 de 12" must exist, which also shows that the total was resolved.
    const int pages = 1 + std::max_element(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
                              return a.page < b.page;
                          })->page;
    EXPECT_NE(find(texts, QStringLiteral("Página %1 de %2").arg(pages).arg(pages)), nullptr);

    // The window's default state: load list 0 finds nothing and writes nothing.
    ShippingReport empty;
    EXPECT_FALSE(empty.open(request(loadList(0, PrintType::Analitico), false)));
}

// The report is named after the title it prints, not "Report": the PDF's title and the
// file that print to file proposes carry it.
TEST_F(ShippingLayout, ReportIsNamedAfterTheTitleItPrints)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    struct Case {
        PrintType type;
        QString titulo;
        QString name;
    };
    // The last two cases differ from the defaults: a title of the user's own is taken over as it
    // is, while one of blanks falls back to the name of the print type.
    const Case cases[] = {
        {PrintType::Analitico, defaultTitle(PrintType::Analitico),
         QStringLiteral("Conferência de Expedição - Analítico")},
        {PrintType::Sintetico, defaultTitle(PrintType::Sintetico),
         QStringLiteral("Conferência de Expedição - Sintético")},
        {PrintType::Sintetico, QStringLiteral("Expedição da semana"), QStringLiteral("Expedição da semana")},
        {PrintType::Analitico, QStringLiteral("  "), QStringLiteral("Conferência de Expedição - Analítico")},
    };
    for (const Case& c : cases) {
        ShippingReport r;
        r.setLogoSource([] { return std::nullopt; });
        PrintRequest req = request(loadList(1, c.type), false);
        req.titulo = c.titulo;
        ASSERT_TRUE(r.open(req));
        EXPECT_EQ(r.report().documentName(), c.name) << c.titulo.toStdString();
        // The generator is not run; the document must carry its title as soon as it is
        // constructed.
        Generator gen(r.report());
        EXPECT_EQ(gen.document().title, c.name);
    }
}

TEST_F(ShippingLayout, LogoReadOncePerReportObject)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    int reads = 0;
    ShippingReport r;
    r.setLogoSource([&]() -> std::optional<QImage> {
        // Counted before the throw, so a failed attempt is a read too. The failure must neither
        // stop the print nor be tried again on the second open.
        ++reads;
        throw std::runtime_error("logo unreadable");
    });
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(r.open(request(loadList(1, PrintType::Analitico), false)));
        EXPECT_FALSE(layOut(r.report()).empty());
    }
    EXPECT_EQ(reads, 1);
}

}  // namespace

namespace {

TEST_F(ShippingLayout, CancelStopsAndLeavesThePreviousFile)
{
    PlantSession plant(QStringLiteral("KORVO"), 1);
    // A range of dates instead of one load list, because the report must be longer than two pages
    // for the cancellation below.
    ShippingFilter whole;
    whole.empresa = 1;
    whole.romaneio = {};
    whole.producao = {true, test::days(2000, 1, 1), test::days(2100, 1, 1)};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    {
        QFile previous(pdf);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous report");
    }

    // Cancelled while the statement runs: nothing is opened; the next open works.
    ShippingReport r;
    r.setLogoSource([] { return std::nullopt; });
    int queryCalls = 0;
    // Returning false cancels. The first call of the query stage is let through and the second
    // refused, which proves that the callback is asked repeatedly before the open completes.
    r.setProgress([&](PrintStage stage, long long, int) { return !(stage == PrintStage::Query && ++queryCalls >= 2); });
    EXPECT_THROW(r.open(request(whole, false)), PrintCancelled);
    EXPECT_GE(queryCalls, 2);

    // Cancelled on the second page: the previous file stays, no partial file is left.
    std::vector<int> pagesSeen;
    // Replaces the callback that cancelled the query, so the open below can succeed. This one lets
    // page counts 0 and 1 pass and refuses at 2, when the PDF is already being written.
    r.setProgress([&](PrintStage stage, long long, int pages) {
        if (stage == PrintStage::Layout)
            pagesSeen.push_back(pages);
        return pages < 2;
    });
    ASSERT_TRUE(r.open(request(whole, false)));
    EXPECT_THROW(r.writePdf(pdf), PrintCancelled);
    ASSERT_FALSE(pagesSeen.empty());
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("previous report"));
    // Hidden files are listed too, so a temporary file left beside r.pdf would raise the count to
    // 2.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Not cancelled: the file is replaced by the whole report.
    r.setProgress({});
    ASSERT_TRUE(r.open(request(whole, false)));
    EXPECT_GT(r.writePdf(pdf), 2);
    // The handle was opened on the previous file and read to its end. Closing and opening it again
    // by name reads what writePdf has put there.
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("%PDF-"));
}

}  // namespace
