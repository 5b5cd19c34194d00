// The printed figures of the shipping report against sums computed by the database over
// the same rows: every group total, every "Total Geral" and the slaughter-lot lines are
// read back from the PDF (pdftotext) and compared with an aggregate of the composed
// statement. Then the layout rules that decide what a page shows.
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"
#include "tests/shipping/demo_plant.h"

#include "platform/report/generator.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument's type. These macros put the
// overloads where Qt's classes are, also when Qt was built inside a namespace, and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// One entry on each line, so two long lists can be compared by eye in a failure.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral("\n  ")).toStdString(); }
QT_END_NAMESPACE

namespace {

using namespace shipping;
using platform::db::Value;
using shipping::test::PlantSession;

// Number tokens as the layouts print them (Brazilian separators).
const QRegularExpression kNumber(
    QStringLiteral("(?<![\\w/:.,-])-?(?:\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,\\d+)?(?![\\w/:])"));

// Reads the printed figures of one line as numbers. Dates and times yield none, because kNumber
// refuses digits that touch '/' or ':'.
std::vector<double> numbersIn(const QString& line)
{
    std::vector<double> out;
    for (auto it = kNumber.globalMatch(line); it.hasNext();) {
        QString t = it.next().captured(0);
        // The dots go first, as thousands separators, and then the comma becomes the decimal
        // point: "1.234,5" turns into "1234,5" and "1234.5". The other way round the decimal point
        // would be removed too.
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        out.push_back(t.toDouble());
    }
    return out;
}

// Text of all pages in order. -layout keeps the columns of a printed row on one line, which the
// searches below depend on.
QStringList pdfLines(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// The four sums of every line that carries `caption`, in page order.
std::vector<std::vector<double>> totalsAfter(const QStringList& lines, const QString& caption)
{
    std::vector<std::vector<double>> out;
    for (const QString& l : lines) {
        const qsizetype at = l.indexOf(caption);
        // Only what stands after the caption is read, so figures further left on the line do not
        // count. A date there is skipped by kNumber.
        if (at >= 0)
            out.push_back(numbersIn(l.mid(at + caption.size())));
    }
    return out;
}

// Lines made of exactly four numbers: the summary layout's product totals.
std::vector<std::vector<double>> bareTotals(const QStringList& lines)
{
    // Digits, blanks and separators only, so a line with any letter or a '/' is no bare total. The
    // test for four numbers then drops page numbers and the like.
    static const QRegularExpression onlyNumbers(QStringLiteral("^[\\s\\d.,-]+$"));
    std::vector<std::vector<double>> out;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty() && onlyNumbers.match(l).hasMatch() && numbersIn(l).size() == 4)
            out.push_back(numbersIn(l));
    return out;
}

// The composed statement without its ordering, so the database can aggregate its rows.
QStringList withoutOrderBy(const Statement& s)
{
    // Cuts at the first line that begins with ORDER BY and drops all that follows. The statement
    // must therefore keep its ordering at the end and at the start of a line.
    QStringList lines;
    for (const QString& l : s.sql) {
        if (l.trimmed().startsWith(QLatin1String("ORDER BY")))
            break;
        lines << l;
    }
    return lines;
}

// Wraps the composed statement in an outer SELECT and lets the database add up net weight, gross
// weight, lot quantity and quantity for each group. Without keys there is one group, the grand
// total. `order` must give the order in which the groups appear on the pages.
std::vector<std::vector<double>> sumsBy(PlantSession& plant, const Statement& composed, const QString& keys,
                                        const QString& order)
{
    // A copy, so whatever the statement carries besides its text goes along with the new text.
    Statement s = composed;
    s.sql = QStringList{QStringLiteral("SELECT ") + (keys.isEmpty() ? QString() : keys + QStringLiteral(", "))
                        + QStringLiteral("SUM(PESO), SUM(PESO_BRUTO), SUM(QTDE_LOTE), SUM(QUANTIDADE) FROM (")}
            + withoutOrderBy(composed) + QStringList{QStringLiteral(") X")};
    if (!keys.isEmpty())
        s.sql << QStringLiteral("GROUP BY ") + keys << QStringLiteral("ORDER BY ") + order;
    std::vector<std::vector<double>> out;
    // The key columns come first in each row and are not sums: "QUEBRA_REL, COD_PRODUTO" has one
    // comma, so two are skipped. Keys must be plain column names, since a comma inside a function
    // call would be counted too; conversions belong in `order`.
    const int skip = keys.isEmpty() ? 0 : int(keys.count(QLatin1Char(',')) + 1);
    for (const auto& row : plant.rows(s)) {
        std::vector<double> v;
        // A sum over nothing but nulls is null in SQL and is taken as zero.
        for (std::size_t i = std::size_t(skip); i < row.size(); ++i)
            v.push_back(row[i].isNull() ? 0.0 : row[i].asFloat());
        out.push_back(v);
    }
    return out;
}

// Pairs the totals by position, so both sides must be in page order. An ASSERT here leaves this
// helper, not the test that called it.
void expectSameTotals(const std::vector<std::vector<double>>& printed, const std::vector<std::vector<double>>& expected,
                      const QString& what)
{
    ASSERT_EQ(printed.size(), expected.size()) << what.toStdString();
    for (std::size_t i = 0; i < printed.size(); ++i) {
        ASSERT_EQ(printed[i].size(), 4u) << what.toStdString() << " #" << i;
        // Half a unit of the third decimal: rounding a figure to three decimals passes, a
        // difference of 0,001 does not.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(printed[i][std::size_t(c)], expected[i][std::size_t(c)], 0.0005)
                << what.toStdString() << " #" << i << " column " << c;
    }
}

struct FiguresCase {
    // Becomes the last part of the test's name, where GoogleTest takes just letters, digits and
    // underscores.
    const char* name;
    double empresa;
    FilterMode mode;
    PrintType type;
    Quebra quebra;
    bool rastreabilidade;
    double romaneio;  // 0: load-list filter off
    double pedido;    // 0: order filter off
};

// The figures print with the settings the machine's locale gives the module: Brazilian
// under the tests' C.UTF-8, as a machine that names no locale prints them.
class ReportFigures : public ::testing::TestWithParam<FiguresCase> {};

// One filter feeds the printed report, the composed statement and the lot summary, so pages and
// sums are about the same rows. The PDF is written, read back as text, and each kind of total is
// compared with its own grouping.
TEST_P(ReportFigures, PrintedTotalsEqualTheDatabaseSums)
{
    const FiguresCase& c = GetParam();
    PlantSession plant(QStringLiteral("KORVO"), c.empresa);
    ShippingFilter f;
    f.empresa = c.empresa;
    f.mode = c.mode;
    f.printType = c.type;
    f.quebra = c.quebra;
    f.rastreabilidade = c.rastreabilidade;
    // First whether the filter is on, then its code; a code of 0 in the case leaves it off.
    f.romaneio = {c.romaneio != 0, c.romaneio};
    f.pedido = {c.pedido != 0, c.pedido};
    if (c.romaneio == 0 && c.pedido == 0)
        f.producao = {true, test::days(2000, 1, 1), test::days(2100, 1, 1)};  // the whole plant

    PrintRequest req;
    req.filter = f;
    req.names = nameDisplays(f);
    req.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
    req.titulo = defaultTitle(c.type);
    ShippingReport report;
    // No logo, so the pages do not depend on an image being found.
    report.setLogoSource([] { return std::nullopt; });
    // The report must be open before it can be written or asked for its totals.
    ASSERT_TRUE(report.open(req));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_GT(report.writePdf(pdf), 0);
    const QStringList lines = pdfLines(pdf);
    const Statement composed = composeExpedicao(f).statement;

    // Without keys the sums have one row, so the grand total must also be printed exactly once.
    expectSameTotals(totalsAfter(lines, QStringLiteral("Total Geral:")), sumsBy(plant, composed, {}, {}),
                     QStringLiteral("Total Geral"));
    // The report's own totals are checked as well as the printed ones, against the same row: index
    // 0 is the weight and 3 the quantity.
    const ShippingReport::Totals t = report.totalGeral();
    const auto all = sumsBy(plant, composed, {}, {});
    EXPECT_NEAR(t.peso, all[0][0], 0.0005);
    EXPECT_NEAR(t.quantidade, all[0][3], 0.0005);

    if (c.type == PrintType::Analitico) {
        expectSameTotals(totalsAfter(lines, QStringLiteral("Total do Pedido:")),
                         sumsBy(plant, composed, QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("NUMERO_PEDIDO")),
                         QStringLiteral("Total do Pedido"));
        // The product line code is sorted as a number, as the pages have it; as text, "10" would
        // come before "2". A line that occurs in two orders has a total in each, hence the order
        // number among the keys.
        expectSameTotals(totalsAfter(lines, QStringLiteral("Total da Linha:")),
                         sumsBy(plant, composed, QStringLiteral("NUMERO_PEDIDO, CODIGO_LINHA"),
                                QStringLiteral("NUMERO_PEDIDO, TO_NUMBER(CODIGO_LINHA)")),
                         QStringLiteral("Total da Linha"));
        // TO_CHAR with a fixed mask pads the product code to one width, so its text order is also
        // its numeric order.
        expectSameTotals(totalsAfter(lines, QStringLiteral("Total da Data Produção")),
                         sumsBy(plant, composed, QStringLiteral("NUMERO_PEDIDO, CODIGO_LINHA, COD_PRODUTO, PRODUCAO"),
                                QStringLiteral("NUMERO_PEDIDO, TO_NUMBER(CODIGO_LINHA), TO_CHAR(COD_PRODUTO,'999999'), "
                                               "PRODUCAO")),
                         QStringLiteral("Total da Data Produção"));
    } else {
        // The summary layout prints this caption for its break, whether that is the product line
        // or the order, so the grouping is by QUEBRA_REL.
        expectSameTotals(totalsAfter(lines, QStringLiteral("Total da Linha:")),
                         sumsBy(plant, composed, QStringLiteral("QUEBRA_REL"), QStringLiteral("QUEBRA_REL")),
                         QStringLiteral("Total da Linha (quebra)"));
        // The product totals of this layout carry no caption and are recognised by being nothing
        // but four numbers.
        expectSameTotals(bareTotals(lines),
                         sumsBy(plant, composed, QStringLiteral("QUEBRA_REL, COD_PRODUTO"),
                                QStringLiteral("QUEBRA_REL, TO_CHAR(COD_PRODUTO,'999999')")),
                         QStringLiteral("produto"));
    }

    // The slaughter-lot lines: production date, lot, slaughter date, origin.
    const auto lots = plant.rows(composeResumoAbate(f));
    // Rows exist, so lots[0] can be read for the validity dates and the comparison is not between
    // two empty lists.
    ASSERT_FALSE(lots.empty());
    QStringList printedLots;
    static const QRegularExpression lotLine(
        QStringLiteral("^\\s*(?:(\\d\\d/\\d\\d/\\d{4})\\s+)?(\\d+)\\s+(?:(\\d\\d/\\d\\d/\\d{4})\\s*)?(\\D\\S*)?\\s*$"));
    // True between the column heading and the validity line. Elsewhere on the pages a line could
    // have the shape of a lot without being one.
    bool inLots = false;
    for (const QString& l : lines) {
        if (l.contains(QStringLiteral("Fecha Prod."))) {
            inLots = true;
            continue;
        }
        if (l.contains(QStringLiteral("Fecha vencimiento desde:."))) {
            inLots = false;
            const auto fmt = [](const Value& v) {
                return v.isNull() ? QString() : v.asDateTime().toString(QStringLiteral("dd/MM/yyyy"));
            };
            EXPECT_TRUE(l.contains(fmt(lots[0][4]) + QStringLiteral("   ")) || l.contains(fmt(lots[0][4])))
                << l.toStdString();
            // Columns 4 and 5 of the summary are the first and the last validity date, and are
            // taken from its first row.
            EXPECT_TRUE(l.contains(fmt(lots[0][5]))) << l.toStdString();
            continue;
        }
        if (!inLots)
            continue;
        const auto m = lotLine.match(l);
        if (m.hasMatch())
            printedLots << (m.captured(1) + u'|' + m.captured(2) + u'|' + m.captured(3) + u'|'
                            + m.captured(4).trimmed());
    }
    QStringList expectedLots;
    for (const auto& row : lots) {
        const auto date = [](const Value& v) {
            return v.isNull() ? QString() : v.asDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        };
        // The summary has the slaughter date before the lot number; the printed line has them the
        // other way round, hence 0, 2, 1, 3.
        expectedLots << (date(row[0]) + u'|' + row[2].asString() + u'|' + date(row[1]) + u'|'
                         + row[3].asString().trimmed());
    }
    // Lots come in lot-number order; rows of one lot in no particular order.
    for (qsizetype i = 1; i < printedLots.size(); ++i)
        EXPECT_LE(printedLots[i - 1].section(u'|', 1, 1).toLongLong(), printedLots[i].section(u'|', 1, 1).toLongLong());
    // Sorted after the check of the printed order, which sorting would make meaningless.
    printedLots.sort();
    expectedLots.sort();
    // Equal counts first, because the loop below uses one index for both lists.
    ASSERT_EQ(printedLots.size(), expectedLots.size());
    for (qsizetype i = 0; i < printedLots.size(); ++i)
        ASSERT_EQ(printedLots[i], expectedLots[i]) << "lot line " << i;
}

// The cases cover both layouts, region and team mode, traceability on and off, both breaks of the
// summary, and selection by load list, by order and by the whole plant.
INSTANTIATE_TEST_SUITE_P(DemoPlant, ReportFigures,
                         ::testing::Values(FiguresCase{"analitico_romaneio", 1, FilterMode::Region,
                                                       PrintType::Analitico, Quebra::Linha, false, 1, 0},
                                           FiguresCase{"analitico_rastreabilidade_equipe", 2, FilterMode::Team,
                                                       PrintType::Analitico, Quebra::Linha, true, 6, 0},
                                           FiguresCase{"analitico_planta_inteira", 1, FilterMode::Region,
                                                       PrintType::Analitico, Quebra::Linha, false, 0, 0},
                                           FiguresCase{"sintetico_linha", 1, FilterMode::Region, PrintType::Sintetico,
                                                       Quebra::Linha, false, 1, 0},
                                           FiguresCase{"sintetico_pedido_rastreabilidade", 1, FilterMode::Region,
                                                       PrintType::Sintetico, Quebra::Pedido, true, 0, 0},
                                           FiguresCase{"sintetico_equipe_pedido", 2, FilterMode::Team,
                                                       PrintType::Sintetico, Quebra::Linha, false, 0, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
