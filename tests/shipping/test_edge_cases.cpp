// The edge cases of the templates and the composition on the demo plant: outer and inner
// joins of the entry lot, the displayed product, the entry lot's own weight, the
// hindquarter box number, the break by order sorting as text, the date ranges and the
// slaughter-lot summary of the company.

#include "tests/shipping/demo_plant.h"

#include "plantdb/generator.h"
#include "shipping/shipping_composition.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace shipping;
using namespace shipping::test;
using platform::db::Query;
using platform::db::Value;

namespace {

// An open shipping query for a filter.
struct Opened {
    std::unique_ptr<Query> q = std::make_unique<Query>();
    std::vector<std::vector<Value>> rows;
    int col(const char* name) const
    {
        for (int i = 0; i < q->fieldCount(); ++i)
            if (q->field(i).name().compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    const Value& at(std::size_t row, const char* name) const { return rows.at(row).at(std::size_t(col(name))); }
};

Opened open(const ShippingFilter& f)
{
    Opened o;
    composeExpedicao(f).statement.applyTo(*o.q);
    o.q->open();
    o.rows = readAll(*o.q);
    return o;
}

ShippingFilter regionFilter()
{
    ShippingFilter f;
    f.empresa = plantdb::demo::kEmpresaRegiao;
    f.mode = FilterMode::Region;
    f.romaneio.checked = false;
    return f;
}

ShippingFilter teamFilter()
{
    ShippingFilter f;
    f.empresa = plantdb::demo::kEmpresaEquipe;
    f.mode = FilterMode::Team;
    f.romaneio.checked = false;
    return f;
}

double sumOf(const Opened& o, const char* column)
{
    double s = 0;
    for (std::size_t i = 0; i < o.rows.size(); ++i)
        s += o.at(i, column).asFloat();
    return s;
}

// The shipped boxes as the templates join them, before permissions and filters: region
// mode (AR, SR: entry lot outer joined) or team mode (AT, ST: entry lot inner joined). The
// ordered product comes from the order item, the shipped one from the box, except in the
// team-mode analytic (`teamAnalytic`), which takes them from the box and the entry lot.
// PRD is the product the company shows, LIN its line.
QString rawBoxes(FilterMode mode, bool teamAnalytic = true)
{
    const bool team = mode == FilterMode::Team;
    const bool at = team && teamAnalytic;
    return QStringLiteral(
               " FROM \"KORVO_VEN__PEDIDO\" PED"
               " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
               " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = ITP.SEQUENCIAL_ITEM_PEDIDO"
               " JOIN \"KORVO_FIN__CLIENTE\" CLI ON CLI.CODIGO_CLIENTE = PED.CODIGO_CLIENTE"
               " JOIN \"KORVO_FIN__REPRESENTANTE\" REP ON REP.CODIGO_REPRESENTANTE = PED.CODIGO_REPRESENTANTE"
               " JOIN \"KORVO_VEN__PARAMETROS\" PRM ON PRM.CODIGO_EMPRESA = PED.CODIGO_EMPRESA"
               " %1 JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE"
               " JOIN \"KORVO_VEN__PRODUTO\" PRD_PED ON PRD_PED.SEQUENCIAL_PRODUTO = %2.SEQUENCIAL_PRODUTO"
               " JOIN \"KORVO_VEN__PRODUTO\" PRD_EXP ON PRD_EXP.SEQUENCIAL_PRODUTO = %3.SEQUENCIAL_PRODUTO"
               " JOIN \"KORVO_VEN__LINHA\" LIN_PED ON LIN_PED.SEQUENCIAL_LINHA = PRD_PED.SEQUENCIAL_LINHA"
               " JOIN \"KORVO_VEN__LINHA\" LIN_EXP ON LIN_EXP.SEQUENCIAL_LINHA = PRD_EXP.SEQUENCIAL_LINHA"
               " JOIN \"KORVO_VEN__PRODUTO\" PRD ON PRD.SEQUENCIAL_PRODUTO ="
               " CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN PRD_EXP.SEQUENCIAL_PRODUTO ELSE PRD_PED.SEQUENCIAL_PRODUTO END"
               " JOIN \"KORVO_VEN__LINHA\" LIN ON LIN.SEQUENCIAL_LINHA = PRD.SEQUENCIAL_LINHA"
               " WHERE %4")
        .arg(team ? QString() : QStringLiteral("LEFT"), at ? QStringLiteral("IPL") : QStringLiteral("ITP"),
             at ? QStringLiteral("LE") : QStringLiteral("IPL"),
             team ? QStringLiteral("PED.ID_EQUIPE_VENDA IS NOT NULL") : QStringLiteral("1 = 1"));
}

// One raw number (first column of the first row), NaN when there is none.
double rawNumber(const RawPlant& raw, const QString& sql, const RawPlant::Binds& binds = {})
{
    const auto r = raw.rows(sql, binds);
    if (r.empty() || r.front().front() == QLatin1String("<null>"))
        return std::nan("");
    return r.front().front().toDouble();
}

}  // namespace

class EdgeCases : public ::testing::Test {
protected:
    PlantSession session;
    RawPlant raw;
};

// ---------------------------------------------------------------------------------------
// Entry lot present or absent: outer join in AR and SR, inner in SRR, STR, AT and ST.

TEST_F(EdgeCases, BoxWithoutEntryLotInRegionModeAnalyticAndPlainSummaryOnly)
{
    const double order = plantdb::demo::kPedidoObservacaoAcentuada;
    const RawPlant::Binds b{{QStringLiteral("p"), Value::number(order)}};
    const QString boxes = rawBoxes(FilterMode::Region) + QStringLiteral(" AND PED.SEQUENCIAL_PEDIDO = :p");
    const double allQty = rawNumber(raw, QStringLiteral("SELECT SUM(IPL.QUANTIDADE)") + boxes, b);
    const double lotQty = rawNumber(raw,
                                    QStringLiteral("SELECT SUM(IPL.QUANTIDADE)") + boxes
                                        + QStringLiteral(" AND LE.ID_LOTE_ENTRADA IS NOT NULL"),
                                    b);
    const auto noLots = raw.rows(QStringLiteral("SELECT IPL.NUMERO_CAIXA, IPL.PESO") + boxes
                                     + QStringLiteral(
                                         " AND LE.ID_LOTE_ENTRADA IS NULL ORDER BY IPL.ID_ITEM_PEDIDO_LOTE LIMIT 1"),
                                 b);
    ASSERT_FALSE(noLots.empty()) << "order 1 should have a box without entry lot";
    const QStringList noLot = noLots.front();
    ASSERT_LT(lotQty, allQty) << "order 1 should have a box without entry lot";

    ShippingFilter f = regionFilter();
    f.pedido = {true, order};

    // Region-mode analytic: the box is there, with zero tare and pieces and its own weight
    // as gross weight.
    {
        const auto ar = open(f);
        bool found = false;
        for (std::size_t i = 0; i < ar.rows.size(); ++i) {
            const QString caixa = ar.at(i, "CAIXA").asString();
            if (caixa == noLot[0] || (caixa.size() == 16 && caixa.left(15) == noLot[0].left(15))) {
                found = true;
                EXPECT_EQ(ar.at(i, "QUANTIDADE").asFloat(), 0.0);
                EXPECT_NEAR(ar.at(i, "PESO_BRUTO").asFloat(), ar.at(i, "PESO").asFloat(), 1e-9);
                EXPECT_NEAR(ar.at(i, "PESO").asFloat(), noLot[1].toDouble(), 1e-6);
                EXPECT_TRUE(ar.at(i, "HORA_PRODUCAO").isNull());
            }
        }
        EXPECT_TRUE(found) << "box " << noLot[0].toStdString() << " missing from the region-mode analytic result";
        EXPECT_NEAR(sumOf(ar, "QTDE_LOTE"), allQty, 1e-6);
    }
    // Plain summary keeps it, the summary with traceability drops it.
    f.printType = PrintType::Sintetico;
    EXPECT_NEAR(sumOf(open(f), "QTDE_LOTE"), allQty, 1e-6);
    f.rastreabilidade = true;
    EXPECT_NEAR(sumOf(open(f), "QTDE_LOTE"), lotQty, 1e-6);
}

TEST_F(EdgeCases, TeamModeTemplatesNeedTheEntryLot)
{
    // A team-mode company box without an entry lot, if the demo has one; and the totals of
    // its order with and without it.
    const auto r = raw.rows(
        QStringLiteral(
            "SELECT ITP.SEQUENCIAL_PEDIDO FROM \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
            " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
            " WHERE PED.CODIGO_EMPRESA = :e AND PED.ID_EQUIPE_VENDA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
            " WHERE LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE) ORDER BY 1 LIMIT 1"),
        {{QStringLiteral("e"), Value::number(plantdb::demo::kEmpresaEquipe)}});
    ASSERT_FALSE(r.empty()) << "the demo's team-mode company has no shipped box without entry lot";
    const double order = r[0][0].toDouble();
    const RawPlant::Binds b{{QStringLiteral("p"), Value::number(order)}};
    const double lotQty = rawNumber(raw,
                                    QStringLiteral("SELECT coalesce(SUM(IPL.QUANTIDADE), 0)")
                                        + rawBoxes(FilterMode::Team)
                                        + QStringLiteral(" AND PED.SEQUENCIAL_PEDIDO = :p"),
                                    b);

    ShippingFilter f = teamFilter();
    f.pedido = {true, order};
    for (auto [type, rast] : {std::pair{PrintType::Analitico, false}, std::pair{PrintType::Sintetico, false},
                              std::pair{PrintType::Sintetico, true}}) {
        f.printType = type;
        f.rastreabilidade = rast;
        SCOPED_TRACE(templateName(composeExpedicao(f).choice.templateId).toStdString());
        EXPECT_NEAR(sumOf(open(f), "QTDE_LOTE"), lotQty, 1e-6);
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(EdgeCases, DisplayedProductFollowsCompanyParameter)
{
    // Company 2 shows the shipped product and its line (EXIBE_PROD_EXPEDICAO 1), company 1
    // the ordered one. The summary templates take the ordered product from the order item
    // and the shipped one from the box, which differ where the plant shipped a substitute.
    for (ShippingFilter f : {teamFilter(), regionFilter()}) {
        f.printType = PrintType::Sintetico;
        const auto o = open(f);
        ASSERT_FALSE(o.rows.empty());
        const auto expected =
            raw.rows(QStringLiteral("SELECT DISTINCT PED.SEQUENCIAL_PEDIDO, PRD.CODIGO_PRODUTO, LIN.CODIGO_LINHA")
                         + rawBoxes(f.mode, false) + QStringLiteral(" AND PED.CODIGO_EMPRESA = :e"),
                     {{QStringLiteral("e"), Value::number(f.empresa)}});
        QSet<QString> want;
        for (const auto& e : expected)
            want.insert(e.join(QLatin1Char('|')));
        QSet<QString> got;
        for (std::size_t i = 0; i < o.rows.size(); ++i)
            got.insert(normalise(o.at(i, "NUMERO_PEDIDO")) + QLatin1Char('|') + o.at(i, "COD_PRODUTO").asString()
                       + QLatin1Char('|') + o.at(i, "CODIGO_LINHA").asString());
        EXPECT_EQ(got, want) << "company " << f.empresa;
    }
    // The demo ships substitutes in both companies, so the two choices really differ.
    for (int empresa : {plantdb::demo::kEmpresaRegiao, plantdb::demo::kEmpresaEquipe})
        EXPECT_GT(
            rawNumber(raw,
                      QStringLiteral("SELECT COUNT(*)") + rawBoxes(FilterMode::Region, false)
                          + QStringLiteral(
                                " AND PED.CODIGO_EMPRESA = %1 AND PRD_PED.CODIGO_PRODUTO <> PRD_EXP.CODIGO_PRODUTO")
                                .arg(empresa)),
            0);
}

TEST_F(EdgeCases, TeamAnalyticTakesWeightOfOriginEEntryLot)
{
    const auto r = raw.rows(
        QStringLiteral(
            "SELECT PED.SEQUENCIAL_PEDIDO, IPL.NUMERO_CAIXA, LE.PESO, IPL.PESO FROM \"KORVO_VEN__PEDIDO\" PED"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = ITP.SEQUENCIAL_ITEM_PEDIDO"
            " JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE"
            " WHERE PED.CODIGO_EMPRESA = :e AND PED.ID_EQUIPE_VENDA IS NOT NULL AND LE.ORIGEM = 'E' AND LE.PESO <> IPL.PESO"
            " ORDER BY IPL.ID_ITEM_PEDIDO_LOTE LIMIT 1"),
        {{QStringLiteral("e"), Value::number(plantdb::demo::kEmpresaEquipe)}});
    ASSERT_FALSE(r.empty()) << "the demo's team-mode company has no origin 'E' entry lot with its own weight";
    ShippingFilter f = teamFilter();
    f.pedido = {true, r[0][0].toDouble()};
    f.caixa = {true, r[0][1]};
    const auto o = open(f);
    ASSERT_EQ(o.rows.size(), 1u);
    EXPECT_NEAR(o.at(0, "PESO").asFloat(), r[0][2].toDouble(), 1e-6);
    EXPECT_GT(std::fabs(o.at(0, "PESO").asFloat() - r[0][3].toDouble()), 1e-6);
}

TEST_F(EdgeCases, HindquarterBoxNumberInRegionAnalytic)
{
    const auto r = raw.rows(
        QStringLiteral("SELECT IPL.NUMERO_CAIXA FROM \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
                       " JOIN \"KORVO_VEN__PRODUTO\" P ON P.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO"
                       " WHERE ITP.SEQUENCIAL_PEDIDO = :p AND P.TIPO_PECA = 4 AND length(IPL.NUMERO_CAIXA) > 15"),
        {{QStringLiteral("p"), Value::number(plantdb::demo::kPedidoObservacaoAcentuada)}});
    ASSERT_FALSE(r.empty()) << "order 1 should ship a hindquarter (piece type 4)";
    const QString box = r[0][0];
    ShippingFilter f = regionFilter();
    f.pedido = {true, plantdb::demo::kPedidoObservacaoAcentuada};
    f.caixa = {true, box};
    const auto o = open(f);
    ASSERT_FALSE(o.rows.empty());
    EXPECT_EQ(o.at(0, "CAIXA").asString(), box.left(15) + QLatin1Char('1'));
}

// ---------------------------------------------------------------------------------------

TEST_F(EdgeCases, BreakByOrderSortsOrderNumbersAsText)
{
    ShippingFilter f = regionFilter();
    f.printType = PrintType::Sintetico;
    f.quebra = Quebra::Pedido;
    const auto o = open(f);
    ASSERT_GT(o.rows.size(), 1u);
    bool textDiffersFromNumber = false;
    for (std::size_t i = 0; i < o.rows.size(); ++i) {
        const QString q = o.at(i, "QUEBRA_REL").asString();
        EXPECT_EQ(q, QString::number(qint64(o.at(i, "NUMERO_PEDIDO").asFloat())));
        if (i > 0) {
            const QString prev = o.at(i - 1, "QUEBRA_REL").asString();
            EXPECT_LE(prev.compare(q), 0) << prev.toStdString() << " before " << q.toStdString();
            textDiffersFromNumber = textDiffersFromNumber || prev.toLongLong() > q.toLongLong();
        }
    }
    EXPECT_TRUE(textDiffersFromNumber) << "no pair like 100 before 99 in the demo company";

    // Break by line: the ordered product's line code, also where the shipped product shows.
    ShippingFilter t = teamFilter();
    t.printType = PrintType::Sintetico;
    t.quebra = Quebra::Linha;
    const auto lines = open(t);
    ASSERT_FALSE(lines.rows.empty());
    const auto orderedLines = raw.rows(
        QStringLiteral(
            "SELECT DISTINCT LIN.CODIGO_LINHA FROM \"KORVO_VEN__PEDIDO\" PED"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
            " JOIN \"KORVO_VEN__PRODUTO\" P ON P.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO"
            " JOIN \"KORVO_VEN__LINHA\" LIN ON LIN.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA WHERE PED.CODIGO_EMPRESA = :e"),
        {{QStringLiteral("e"), Value::number(t.empresa)}});
    QSet<QString> allowed;
    for (const auto& l : orderedLines)
        allowed.insert(l[0]);
    for (std::size_t i = 0; i < lines.rows.size(); ++i)
        EXPECT_TRUE(allowed.contains(lines.at(i, "QUEBRA_REL").asString()));
}

TEST_F(EdgeCases, AnalyticRowsOrderedByOrderLineProductDateTime)
{
    ShippingFilter f = regionFilter();
    f.rastreabilidade = true;
    const auto o = open(f);
    ASSERT_GT(o.rows.size(), 1u);
    auto key = [&](std::size_t i) {
        return std::tuple(o.at(i, "NUMERO_PEDIDO").asFloat(), o.at(i, "CODIGO_LINHA").asString().toLongLong(),
                          o.at(i, "COD_PRODUTO").asString().toLongLong(), o.at(i, "PRODUCAO").asString(),
                          o.at(i, "HORA_PRODUCAO").asString());
    };
    for (std::size_t i = 1; i < o.rows.size(); ++i) {
        // Nulls sort last in each key; the demo's nulls are production times of boxes
        // without entry lot, compared as empty texts here only when both are null.
        const auto a = key(i - 1);
        const auto b = key(i);
        if (std::get<0>(a) != std::get<0>(b) || std::get<1>(a) != std::get<1>(b) || std::get<2>(a) != std::get<2>(b)) {
            EXPECT_LT(std::tuple(std::get<0>(a), std::get<1>(a), std::get<2>(a)),
                      std::tuple(std::get<0>(b), std::get<1>(b), std::get<2>(b)))
                << "row " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(EdgeCases, PackagingDayIncludesLabelsOfAnyTime)
{
    // A label printed during the day, on a box of the region-mode company.
    const auto r = raw.rows(
        QStringLiteral("SELECT LE.DATA_ETIQUETA \"D$e\", PED.SEQUENCIAL_PEDIDO FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
                       " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
                       " WHERE PED.CODIGO_EMPRESA = 1 AND LE.DATA_ETIQUETA - CAST(LE.DATA_ETIQUETA AS INTEGER) > 0.5"
                       " ORDER BY LE.DATA_ETIQUETA LIMIT 1"));
    ASSERT_FALSE(r.empty());
    const double etiqueta = r[0][0].mid(2).toDouble() / 86400.0;
    const double day = std::floor(etiqueta);
    ShippingFilter f = regionFilter();
    f.embalagem = {true, day, day};
    const auto o = open(f);
    bool seen = false;
    for (std::size_t i = 0; i < o.rows.size(); ++i)
        seen = seen || normalise(o.at(i, "NUMERO_PEDIDO")) == r[0][1];
    EXPECT_TRUE(seen) << "a label of the afternoon is outside a one-day packaging range";
}

TEST(ProductionRange, OneDayMatchesOnlyMidnightPrintDates)
{
    // The demo prints its labels' dates at midnight, so a copy of it gets afternoon print
    // dates on half of the entry lots of one day.
    const QString path = copyOfDemoPlant(QStringLiteral("print-times"));
    RawPlant edited(QStringLiteral("KORVO"), path, true);
    const QString lots = QStringLiteral(
        " FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
        " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO WHERE PED.CODIGO_EMPRESA = 1");
    const auto busiest = edited.rows(QStringLiteral("SELECT LE.DATA_IMPRESSA, COUNT(*)") + lots
                                     + QStringLiteral(" GROUP BY LE.DATA_IMPRESSA ORDER BY 2 DESC LIMIT 1"));
    ASSERT_FALSE(busiest.empty());
    const double printDay = busiest[0][0].toDouble();
    ASSERT_EQ(printDay, std::floor(printDay));
    edited.exec(QStringLiteral("UPDATE \"KORVO_PCP__LOTE_ENTRADA\" SET DATA_IMPRESSA = DATA_IMPRESSA + 0.625"
                               " WHERE DATA_IMPRESSA = ")
                + QString::number(qint64(printDay)) + QStringLiteral(" AND ID_LOTE_ENTRADA % 2 = 0"));
    const auto qty = [&](const QString& cond) {
        return rawNumber(edited,
                         QStringLiteral("SELECT coalesce(SUM(IPL.QUANTIDADE), 0)") + rawBoxes(FilterMode::Region)
                             + QStringLiteral(" AND PED.CODIGO_EMPRESA = 1 AND ") + cond,
                         {{QStringLiteral("d"), Value::number(printDay)}});
    };
    const double midnightQty = qty(QStringLiteral("LE.DATA_IMPRESSA = :d"));
    const double afternoonQty = qty(QStringLiteral("LE.DATA_IMPRESSA = :d + 0.625"));
    ASSERT_GT(midnightQty, 0);
    ASSERT_GT(afternoonQty, 0);

    PlantSession session(QStringLiteral("KORVO"), plantdb::demo::kEmpresaRegiao, path);
    ShippingFilter p = regionFilter();
    p.producao = {true, printDay + 0.75, printDay + 0.2};  // the time of the edits never counts
    EXPECT_NEAR(sumOf(open(p), "QTDE_LOTE"), midnightQty, 1e-6);
    // The next day's range does not reach back to the afternoon either.
    p.producao = {true, printDay + 1, printDay + 1};
    EXPECT_NEAR(sumOf(open(p), "QTDE_LOTE"), qty(QStringLiteral("LE.DATA_IMPRESSA = :d + 1")), 1e-6);
}

TEST_F(EdgeCases, SlaughterLotSummaryKeepsToTheCompany)
{
    // Load list 3 belongs to the team-mode company: the summary of that company finds its
    // lots, the summary of another company none, as the shipping query.
    const double romaneio = plantdb::demo::kRomaneioSemLacre;
    auto lotsOf = [](const ShippingFilter& f) {
        Query q;
        composeResumoAbate(f).applyTo(q);
        q.open();
        QSet<QString> got;
        for (q.first(); !q.eof(); q.next())
            got.insert(normalise(q.fieldByName(QStringLiteral("NUMERO_LOTE")).value()));
        return got;
    };
    const auto expected = raw.rows(
        QStringLiteral("SELECT DISTINCT LE.NUMERO_LOTE FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
                       " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
                       " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
                       " WHERE PED.SEQUENCIAL_ROMANEIO = :r"),
        {{QStringLiteral("r"), Value::number(romaneio)}});
    QSet<QString> want;
    for (const auto& e : expected)
        want.insert(e[0]);
    ASSERT_FALSE(want.isEmpty());

    ShippingFilter own = teamFilter();
    own.romaneio = {true, romaneio};
    EXPECT_EQ(lotsOf(own), want);
    EXPECT_FALSE(open(own).rows.empty());

    ShippingFilter f = regionFilter();
    f.romaneio = {true, romaneio};
    EXPECT_EQ(lotsOf(f), QSet<QString>{});
    EXPECT_TRUE(open(f).rows.empty());

    // Every row carries the smallest and largest validity of the whole result.
    f.romaneio = {true, plantdb::demo::kRomaneioCompleto};
    Query all;
    composeResumoAbate(f).applyTo(all);
    ASSERT_NO_THROW(all.open());
    const auto rows = readAll(all);
    ASSERT_FALSE(rows.empty());
    const QString range = QStringLiteral(
        " FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
        " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
        " WHERE PED.SEQUENCIAL_ROMANEIO = 1");
    const double minV = rawNumber(raw, QStringLiteral("SELECT MIN(LE.DATA_VALIDADE)") + range);
    const double maxV = rawNumber(raw, QStringLiteral("SELECT MAX(LE.DATA_VALIDADE)") + range);
    ASSERT_LT(minV, maxV);
    for (const auto& row : rows) {
        EXPECT_NEAR(row.at(4).asDays(), minV, 1e-3);
        EXPECT_NEAR(row.at(5).asDays(), maxV, 1e-3);
    }
}

TEST_F(EdgeCases, LoadListZeroIsEmptyAndProductionOrderZeroAddsNothing)
{
    ShippingFilter f = regionFilter();
    f.romaneio = {true, 0};
    EXPECT_TRUE(open(f).rows.empty());

    f.romaneio = {true, plantdb::demo::kRomaneioCompleto};
    const auto plain = open(f);
    ASSERT_FALSE(plain.rows.empty());
    f.op = {true, 0};
    EXPECT_EQ(open(f).rows.size(), plain.rows.size());
}

TEST(Permissions, RegionAndTeamUsersSeeTheirOrdersOnly)
{
    struct Row {
        const char* user;
        FilterMode mode;
        int empresa;
        const char* allowed;  // reference condition on PED for the orders the user may see
    };
    const Row rows[] = {
        {"VISITANTE", FilterMode::Region, plantdb::demo::kEmpresaRegiao, "0"},
        {"VENDEDOR", FilterMode::Region, plantdb::demo::kEmpresaRegiao, "PED.SEQUENCIAL_REGIAO_VENDA IN (1, 3)"},
        {"SUPERVISOR", FilterMode::Region, plantdb::demo::kEmpresaRegiao, "1"},
        {"EQUIPE_SP", FilterMode::Team, plantdb::demo::kEmpresaEquipe, "PED.ID_EQUIPE_VENDA = 1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.user);
        PlantSession s(QString::fromLatin1(r.user), r.empresa);
        RawPlant raw;  // reads everything: the permission is the condition below
        ShippingFilter f;
        f.empresa = r.empresa;
        f.mode = r.mode;
        f.romaneio.checked = false;
        const auto o = open(f);
        QSet<QString> got;
        for (std::size_t i = 0; i < o.rows.size(); ++i)
            got.insert(normalise(o.at(i, "NUMERO_PEDIDO")));
        const auto expected =
            raw.rows(QStringLiteral("SELECT DISTINCT PED.SEQUENCIAL_PEDIDO") + rawBoxes(r.mode)
                         + QStringLiteral(" AND PED.CODIGO_EMPRESA = :e AND (%1)").arg(QString::fromLatin1(r.allowed)),
                     {{QStringLiteral("e"), Value::number(r.empresa)}});
        QSet<QString> want;
        for (const auto& e : expected)
            want.insert(e[0]);
        EXPECT_EQ(got, want);
    }
}

TEST_F(EdgeCases, ProductAndLineCodesHeldAsTextMatchNumericFilters)
{
    // Product and line codes are digits held as text; the filters compare them with bound
    // numbers, so "0088" or "88" both mean product 88, and every filtered row has the code.
    const auto sample = raw.rows(
        QStringLiteral("SELECT PRD.CODIGO_PRODUTO, LIN.CODIGO_LINHA") + rawBoxes(FilterMode::Region)
        + QStringLiteral(" AND PED.CODIGO_EMPRESA = 1 ORDER BY IPL.ID_ITEM_PEDIDO_LOTE LIMIT 1"));
    ASSERT_FALSE(sample.empty());
    ShippingFilter f = regionFilter();
    f.produto = {true, sample[0][0].toDouble()};
    const auto byProduct = open(f);
    ASSERT_FALSE(byProduct.rows.empty()) << "product " << sample[0][0].toStdString();
    for (std::size_t i = 0; i < byProduct.rows.size(); ++i)
        EXPECT_EQ(byProduct.at(i, "COD_PRODUTO").asString(), sample[0][0]);

    f = regionFilter();
    f.linhas = {true, QStringLiteral(" 0") + sample[0][1] + QStringLiteral(" , 987")};
    const auto byLine = open(f);
    ASSERT_FALSE(byLine.rows.empty()) << "line " << sample[0][1].toStdString();
    for (std::size_t i = 0; i < byLine.rows.size(); ++i)
        EXPECT_EQ(byLine.at(i, "CODIGO_LINHA").asString(), sample[0][1]);  // company 1 shows the ordered line
}
