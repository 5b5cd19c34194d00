// Layout of banded reports, checked on the laid-out pages (texts and their positions).

#include "platform/format/format.h"
#include "platform/report/generator.h"
#include "platform/report/report.h"
#include "platform/report/text.h"

#include "report_test_support.h"

#include <QFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform::report;
using reporttest::allLines;
using reporttest::pageLines;
using reporttest::topOf;

namespace {

const QString kWeight = QStringLiteral("#,0.000;-#,0.000");

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { platform::format::setModuleSettings(platform::format::FormatSettings::brazil()); }

    // A4 report with a one-line page header "Cabecalho" and a detail line per row.
    void basicReport(Report& r, const QString& detailField)
    {
        r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
        r.pageHeader().setHeight(mm(8));
        r.pageHeader().addLabel(QStringLiteral("Cabecalho"), 0, 0, mm(60), mm(5));
        r.detail().setHeight(mm(4));
        r.detail().addField(detailField, 0, 0, mm(40), mm(4));
    }

    static QStringList linesStartingWith(const QStringList& lines, const QString& prefix)
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out.push_back(l);
        return out;
    }
};

TEST_F(LayoutTest, ArialResolvesToTheMetricCompatibleFamily)
{
    EXPECT_EQ(resolvedFamily(QFont(QStringLiteral("Arial"))), QStringLiteral("Liberation Sans"));
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    EXPECT_EQ(resolvedFamily(bold), QStringLiteral("Liberation Sans"));
}

// Sums per group restart with their group; the overall sum runs through; footers print
// the values of the group's last row.
TEST_F(LayoutTest, GroupBreaksAndRestartingSums)
{
    MemoryPipeline data({QStringLiteral("REGIAO"), QStringLiteral("CLIENTE"), QStringLiteral("PESO")});
    const std::vector<std::tuple<QString, QString, double>> rows = {
        {QStringLiteral("A"), QStringLiteral("c1"), 1.5},  {QStringLiteral("A"), QStringLiteral("c1"), 2.0},
        {QStringLiteral("A"), QStringLiteral("c2"), 3.0},  {QStringLiteral("B"), QStringLiteral("c3"), 4.25},
        {QStringLiteral("B"), QStringLiteral("c3"), 0.25}, {QStringLiteral("C"), QStringLiteral("c3"), 1000.0},
    };
    for (const auto& [reg, cli, peso] : rows)
        data.addRow({reg, cli, peso});

    Report r;
    basicReport(r, QStringLiteral("CLIENTE"));
    r.setPipeline(&data);
    Group& outer = r.addGroup(QStringLiteral("REGIAO"));
    Group& inner = r.addGroup(QStringLiteral("CLIENTE"));
    outer.header().setHeight(mm(5));
    outer.header().addLabel(QStringLiteral("Regiao"), 0, 0, mm(20), mm(4));
    outer.header().addField(QStringLiteral("REGIAO"), mm(25), 0, mm(20), mm(4));
    inner.footer().setHeight(mm(5));
    inner.footer().addLabel(QStringLiteral("Total cliente"), 0, 0, mm(30), mm(4));
    inner.footer().addField(QStringLiteral("CLIENTE"), mm(35), 0, mm(10), mm(4));
    inner.footer().addSum(QStringLiteral("PESO"), &inner, mm(50), 0, mm(30), mm(4))->setDisplayFormat(kWeight);
    outer.footer().setHeight(mm(5));
    outer.footer().addLabel(QStringLiteral("Total regiao"), 0, 0, mm(30), mm(4));
    outer.footer().addField(QStringLiteral("REGIAO"), mm(35), 0, mm(10), mm(4));
    outer.footer().addSum(QStringLiteral("PESO"), &outer, mm(50), 0, mm(30), mm(4))->setDisplayFormat(kWeight);
    r.summary().setHeight(mm(5));
    r.summary().addLabel(QStringLiteral("Total Geral:"), 0, 0, mm(30), mm(4));
    r.summary().addSum(QStringLiteral("PESO"), nullptr, mm(50), 0, mm(30), mm(4))->setDisplayFormat(kWeight);

    Generator gen(r);
    gen.run();
    const QStringList lines = allLines(gen.document());
    EXPECT_EQ(linesStartingWith(lines, QStringLiteral("Total")),
              (QStringList{QStringLiteral("Total cliente c1 3,500"), QStringLiteral("Total cliente c2 3,000"),
                           QStringLiteral("Total regiao A 6,500"), QStringLiteral("Total cliente c3 4,500"),
                           QStringLiteral("Total regiao B 4,500"), QStringLiteral("Total cliente c3 1.000,000"),
                           QStringLiteral("Total regiao C 1.000,000"), QStringLiteral("Total Geral: 1.011,000")}));
    // Every row's detail line comes after its group headers.
    EXPECT_EQ(lines.mid(1, 4), (QStringList{QStringLiteral("Regiao A"), QStringLiteral("c1"), QStringLiteral("c1"),
                                            QStringLiteral("Total cliente c1 3,500")}));
    // A change of the outer field breaks the inner group too, although CLIENTE stays "c3".
    EXPECT_EQ(linesStartingWith(lines, QStringLiteral("Regiao")).size(), 3);
}

// A zero-height group prints nothing, leaves no gap, and still restarts the sums of the
// groups inside it (the product group that restarts the production-date totals).
TEST_F(LayoutTest, ZeroHeightGroupRestartsInnerSumsWithoutSpace)
{
    MemoryPipeline data({QStringLiteral("PRODUTO"), QStringLiteral("DATA"), QStringLiteral("PESO")});
    data.addRow({QStringLiteral("P1"), QStringLiteral("01/03"), 1.0});
    data.addRow({QStringLiteral("P1"), QStringLiteral("01/03"), 2.0});
    data.addRow({QStringLiteral("P2"), QStringLiteral("01/03"), 4.0});
    data.addRow({QStringLiteral("P2"), QStringLiteral("02/03"), 8.0});

    Report r;
    basicReport(r, QStringLiteral("PRODUTO"));
    r.setPipeline(&data);
    Group& product = r.addGroup(QStringLiteral("PRODUTO"));  // header and footer of height 0
    Group& date = r.addGroup(QStringLiteral("DATA"));
    date.footer().setHeight(mm(4));
    date.footer().addLabel(QStringLiteral("Total da Data"), 0, 0, mm(30), mm(4));
    date.footer().addSum(QStringLiteral("PESO"), &date, mm(50), 0, mm(30), mm(4))->setDisplayFormat(kWeight);
    Q_UNUSED(product);

    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    EXPECT_EQ(allLines(doc), (QStringList{QStringLiteral("Cabecalho"), QStringLiteral("P1"), QStringLiteral("P1"),
                                          QStringLiteral("Total da Data 3,000"), QStringLiteral("P2"),
                                          QStringLiteral("Total da Data 4,000"), QStringLiteral("P2"),
                                          QStringLiteral("Total da Data 8,000")}));
    // Lines follow each other at the bands' heights: nothing was reserved for the zero bands.
    const auto texts = reporttest::pageTexts(doc, 0);
    ASSERT_EQ(texts.size(), 11u);
    for (std::size_t i = 2; i < texts.size(); ++i) {
        if (texts[i].y == texts[i - 1].y)
            continue;  // label and sum of one footer
        EXPECT_NEAR(texts[i].y - texts[i - 1].y, mm(4), 0.01) << texts[i].text.toStdString();
    }
}

TEST_F(LayoutTest, EmptyDatasetPrintsOnePageWithHeaderAndZeroTotals)
{
    MemoryPipeline data({QStringLiteral("GRUPO"), QStringLiteral("PESO")});
    Report r;
    basicReport(r, QStringLiteral("PESO"));
    r.setPipeline(&data);
    Group& g = r.addGroup(QStringLiteral("GRUPO"));
    g.header().setHeight(mm(4));
    g.header().addLabel(QStringLiteral("Grupo"), 0, 0, mm(30), mm(4));
    g.footer().setHeight(mm(4));
    g.footer().addLabel(QStringLiteral("Total do grupo"), 0, 0, mm(30), mm(4));
    r.summary().setHeight(mm(5));
    r.summary().addLabel(QStringLiteral("Total Geral:"), 0, 0, mm(30), mm(4));
    r.summary().addSum(QStringLiteral("PESO"), nullptr, mm(50), 0, mm(30), mm(4))->setDisplayFormat(kWeight);
    r.pageFooter().setHeight(mm(5));
    auto* page = r.pageFooter().add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(100), 0, mm(40), mm(4));

    Generator gen(r);
    gen.run();
    ASSERT_EQ(gen.document().pageCount(), 1);
    EXPECT_EQ(pageLines(gen.document(), 0),
              (QStringList{QStringLiteral("Cabecalho"), QStringLiteral("Total Geral: 0,000"),
                           QStringLiteral("Página 1 de 1")}));
}

// "Page N of M": M is the final count on every page, the last page reads M of M.
TEST_F(LayoutTest, PageNumberOfPageCount)
{
    MemoryPipeline data({QStringLiteral("N")});
    for (int i = 1; i <= 150; ++i)
        data.addRow({QString::number(i)});
    Report r;
    basicReport(r, QStringLiteral("N"));
    r.setPipeline(&data);
    r.pageFooter().setHeight(mm(6));
    auto* page = r.pageFooter().add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Página %1 de %2"));
    page->setGeometry(mm(150), mm(1), mm(40), mm(4));
    page->setAlignment(Qt::AlignRight);

    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    // (297 - 20 - 8 - 6) mm of body holds 65 lines of 4 mm: 150 rows take three pages.
    ASSERT_EQ(doc.pageCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(pageLines(doc, p).back(), QStringLiteral("Página %1 de 3").arg(p + 1));
    EXPECT_EQ(pageLines(doc, 0).at(1), QStringLiteral("1"));
    EXPECT_EQ(pageLines(doc, 1).at(1), QStringLiteral("66"));
    EXPECT_EQ(pageLines(doc, 2).at(1), QStringLiteral("131"));
}

// A stretching memo taller than the room left splits between its lines: every line is
// printed once, in order, the rest continuing under the next page's header.
TEST_F(LayoutTest, MemoStretchesAcrossPageBreak)
{
    QStringList memoLines;
    for (int i = 1; i <= 40; ++i)
        memoLines.push_back(QStringLiteral("Linha %1").arg(i, 2, 10, QLatin1Char('0')));
    MemoryPipeline data({QStringLiteral("ID"), QStringLiteral("OBS")});
    data.addRow({QStringLiteral("pedido 1"), QStringLiteral("curta")});
    data.addRow({QStringLiteral("pedido 2"), memoLines.join(QStringLiteral("\r\n"))});
    data.addRow({QStringLiteral("pedido 3"), QStringLiteral("fim")});

    Report r;
    r.page().paperHeight = mm(100);
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    r.pageHeader().setHeight(mm(8));
    r.pageHeader().addLabel(QStringLiteral("Cabecalho"), 0, 0, mm(60), mm(5));
    r.setPipeline(&data);
    Band& d = r.detail();
    d.setHeight(mm(5));
    d.setDynamic(true);
    d.addField(QStringLiteral("ID"), 0, 0, mm(30), mm(4));
    auto* memo = d.add<Memo>(QStringLiteral("memo"));
    memo->setField(QStringLiteral("OBS"));
    memo->setGeometry(mm(40), 0, mm(100), mm(4));
    memo->setFont(9);

    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    ASSERT_GE(doc.pageCount(), 2);

    QStringList memoPrinted;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& t : reporttest::pageTexts(doc, p))
            if (t.text.startsWith(QStringLiteral("Linha")))
                memoPrinted.push_back(t.text);
    EXPECT_EQ(memoPrinted, memoLines);

    // Page 1 holds the first lines up to the bottom margin, page 2 continues right under
    // its header with the next line.
    const auto page1 = reporttest::pageTexts(doc, 0);
    const auto page2 = reporttest::pageTexts(doc, 1);
    double lastOnPage1 = 0;
    for (const auto& t : page1)
        lastOnPage1 = std::max(lastOnPage1, t.y);
    EXPECT_LE(lastOnPage1, mm(90));
    EXPECT_GT(lastOnPage1, mm(80));
    ASSERT_GE(page2.size(), 2u);
    EXPECT_TRUE(page2[1].text.startsWith(QStringLiteral("Linha")));
    EXPECT_NEAR(page2[1].y, mm(18), 1.0);
    EXPECT_EQ(topOf(doc, doc.pageCount() - 1, QStringLiteral("fim")) > 0, true);
}

struct RegionCase {
    const char* name;
    bool visible;
    bool collapse;
    double regionTopMm;
    double expectedInsideMm;  // top of the region's label in the band, -1 = not printed
    double expectedAfterMm;   // top of the label designed under the region
    double expectedBandMm;    // height the title band took
};

class RegionTest : public LayoutTest, public ::testing::WithParamInterface<RegionCase> {};

// A region hidden keeps its space unless it collapses; moved, its items move with it and a
// dynamic band grows to hold it.
TEST_P(RegionTest, HiddenOrMovedRegion)
{
    const RegionCase& c = GetParam();
    MemoryPipeline data({QStringLiteral("X")});
    data.addRow({QStringLiteral("linha de detalhe")});
    Report r;
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    r.setPipeline(&data);
    Band& t = r.title();
    t.setHeight(mm(16));
    t.setDynamic(true);
    auto* region = t.add<Region>(QStringLiteral("ppRegion1"));
    region->setGeometry(0, 0, mm(100), mm(10));
    region->addLabel(QStringLiteral("Dentro"), mm(5), mm(2), mm(40), mm(4));
    t.addLabel(QStringLiteral("Depois"), 0, mm(12), mm(40), mm(4));
    t.addLabel(QStringLiteral("Ao lado"), mm(120), mm(1), mm(40), mm(4));
    region->setVisible(c.visible);
    region->setCollapseWhenHidden(c.collapse);
    region->setTop(mm(c.regionTopMm));
    r.detail().setHeight(mm(4));
    r.detail().addField(QStringLiteral("X"), 0, 0, mm(40), mm(4));

    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    const double inside = topOf(doc, 0, QStringLiteral("Dentro"));
    if (c.expectedInsideMm < 0)
        EXPECT_LT(inside, 0);
    else
        EXPECT_NEAR(inside, mm(10 + c.expectedInsideMm), 0.5);
    EXPECT_NEAR(topOf(doc, 0, QStringLiteral("Depois")), mm(10 + c.expectedAfterMm), 0.5);
    EXPECT_NEAR(topOf(doc, 0, QStringLiteral("linha de detalhe")), mm(10 + c.expectedBandMm), 0.5);
    // Items beside the region never move.
    EXPECT_NEAR(topOf(doc, 0, QStringLiteral("Ao lado")), mm(11), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionTest,
                         ::testing::Values(RegionCase{"visible", true, false, 0, 2, 12, 16},
                                           RegionCase{"hiddenKeepsSpace", false, false, 0, -1, 12, 16},
                                           RegionCase{"hiddenCollapses", false, true, 0, -1, 2, 6},
                                           RegionCase{"movedDown", true, false, 20, 22, 12, 30},
                                           RegionCase{"movedAndHidden", false, false, 20, -1, 12, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sub-report placed under a region with a growing memo moves down by what the memo grew
// and prints its own title, rows and summary there.
TEST_F(LayoutTest, SubReportMovesDownUnderGrowingRegion)
{
    MemoryPipeline lots({QStringLiteral("LOTE"), QStringLiteral("QTD")});
    lots.addRow({QStringLiteral("L1"), 2.0});
    lots.addRow({QStringLiteral("L2"), 3.0});
    MemoryPipeline main({QStringLiteral("X")});
    main.addRow({QStringLiteral("x")});

    auto build = [&](Report& r, const QString& obs) {
        r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
        r.setPipeline(&main);
        Band& s = r.summary();
        s.setHeight(mm(20));
        s.setDynamic(true);
        auto* region = s.add<Region>(QStringLiteral("ppRegion2"));
        region->setGeometry(0, 0, mm(150), mm(6));
        region->addLabel(QStringLiteral("Observação:"), 0, 0, mm(25), mm(4));
        auto* memo = region->add<Memo>(QStringLiteral("memoObs"));
        memo->setText(obs);
        memo->setGeometry(mm(30), 0, mm(100), mm(5));
        auto* sub = s.add<SubReport>(QStringLiteral("resumo"));
        sub->setGeometry(0, mm(8), mm(150), mm(10));
        Report& child = sub->report();
        child.setPipeline(&lots);
        child.title().setHeight(mm(5));
        child.title().addLabel(QStringLiteral("Lote"), 0, 0, mm(20), mm(4));
        child.detail().setHeight(mm(4));
        child.detail().addField(QStringLiteral("LOTE"), 0, 0, mm(20), mm(4));
        child.summary().setHeight(mm(4));
        child.summary().addLabel(QStringLiteral("Soma"), 0, 0, mm(20), mm(4));
        child.summary().addSum(QStringLiteral("QTD"), nullptr, mm(25), 0, mm(20), mm(4));
    };

    Report shortObs;
    build(shortObs, QStringLiteral("uma linha"));
    Generator g1(shortObs);
    g1.run();
    Report longObs;
    build(longObs, QStringLiteral("um\ndois\ntres\nquatro\ncinco\nseis"));
    Generator g2(longObs);
    g2.run();

    const double titleShort = topOf(g1.document(), 0, QStringLiteral("Lote"));
    const double titleLong = topOf(g2.document(), 0, QStringLiteral("Lote"));
    EXPECT_NEAR(titleShort, mm(18), 0.5);
    // Six memo lines instead of one: the region grows by five line heights minus the memo's
    // spare design height, and the sub-report follows it down.
    const double lastMemoLine = topOf(g2.document(), 0, QStringLiteral("seis"));
    EXPECT_GT(titleLong, lastMemoLine);
    const double lineHeight = topOf(g2.document(), 0, QStringLiteral("dois"))
                              - topOf(g2.document(), 0, QStringLiteral("um"));
    EXPECT_NEAR(titleLong - titleShort, 6 * lineHeight - mm(5), 1.0);
    EXPECT_EQ(pageLines(g2.document(), 0).mid(6), (QStringList{QStringLiteral("Lote"), QStringLiteral("L1"),
                                                               QStringLiteral("L2"), QStringLiteral("Soma 5")}));
}

struct NewPageCase {
    const char* name;
    bool inSubReport;
    bool newPage;
    std::vector<QStringList> pages;
};

class GroupNewPageTest : public LayoutTest, public ::testing::WithParamInterface<NewPageCase> {};

// A group that starts a new page does so for each group after the first, also when the
// report is a sub-report: the band holding it breaks there.
TEST_P(GroupNewPageTest, EachGroupAfterTheFirstOnItsOwnPage)
{
    const NewPageCase& c = GetParam();
    MemoryPipeline rows({QStringLiteral("GRUPO"), QStringLiteral("ITEM")});
    for (const auto& [g, item] : {std::pair{"A", "a1"}, {"A", "a2"}, {"B", "b1"}, {"C", "c1"}})
        rows.addRow({QString::fromLatin1(g), QString::fromLatin1(item)});
    auto grouped = [&](Report& r) {
        r.setPipeline(&rows);
        Group& g = r.addGroup(QStringLiteral("GRUPO"));
        g.setStartNewPage(c.newPage);
        g.header().setHeight(mm(5));
        g.header().addLabel(QStringLiteral("Grupo"), 0, 0, mm(20), mm(4));
        g.header().addField(QStringLiteral("GRUPO"), mm(25), 0, mm(20), mm(4));
        r.detail().setHeight(mm(4));
        r.detail().addField(QStringLiteral("ITEM"), mm(5), 0, mm(20), mm(4));
    };
    Report r;
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    r.pageHeader().setHeight(mm(8));
    r.pageHeader().addLabel(QStringLiteral("Cabecalho"), 0, 0, mm(60), mm(5));
    MemoryPipeline one({QStringLiteral("X")});
    if (c.inSubReport) {
        one.addRow({QStringLiteral("x")});
        r.setPipeline(&one);
        Band& s = r.summary();
        s.setHeight(mm(20));
        s.setDynamic(true);
        s.addLabel(QStringLiteral("Resumo"), 0, 0, mm(30), mm(4));
        auto* sub = s.add<SubReport>();
        sub->setGeometry(0, mm(5), mm(150), mm(10));
        grouped(sub->report());
        s.addLabel(QStringLiteral("Fim"), 0, mm(16), mm(30), mm(4));
    } else {
        grouped(r);
    }
    Generator gen(r);
    gen.run();
    std::vector<QStringList> pages;
    for (int p = 0; p < gen.document().pageCount(); ++p)
        pages.push_back(pageLines(gen.document(), p));
    EXPECT_EQ(pages, c.pages);
}

const QString kCab = QStringLiteral("Cabecalho");
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupNewPageTest,
    ::testing::Values(NewPageCase{"report",
                                  false,
                                  true,
                                  {{kCab, QStringLiteral("Grupo A"), QStringLiteral("a1"), QStringLiteral("a2")},
                                   {kCab, QStringLiteral("Grupo B"), QStringLiteral("b1")},
                                   {kCab, QStringLiteral("Grupo C"), QStringLiteral("c1")}}},
                      NewPageCase{"subReport",
                                  true,
                                  true,
                                  {{kCab, QStringLiteral("Resumo"), QStringLiteral("Grupo A"), QStringLiteral("a1"),
                                    QStringLiteral("a2")},
                                   {kCab, QStringLiteral("Grupo B"), QStringLiteral("b1")},
                                   {kCab, QStringLiteral("Grupo C"), QStringLiteral("c1"), QStringLiteral("Fim")}}},
                      NewPageCase{"subReportWithoutBreaks",
                                  true,
                                  false,
                                  {{kCab, QStringLiteral("Resumo"), QStringLiteral("Grupo A"), QStringLiteral("a1"),
                                    QStringLiteral("a2"), QStringLiteral("Grupo B"), QStringLiteral("b1"),
                                    QStringLiteral("Grupo C"), QStringLiteral("c1"), QStringLiteral("Fim")}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReprintCase {
    const char* name;
    bool outer, inner;
    QStringList page2Heading;  // page 2 down to the memo's continuation
};

class ReprintHeaderTest : public LayoutTest, public ::testing::WithParamInterface<ReprintCase> {};

// A memo split across pages carries its groups over: the headers that repeat print again
// under the page header, before the memo goes on; the others do not.
TEST_P(ReprintHeaderTest, MemoSplitReprintsRepeatingGroupHeaders)
{
    const ReprintCase& c = GetParam();
    QStringList memoLines;
    for (int i = 1; i <= 40; ++i)
        memoLines.push_back(QStringLiteral("Texto %1").arg(i, 2, 10, QLatin1Char('0')));
    MemoryPipeline data({QStringLiteral("PEDIDO"), QStringLiteral("SETOR"), QStringLiteral("OBS")});
    data.addRow({QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("curta")});
    data.addRow({QStringLiteral("1"), QStringLiteral("S1"), memoLines.join(QLatin1Char('\n'))});
    Report r;
    r.page().paperHeight = mm(100);
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    r.pageHeader().setHeight(mm(8));
    r.pageHeader().addLabel(kCab, 0, 0, mm(60), mm(5));
    r.setPipeline(&data);
    Group& outer = r.addGroup(QStringLiteral("PEDIDO"));
    outer.setReprintHeader(c.outer);
    outer.header().setHeight(mm(5));
    outer.header().addLabel(QStringLiteral("Pedido"), 0, 0, mm(20), mm(4));
    outer.header().addField(QStringLiteral("PEDIDO"), mm(25), 0, mm(20), mm(4));
    Group& inner = r.addGroup(QStringLiteral("SETOR"));
    inner.setReprintHeader(c.inner);
    inner.header().setHeight(mm(5));
    inner.header().addLabel(QStringLiteral("Setor"), 0, 0, mm(20), mm(4));
    inner.header().addField(QStringLiteral("SETOR"), mm(25), 0, mm(20), mm(4));
    Band& d = r.detail();
    d.setHeight(mm(5));
    d.setDynamic(true);
    auto* memo = d.add<Memo>();
    memo->setField(QStringLiteral("OBS"));
    memo->setGeometry(mm(40), 0, mm(100), mm(4));
    memo->setFont(9);

    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    ASSERT_GE(doc.pageCount(), 2);
    QStringList memoPrinted;
    for (const QString& line : allLines(doc))
        if (line.startsWith(QStringLiteral("Texto")))
            memoPrinted.push_back(line);
    EXPECT_EQ(memoPrinted, memoLines);
    const QStringList page2 = pageLines(doc, 1);
    const qsizetype cont = page2.indexOf(QRegularExpression(QStringLiteral("Texto \\d+")));
    ASSERT_GT(cont, 0);
    EXPECT_EQ(page2.mid(0, cont), c.page2Heading);
    // The memo goes on right under what was reprinted.
    const double expectedTop = mm(10 + 8) + mm(5) * (c.page2Heading.size() - 1);
    EXPECT_NEAR(topOf(doc, 1, page2[cont]), expectedTop, 1.0);
    // The first page shows each header once.
    EXPECT_EQ(pageLines(doc, 0).mid(0, 4),
              (QStringList{kCab, QStringLiteral("Pedido 1"), QStringLiteral("Setor S1"), QStringLiteral("curta")}));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ReprintHeaderTest,
    ::testing::Values(ReprintCase{"none", false, false, {kCab}},
                      ReprintCase{"outerOnly", true, false, {kCab, QStringLiteral("Pedido 1")}},
                      ReprintCase{"both", true, true, {kCab, QStringLiteral("Pedido 1"), QStringLiteral("Setor S1")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Band handlers run before each print of their band and see the row it belongs to.
TEST_F(LayoutTest, BeforePrintEventsSeeTheirRow)
{
    MemoryPipeline data({QStringLiteral("PEDIDO"), QStringLiteral("OBS")});
    data.addRow({QStringLiteral("1"), QVariant()});
    data.addRow({QStringLiteral("2"), QStringLiteral("com observação")});
    Report r;
    basicReport(r, QStringLiteral("PEDIDO"));
    r.setPipeline(&data);
    int reportEvents = 0;
    r.beforePrint = [&](Report&) { ++reportEvents; };
    Group& g = r.addGroup(QStringLiteral("PEDIDO"));
    g.header().setHeight(mm(4));
    g.header().setDynamic(true);
    auto* caption = g.header().addLabel(QStringLiteral("Observação:"), 0, 0, mm(25), mm(4));
    auto* memo = g.header().add<Memo>();
    memo->setField(QStringLiteral("OBS"));
    memo->setGeometry(mm(30), 0, mm(80), mm(4));
    g.header().beforePrint = [&](Band&) {
        const bool show = !r.isFieldNull(QStringLiteral("OBS"));
        caption->setVisible(show);
        memo->setVisible(show);
    };
    Generator gen(r);
    gen.run();
    EXPECT_EQ(reportEvents, 1);
    EXPECT_EQ(allLines(gen.document()),
              (QStringList{QStringLiteral("Cabecalho"), QStringLiteral("1"),
                           QStringLiteral("Observação: com observação"), QStringLiteral("2")}));
}

// A field's text follows its value and its display format on every row, whatever came on
// the row before: equal values of another kind, numbers equal but for their sign, the same
// text again, a format changed by the band's handler between two equal values.
TEST_F(LayoutTest, FieldTextsFollowEveryRowsValueAndFormat)
{
    struct Row {
        QVariant value;
        const char* format;
    };
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC);
    const Row rows[] = {
        {1.5, "0.000"},
        {1.5, "0.000"},
        {1.5, "0.0"},  // the format changes, the value does not
        {1.0, "0.0"},
        {QVariant::fromValue<qlonglong>(1), "0.0"},
        {QStringLiteral("1,0"), "0.0"},
        {QStringLiteral("1,0"), "0.0"},
        {-0.0, "0.0;-0.0;zero"},
        {0.0, "0.0;-0.0;zero"},
        {QVariant(), "0.0"},
        {noon, "dd/mm/yyyy hh:nn"},
        {noon.addSecs(60), "dd/mm/yyyy hh:nn"},
        {noon.addSecs(60), "dd/mm/yyyy"},
        {QDateTime(), "dd/mm/yyyy"},
        {2.0, ""},
    };
    MemoryPipeline data({QStringLiteral("N"), QStringLiteral("V")});
    for (std::size_t i = 0; i < std::size(rows); ++i)
        data.addRow({QVariant::fromValue<qlonglong>(static_cast<qlonglong>(i)), rows[i].value});
    Report r;
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    r.setPipeline(&data);
    r.detail().setHeight(mm(4));
    r.detail().addField(QStringLiteral("N"), 0, 0, mm(10), mm(4));
    DataField* field = r.detail().addField(QStringLiteral("V"), mm(20), 0, mm(60), mm(4));
    r.detail().beforePrint = [&](Band&) {
        const auto i = static_cast<std::size_t>(r.fieldValue(QStringLiteral("N")).toLongLong());
        field->setDisplayFormat(QString::fromLatin1(rows[i].format));
    };
    Generator gen(r);
    gen.run();
    QStringList expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QString text = formatValue(rows[i].value, QString::fromLatin1(rows[i].format));
        expected.push_back(text.isEmpty() ? QString::number(i) : QString::number(i) + u' ' + text);
    }
    EXPECT_EQ(allLines(gen.document()), expected);
    EXPECT_EQ(expected[2], QStringLiteral("2 1,5"));
    EXPECT_EQ(expected[8], QStringLiteral("8 zero"));
}

// Step-wise generation (the preview) gives the first page before the data ends and the
// same pages as a full run.
TEST_F(LayoutTest, StepwiseGenerationShowsFirstPageEarly)
{
    MemoryPipeline data({QStringLiteral("N")});
    for (int i = 1; i <= 1000; ++i)
        data.addRow({QString::number(i)});
    Report r;
    basicReport(r, QStringLiteral("N"));
    r.setPipeline(&data);
    Generator gen(r);
    gen.runUntil(1);
    EXPECT_EQ(gen.completedPages(), 1);
    EXPECT_FALSE(gen.finished());
    EXPECT_EQ(pageLines(gen.document(), 0).at(1), QStringLiteral("1"));
    gen.run();
    EXPECT_TRUE(gen.document().complete);
    EXPECT_EQ(gen.completedPages(), gen.document().pageCount());
    EXPECT_EQ(gen.document().pageCount(), 15);  // 1000 rows at 67 a page
}

}  // namespace
