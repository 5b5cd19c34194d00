// The report's own statements (composed by the shipping library) on the scale-1 demo
// plant: the edge cases the plant carries show up where the report reads them.

#include "plantdb_fixture.h"

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"

#include "shipping/shipping_composition.h"

#include "platform/db/database.h"
#include "platform/db/query.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform::db;
using namespace shipping;
using plantdb::testing::demoPlantPath;
using plantdb::testing::RawConnection;

namespace {

class ReportOnPlant : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plantdb::registerServerObjects(); }

    // Opens the composed statement as `user` and returns every row as name -> text.
    std::vector<std::map<QString, QString>> rows(const Statement& st, const QString& user = QStringLiteral("KORVO"))
    {
        const QString alias = QStringLiteral("REPORT_") + user;
        Database db(alias);
        db.setParams(ParamList::fromText(
            QStringLiteral("DRIVER=SQLITE\nDATABASE NAME=%1\nUSER NAME=%2").arg(demoPlantPath(), user)));
        Query q(alias);
        st.applyTo(q);
        q.open();
        std::vector<std::map<QString, QString>> out;
        for (; !q.eof(); q.next()) {
            std::map<QString, QString> row;
            for (int c = 0; c < q.fieldCount(); ++c)
                row[q.field(c).name().toUpper()] = q.field(c).isNull() ? QString() : q.field(c).asString();
            out.push_back(std::move(row));
        }
        return out;
    }

    static ShippingFilter loadList(double empresa, FilterMode mode, double romaneio)
    {
        ShippingFilter f;
        f.empresa = empresa;
        f.mode = mode;
        f.romaneio = {true, romaneio};
        return f;
    }
};

// Box number of the n-th box (1-based) of order 1's first item.
QString orderOneBox(int n)
{
    RawConnection c(demoPlantPath());
    return c
        .value(QStringLiteral(
                   "SELECT NUMERO_CAIXA FROM KORVO_VEN__ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = "
                   "(SELECT min(SEQUENCIAL_ITEM_PEDIDO) FROM KORVO_VEN__ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 1) "
                   "ORDER BY ID_ITEM_PEDIDO_LOTE LIMIT 1 OFFSET %1")
                   .arg(n - 1))
        .toString();
}

}  // namespace

TEST_F(ReportOnPlant, RegionAnalyticShowsTheLoadListEdgeCases)
{
    ShippingFilter f = loadList(plantdb::demo::kEmpresaRegiao, FilterMode::Region, plantdb::demo::kRomaneioCompleto);
    f.rastreabilidade = true;
    const auto result = rows(composeExpedicao(f).statement);
    ASSERT_FALSE(result.empty());

    // Hindquarter (piece type 4): first 15 characters of the box number and the digit 1.
    int hindquarters = 0;
    for (const auto& r : result)
        if (r.at(QStringLiteral("COD_PRODUTO")) == QLatin1String("5001")) {
            ++hindquarters;
            EXPECT_EQ(r.at(QStringLiteral("CAIXA")).size(), 16);
            EXPECT_TRUE(r.at(QStringLiteral("CAIXA")).endsWith(QLatin1Char('1')));
        }
    EXPECT_GT(hindquarters, 0);

    // The box without entry lot is listed (outer join): no pieces, its own weight as gross weight.
    const QString bare = orderOneBox(1);
    auto it = std::find_if(result.begin(), result.end(),
                           [&](const auto& r) { return r.at(QStringLiteral("CAIXA")) == bare; });
    ASSERT_NE(it, result.end()) << bare.toStdString();
    EXPECT_EQ(it->at(QStringLiteral("QUANTIDADE")), QStringLiteral("0"));
    EXPECT_EQ(it->at(QStringLiteral("PESO_BRUTO")).toDouble(), it->at(QStringLiteral("PESO")).toDouble());

    // Slaughter-date codes come out in company 1's mask; the quarter-deboned box carries
    // the quarter's code ("-" when its slaughter lot is not traced).
    const QRegularExpression masked(QStringLiteral("^1234\\.\\d{6}\\.ØØØØ$"));
    EXPECT_TRUE(std::any_of(result.begin(), result.end(), [&](const auto& r) {
        return masked.match(r.at(QStringLiteral("RASTREABILIDADE"))).hasMatch();
    }));
    const QString deboned = orderOneBox(3);
    it = std::find_if(result.begin(), result.end(),
                      [&](const auto& r) { return r.at(QStringLiteral("CAIXA")) == deboned; });
    ASSERT_NE(it, result.end());
    const QString code = it->at(QStringLiteral("RASTREABILIDADE"));
    EXPECT_TRUE(code == QLatin1String("-") || masked.match(code).hasMatch()) << code.toStdString();
}

TEST_F(ReportOnPlant, TeamModeFollowsTheUsersTeams)
{
    const ShippingFilter f = loadList(plantdb::demo::kEmpresaEquipe, FilterMode::Team,
                                      plantdb::demo::kRomaneioSemLacre);
    const auto all = rows(composeExpedicao(f).statement, QStringLiteral("KORVO"));
    const auto mine = rows(composeExpedicao(f).statement, QStringLiteral("EQUIPE_SP"));
    const auto none = rows(composeExpedicao(f).statement, QStringLiteral("VENDEDOR"));
    EXPECT_FALSE(all.empty());
    EXPECT_TRUE(none.empty()) << "VENDEDOR belongs to no team";
    RawConnection c(demoPlantPath());
    const long long teamOneOrders =
        c.value(QStringLiteral(
                    "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_ROMANEIO = 3 AND ID_EQUIPE_VENDA = 1"))
            .toLongLong();
    EXPECT_EQ(!mine.empty(), teamOneOrders > 0);
    EXPECT_LE(mine.size(), all.size());
}

TEST_F(ReportOnPlant, RegionUserWithoutEmployeeRowSeesNothing)
{
    const ShippingFilter f = loadList(plantdb::demo::kEmpresaRegiao, FilterMode::Region,
                                      plantdb::demo::kRomaneioCompleto);
    EXPECT_FALSE(rows(composeExpedicao(f).statement, QStringLiteral("SUPERVISOR")).empty());
    EXPECT_TRUE(rows(composeExpedicao(f).statement, QStringLiteral("VISITANTE")).empty());
}

TEST_F(ReportOnPlant, SummaryWithTraceabilityDropsBoxesWithoutEntryLot)
{
    ShippingFilter f = loadList(plantdb::demo::kEmpresaRegiao, FilterMode::Region, plantdb::demo::kRomaneioCompleto);
    f.printType = PrintType::Sintetico;
    auto sum = [](const std::vector<std::map<QString, QString>>& rs) {
        double qty = 0;
        for (const auto& r : rs)
            qty += r.at(QStringLiteral("QTDE_LOTE")).toDouble();
        return qty;
    };
    const double plain = sum(rows(composeExpedicao(f).statement));
    f.rastreabilidade = true;
    const double traced = sum(rows(composeExpedicao(f).statement));
    RawConnection c(demoPlantPath());
    const double bare =
        c
            .value(QStringLiteral(
                "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE IPL JOIN KORVO_VEN__ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = "
                "IPL.SEQUENCIAL_ITEM_PEDIDO JOIN KORVO_VEN__PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
                "WHERE P.SEQUENCIAL_ROMANEIO = 1 AND NOT EXISTS (SELECT 1 FROM KORVO_PCP__LOTE_ENTRADA LE "
                "WHERE LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE)"))
            .toDouble();
    EXPECT_GE(bare, 1);
    EXPECT_DOUBLE_EQ(plain - traced, bare);
}
