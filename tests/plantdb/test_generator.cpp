// The demo plant: determinism, and every edge case the module's tests rely on is present
// in a scale-1 plant.

#include "plantdb_fixture.h"

#include "plantdb/generator.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using plantdb::testing::contentHash;
using plantdb::testing::demoPlantPath;
using plantdb::testing::RawConnection;

TEST(Generator, SameSeedGivesTheSameContentAndAnotherSeedDoesNot)
{
    QTemporaryDir dir;
    const QString again = dir.filePath(QStringLiteral("again.db"));
    const QString other = dir.filePath(QStringLiteral("other.db"));
    plantdb::createDemoDatabase(again, {1, 1});
    plantdb::createDemoDatabase(other, {1, 2});
    const QByteArray reference = contentHash(demoPlantPath());
    EXPECT_EQ(contentHash(again), reference);
    EXPECT_NE(contentHash(other), reference);
}

TEST(Generator, ScaleGrowsThePlantLinearlyAndReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    const plantdb::DemoSummary one = plantdb::createDemoDatabase(path, {1, 7});
    const plantdb::DemoSummary three = plantdb::createDemoDatabase(path, {3, 7});
    EXPECT_EQ(one.loadLists, 10);
    EXPECT_EQ(three.loadLists, 30);
    EXPECT_GT(one.boxes, 2500);
    EXPECT_LT(one.boxes, 6000);
    EXPECT_GT(three.boxes, 2 * one.boxes);
    RawConnection c(path);
    EXPECT_EQ(c.value(QStringLiteral("SELECT count(*) FROM \"KORVO_VEN__ITEM_PEDIDO_LOTE\"")).toLongLong(),
              three.boxes);
    EXPECT_EQ(c.value(QStringLiteral("SELECT count(*) FROM \"KORVO_PCP__LOTE_ENTRADA\"")).toLongLong(),
              three.entryLots);
    EXPECT_THROW(plantdb::createDemoDatabase(path, {0, 1}), std::runtime_error);
}

namespace {

struct EdgeCase {
    const char* what;
    const char* sql;  // returns one number
    long long min;    // at least
    long long max;    // at most (-1: no bound)
};

class EdgeCases : public ::testing::TestWithParam<EdgeCase> {};

const EdgeCase kEdgeCases[] = {
    {"companies 1 and 2 have a Windows BMP logo",
     "SELECT count(*) FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA IN (1,2) AND hex(substr(LOGOTIPO,1,2)) = '424D'", 2,
     2},
    {"company 3's logo is a PNG",
     "SELECT count(*) FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA = 3 AND hex(substr(LOGOTIPO,1,8)) = '89504E470D0A1A0A'",
     1, 1},
    {"company 4 has no logo", "SELECT count(*) FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA = 4 AND LOGOTIPO IS NULL",
     1, 1},
    {"company 3 has a lower-case accented name",
     "SELECT count(*) FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA = 3 AND RAZAO_SOCIAL LIKE '%ú%'", 1, 1},
    {"region mode for company 1",
     "SELECT count(*) FROM KORVO_VEN__PARAMETROS WHERE CODIGO_EMPRESA = 1 AND FILTRO_DIGITACAO_PEDIDO = 'R'", 1, 1},
    {"team mode value for company 2",
     "SELECT count(*) FROM KORVO_VEN__PARAMETROS WHERE CODIGO_EMPRESA = 2 AND FILTRO_DIGITACAO_PEDIDO = 'E'", 1, 1},
    {"company 3 has no parameter row", "SELECT count(*) FROM KORVO_VEN__PARAMETROS WHERE CODIGO_EMPRESA = 3", 0, 0},
    {"company 4's order-entry value is empty (NULL)",
     "SELECT count(*) FROM KORVO_VEN__PARAMETROS WHERE CODIGO_EMPRESA = 4 AND FILTRO_DIGITACAO_PEDIDO IS NULL", 1, 1},
    {"EXIBE_PROD_EXPEDICAO 0 and 1", "SELECT count(DISTINCT EXIBE_PROD_EXPEDICAO) FROM KORVO_VEN__PARAMETROS", 2, -1},
    {"no empty strings stored", "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE OBSERVACAO = ''", 0, 0},
    {"user KORVO sees every region",
     "SELECT count(*) FROM KORVO_RH__FUNCIONARIO WHERE USERNAME = 'KORVO' AND VISUALIZAR_REGIOES = 1", 1, 1},
    {"a region user with flag 1 other than KORVO",
     "SELECT count(*) FROM KORVO_RH__FUNCIONARIO WHERE USERNAME <> 'KORVO' AND VISUALIZAR_REGIOES = 1", 1, -1},
    {"a user with flag 0 linked to regions",
     "SELECT count(DISTINCT RU.SEQUENCIAL_REGIAO_VENDA) FROM KORVO_RH__FUNCIONARIO F JOIN KORVO_FIN__REGIAO_USUARIO RU "
     "ON RU.USUARIO = F.USERNAME WHERE F.VISUALIZAR_REGIOES = 0",
     2, -1},
    {"a user with companies but no employee row",
     "SELECT count(*) FROM KORVO__USUARIO_EMPRESA UE WHERE NOT EXISTS "
     "(SELECT 1 FROM KORVO_RH__FUNCIONARIO F WHERE F.USERNAME = UE.USERNAME)",
     1, -1},
    {"team users linked to teams",
     "SELECT count(*) FROM KORVO_VEN__EQUIPE_VENDA_USUARIO WHERE USERNAME IN ('EQUIPE_SP','EQUIPE_SUL')", 2, -1},
    {"orders of team-mode companies carry teams",
     "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE CODIGO_EMPRESA IN (2,4) AND ID_EQUIPE_VENDA IS NULL", 0, 0},
    {"a piece-type-4 product is shipped",
     "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE IPL JOIN KORVO_VEN__PRODUTO P "
     "ON P.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO WHERE P.TIPO_PECA = 4",
     1, -1},
    {"entry lots of origin 'E'", "SELECT count(*) FROM KORVO_PCP__LOTE_ENTRADA WHERE ORIGEM = 'E'", 1, -1},
    {"origin 'E' weight differs from the box weight somewhere",
     "SELECT count(*) FROM KORVO_PCP__LOTE_ENTRADA LE JOIN KORVO_VEN__ITEM_PEDIDO_LOTE IPL "
     "ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE WHERE LE.ORIGEM = 'E' AND LE.PESO <> IPL.PESO",
     1, -1},
    {"boxes without entry lot",
     "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE IPL WHERE NOT EXISTS "
     "(SELECT 1 FROM KORVO_PCP__LOTE_ENTRADA LE WHERE LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE)",
     1, -1},
    {"slaughter lots traced (1) and not (0) behind entry lots",
     "SELECT count(DISTINCT LA.RASTREADO) FROM KORVO_PCP__LOTE_ENTRADA LE JOIN KORVO_PEC__LOTE_ABATE LA "
     "ON LA.NUMERO_LOTE = LE.NUMERO_LOTE",
     2, 2},
    {"quarters of 'CCO' products behind entry lots without slaughter date",
     "SELECT count(*) FROM KORVO_PCP__QUARTEIO Q JOIN KORVO_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = Q.SEQUENCIAL_PRODUTO "
     "JOIN KORVO_PCP__LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA "
     "JOIN KORVO_PEC__REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE "
     "WHERE P.TIPO_CLASSIFICACAO = 'CCO' AND LE.DATA_ABATE IS NULL",
     1, -1},
    {"boxes on shelves", "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE WHERE ID_ITEM_PRATELEIRA IS NOT NULL", 1,
     -1},
    {"production-order items with traceability used by entry lots",
     "SELECT count(*) FROM KORVO_PCP__LOTE_ENTRADA LE JOIN KORVO_PCP__ITEM_TABELA_PCP I "
     "ON I.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP WHERE I.RASTREABILIDADE IS NOT NULL",
     1, -1},
    {"production-order items without traceability used by entry lots",
     "SELECT count(*) FROM KORVO_PCP__LOTE_ENTRADA LE JOIN KORVO_PCP__ITEM_TABELA_PCP I "
     "ON I.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP WHERE I.RASTREABILIDADE IS NULL",
     1, -1},
    {"production orders for every company", "SELECT count(DISTINCT CODIGO_EMPRESA) FROM KORVO_PCP__TABELA_PCP", 4, 4},
    {"load list 1 has plate, seal and container",
     "SELECT count(*) FROM KORVO_VEN__ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 1 AND CODIGO_EMPRESA = 1 "
     "AND PLACA_VEICULO IS NOT NULL AND NUMERO_LACRE IS NOT NULL AND NUMERO_CONTAINER IS NOT NULL",
     1, 1},
    {"load list 2 has neither plate nor seal",
     "SELECT count(*) FROM KORVO_VEN__ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 2 AND PLACA_VEICULO IS NULL "
     "AND NUMERO_LACRE IS NULL",
     1, 1},
    {"load list 3 (company 2) has a plate but no seal",
     "SELECT count(*) FROM KORVO_VEN__ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 3 AND CODIGO_EMPRESA = 2 "
     "AND PLACA_VEICULO IS NOT NULL AND NUMERO_LACRE IS NULL",
     1, 1},
    {"load list 4 has items but no shipped boxes",
     "SELECT (SELECT count(*) FROM KORVO_VEN__PEDIDO P JOIN KORVO_VEN__ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = "
     "P.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = 4) * (0 = (SELECT count(*) FROM KORVO_VEN__PEDIDO P JOIN "
     "KORVO_VEN__ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO JOIN KORVO_VEN__ITEM_PEDIDO_LOTE L ON "
     "L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = 4))",
     1, -1},
    {"order 1: accented observation and invoiced",
     "SELECT count(*) FROM KORVO_VEN__PEDIDO P JOIN KORVO_MAT__NOTA_SAIDA N ON N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
     "WHERE P.SEQUENCIAL_PEDIDO = 1 AND P.SEQUENCIAL_ROMANEIO = 1 AND P.OBSERVACAO LIKE '%às%' "
     "AND P.DATA_FATURAMENTO IS NOT NULL",
     1, 1},
    {"order 2: no observation, not invoiced",
     "SELECT count(*) FROM KORVO_VEN__PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = 2 AND P.OBSERVACAO IS NULL "
     "AND P.DATA_FATURAMENTO IS NULL AND NOT EXISTS (SELECT 1 FROM KORVO_MAT__NOTA_SAIDA N "
     "WHERE N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)",
     1, 1},
    {"order 3: observation with leading blanks",
     "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_PEDIDO = 3 AND OBSERVACAO LIKE '   %'", 1, 1},
    {"order 1's first item: box 1 without entry lot, box 2 origin 'E', box 3 from a quarter",
     "WITH B AS (SELECT IPL.ID_ITEM_PEDIDO_LOTE ID, row_number() OVER (ORDER BY IPL.ID_ITEM_PEDIDO_LOTE) N "
     "FROM KORVO_VEN__ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = (SELECT min(SEQUENCIAL_ITEM_PEDIDO) "
     "FROM KORVO_VEN__ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 1)) "
     "SELECT (SELECT count(*) FROM B JOIN KORVO_PCP__LOTE_ENTRADA LE ON LE.ID_ITEM_PEDIDO_LOTE = B.ID WHERE N = 1) = 0 "
     "AND (SELECT LE.ORIGEM FROM B JOIN KORVO_PCP__LOTE_ENTRADA LE ON LE.ID_ITEM_PEDIDO_LOTE = B.ID WHERE N = 2) = 'E' "
     "AND (SELECT count(*) FROM B JOIN KORVO_PCP__LOTE_ENTRADA LE ON LE.ID_ITEM_PEDIDO_LOTE = B.ID JOIN "
     "KORVO_PCP__QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA WHERE N = 3 AND LE.DATA_ABATE IS NULL) = 1",
     1, 1},
    {"orders with and without invoices",
     "SELECT (SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE DATA_FATURAMENTO IS NULL) > 0 AND "
     "(SELECT count(*) FROM KORVO_MAT__NOTA_SAIDA) > 0",
     1, 1},
    {"accented customer names", "SELECT count(*) FROM KORVO_FIN__CLIENTE WHERE RAZAO_SOCIAL GLOB '*[ÃÁÉÊÍÓÔÕÚÇ]*'", 1,
     -1},
    {"customers without fantasy name", "SELECT count(*) FROM KORVO_FIN__CLIENTE WHERE NOME_FANTASIA IS NULL", 1, -1},
    {"box numbers of 16+ characters ending in a plant unit",
     "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE WHERE length(NUMERO_CAIXA) < 16 OR "
     "substr(NUMERO_CAIXA, -3) NOT IN ('001','002','010','020','030','031')",
     0, 0},
    {"weights with three decimals",
     "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE WHERE abs(PESO * 1000 - round(PESO * 1000)) < 1e-6 "
     "AND abs(PESO * 100 - round(PESO * 100)) > 1e-6",
     1, -1},
    {"SIF numbers for every company", "SELECT count(*) FROM KORVO_FIS__EMPRESA WHERE SIF > 0", 4, 4},
    {"a shipped product differs from the ordered one somewhere",
     "SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE IPL JOIN KORVO_VEN__ITEM_PEDIDO I "
     "ON I.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PRODUTO <> IPL.SEQUENCIAL_PRODUTO",
     1, -1},
    {"a pending accounting posting longer than 250 characters",
     "SELECT count(*) FROM KORVO_FIS__CONTABILIZACAO_PENDENTE WHERE length(DESCRICAO_ERRO) > 250", 1, -1},
    {"dates are stored as day counts",
     "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE typeof(DATA_EMISSAO) NOT IN ('real','integer')", 0, 0},
};

}  // namespace

TEST_P(EdgeCases, ArePresentInTheScaleOnePlant)
{
    const EdgeCase& c = GetParam();
    RawConnection conn(demoPlantPath());
    const long long n = conn.value(QString::fromUtf8(c.sql)).toLongLong();
    EXPECT_GE(n, c.min) << c.what;
    if (c.max >= 0) {
        EXPECT_LE(n, c.max) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Plant, EdgeCases, ::testing::ValuesIn(kEdgeCases));

TEST(Generator, LogosReadBackInTheirFormats)
{
    RawConnection c(demoPlantPath());
    struct Expect {
        int company;
        QByteArray format;
    };
    for (const Expect& e : {Expect{1, "bmp"}, Expect{2, "bmp"}, Expect{3, "png"}}) {
        QByteArray bytes =
            c.value(QStringLiteral("SELECT LOGOTIPO FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA = %1").arg(e.company))
                .toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), e.format) << "company " << e.company;
        const QImage img = reader.read();
        EXPECT_FALSE(img.isNull()) << "company " << e.company;
        EXPECT_GT(img.width(), 100);
    }
}

TEST(Schema, ViewColumnsCarryOracleDeclaredTypes)
{
    RawConnection c(demoPlantPath());
    const std::pair<const char*, const char*> expected[] = {{"DATA_IMPRESSA", "DATE"},
                                                            {"DATA_ABATE_LOTE_ENTRADA", "DATE"},
                                                            {"NUMERO_LOTE", "NUMBER"},
                                                            {"ORIGEM", "CHAR"},
                                                            {"DATA_VALIDADE", "DATE"},
                                                            {"ID_EQUIPE_VENDA", "NUMBER"},
                                                            {"SEQUENCIAL_REGIAO_VENDA", "NUMBER"},
                                                            {"SEQUENCIAL_ROMANEIO", "NUMBER"},
                                                            {"SEQUENCIAL_PEDIDO", "NUMBER"},
                                                            {"CODIGO_REPRESENTANTE", "NUMBER"},
                                                            {"CODIGO_CLIENTE", "NUMBER"},
                                                            {"CODIGO_PRODUTO", "VARCHAR2"},
                                                            {"CODIGO_LINHA", "VARCHAR2"},
                                                            {"NUMERO_CAIXA", "VARCHAR2"},
                                                            {"DATA_ETIQUETA", "DATE"},
                                                            {"DATA_MOVIMENTACAO", "DATE"},
                                                            {"DATA_FATURAMENTO", "DATE"},
                                                            {"ID_TABELA_PCP", "NUMBER"}};
    for (const auto& [column, type] : expected) {
        const QString declared = c.value(QStringLiteral(
                                             "SELECT type FROM pragma_table_xinfo('KORVO_VEN__V_LOTE_ABATE_ROMANEIO') "
                                             "WHERE name = '%1'")
                                             .arg(QLatin1String(column)))
                                     .toString();
        EXPECT_TRUE(declared.startsWith(QLatin1String(type)))
            << column << " declared as \"" << declared.toStdString() << "\"";
    }
    // The view shows the shipped product for company 2 (EXIBE_PROD_EXPEDICAO 1) and the
    // ordered one elsewhere; boxes where the two differ exist in both kinds of company.
    const QString products = QStringLiteral(
        "SELECT count(*) FROM KORVO_VEN__V_LOTE_ABATE_ROMANEIO V "
        "JOIN KORVO_VEN__ITEM_PEDIDO_LOTE IPL ON IPL.NUMERO_CAIXA = V.NUMERO_CAIXA "
        "JOIN KORVO_VEN__ITEM_PEDIDO ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO "
        "JOIN KORVO_VEN__PRODUTO S ON S.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO "
        "JOIN KORVO_VEN__PRODUTO O ON O.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO WHERE %1");
    EXPECT_EQ(
        c
            .value(products.arg(QStringLiteral(
                "V.CODIGO_PRODUTO <> CASE WHEN V.CODIGO_EMPRESA = 2 THEN S.CODIGO_PRODUTO ELSE O.CODIGO_PRODUTO END")))
            .toLongLong(),
        0);
    EXPECT_GT(c.value(products.arg(QStringLiteral("S.CODIGO_PRODUTO <> O.CODIGO_PRODUTO AND V.CODIGO_EMPRESA = 2")))
                  .toLongLong(),
              0);
    EXPECT_GT(c.value(products.arg(QStringLiteral("S.CODIGO_PRODUTO <> O.CODIGO_PRODUTO AND V.CODIGO_EMPRESA = 1")))
                  .toLongLong(),
              0);
    // Every box with an entry lot appears once in the view.
    EXPECT_EQ(c.value(QStringLiteral("SELECT count(*) FROM KORVO_VEN__V_LOTE_ABATE_ROMANEIO")).toLongLong(),
              c.value(QStringLiteral("SELECT count(*) FROM KORVO_PCP__LOTE_ENTRADA")).toLongLong());
}
