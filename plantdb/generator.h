#pragma once
// Demo plant generator: a deterministic meat plant (same seed and scale -> same database
// content) for the embedded plant database.
//
// Scale 1 is a small plant of about 4,000 shipped boxes; every unit of scale adds ten load
// lists (about 4,000 boxes). Scale 250 gives about one million shipped boxes.
//
// Fixed codes and the edge cases they carry (tests look these up; they hold at every
// scale and seed):
//
// Companies (KORVO_FIS.EMPRESA, KORVO_VEN.PARAMETROS):
//   1 "FRIGORÍFICO BOI DOURADO LTDA": region mode (FILTRO_DIGITACAO_PEDIDO 'R'),
//     EXIBE_PROD_EXPEDICAO 0, logo a Windows BMP, SIF 1234, traceability mask
//     "####.######.####".
//   2 "FRIGORÍFICO SERRA AZUL S.A.": team mode ('E'), EXIBE_PROD_EXPEDICAO 1, BMP logo,
//     SIF 2517, no KORVO_PCP.PARAMETROS_PCP row (codes printed unchanged).
//   3 "Carnes Pantanal Indústria e Comércio Ltda" (mixed case, lower-case accents): NO
//     KORVO_VEN.PARAMETROS row, logo a PNG (not a bitmap), SIF 337, NULL mask.
//   4 "FRIGORÍFICO SÃO JOÃO DO OESTE LTDA": PARAMETROS row with an empty (NULL)
//     FILTRO_DIGITACAO_PEDIDO (team mode), EXIBE_PROD_EXPEDICAO 0, no logo (NULL), SIF 85,
//     mask "SIF ####-######-####".
//
// Database users (KORVO.USUARIO_EMPRESA, KORVO_RH.FUNCIONARIO, region and team links):
//   KORVO       VISUALIZAR_REGIOES 1; companies 1-4; member of every sales team.
//   SUPERVISOR  VISUALIZAR_REGIOES 1; companies 1, 2.
//   VENDEDOR    VISUALIZAR_REGIOES 0; regions 1 and 3 (KORVO_FIN.REGIAO_USUARIO); companies 1, 3, 4.
//   VISITANTE   no FUNCIONARIO row; company 1.
//   EQUIPE_SP   VISUALIZAR_REGIOES 0; team 1 (company 2); company 2.
//   EQUIPE_SUL  VISUALIZAR_REGIOES 0; team 4 (company 4); company 4.
//
// Sales regions 1 SUL, 2 SUDESTE, 3 NORDESTE, 4 CENTRO-OESTE, 5 NORTE, 6 EXPORTAÇÃO.
// Sales teams 1-3 belong to company 2, 4-5 to company 4; orders of companies 1 and 3 have
// no team.
//
// Load lists (KORVO_VEN.ROMANEIO), numbered from 1; the company of load list k is
// {1,1,2,1,4,2,3,1,2,4}[(k-1) % 10]:
//   1 (company 1): plate, seal and container; its orders 1, 2, 3 are:
//       order 1: accented observation, invoiced (KORVO_MAT.NOTA_SAIDA); items include
//                TRASEIRO SERROTE (piece type 4, 'CCO') and DIANTEIRO COM COSTELA ('CCO');
//                in its first item, box 1 has no entry lot, box 2 an entry lot of origin
//                'E', box 3 an entry lot deboned from a quarter (NULL DATA_ABATE, one
//                KORVO_PCP.QUARTEIO row of a 'CCO' quarter product).
// About 2% of all entry lots are deboned from quarters like that; quarter rows exist only
// for them (so the quarter traceability source stays small).
//       order 2: NULL observation, not invoiced (no NOTA_SAIDA, NULL DATA_FATURAMENTO).
//       order 3: observation with leading blanks.
//   2 (company 1): no plate and no seal.
//   3 (company 2): plate but no seal.
//   4 (company 1): orders with items but no shipped boxes.
// Other load lists: mostly plate and seal, some without either, a few with a container.
//
// Products (KORVO_VEN.PRODUTO, codes are digits held as text): e.g. "1001" PICANHA BOVINA
// RESFRIADA, "5001" TRASEIRO SERROTE (TIPO_PECA 4, 'CCO'), "5002" DIANTEIRO COM COSTELA
// ('CCO'), "88" SEBO BOVINO and "950" MIÚDOS DIVERSOS (short codes that sort differently as
// text and as numbers). Lines (KORVO_VEN.LINHA) codes "1".."5", "10", "12".
//
// Production orders (KORVO_PCP.TABELA_PCP) exist for every company; their items
// alternate between a RASTREABILIDADE text (even ids) and NULL (odd ids).
// Slaughter lots (KORVO_PEC.LOTE_ABATE): RASTREADO 0 when the id is a multiple of 3, else 1.
// KORVO_FIS.CONTABILIZACAO_PENDENTE: rows for companies 1 and 2 (one description longer
// than 250 characters; one row reserved to user VENDEDOR).
// PLANTDB_SETTINGS: DEMO_SCALE, DEMO_SEED, SCHEMA_VERSION; no clock keys.

#include <QString>

#include <cstdint>

namespace plantdb {

struct Options {
    int scale = 1;
    std::uint64_t seed = 1;
};

struct DemoSummary {
    long long loadLists = 0;
    long long orders = 0;
    long long boxes = 0;      // KORVO_VEN.ITEM_PEDIDO_LOTE rows
    long long entryLots = 0;  // KORVO_PCP.LOTE_ENTRADA rows
};

// Creates a demo plant database at path, in rollback-journal mode. The plant is built
// beside path and renamed over it only when complete, so a failure leaves any previous
// plant as it was and nothing else behind. An existing plant that another connection
// holds, or a file that is no database, is refused before anything is done. Throws
// std::runtime_error (a Portuguese text for the refusals) on failure.
DemoSummary createDemoDatabase(const QString& path, const Options& options = {});

namespace demo {
constexpr int kEmpresaRegiao = 1;
constexpr int kEmpresaEquipe = 2;
constexpr int kEmpresaSemParametro = 3;
constexpr int kEmpresaFiltroVazio = 4;

constexpr int kRomaneioCompleto = 1;
constexpr int kRomaneioSemPlacaELacre = 2;
constexpr int kRomaneioSemLacre = 3;
constexpr int kRomaneioSemItensExpedidos = 4;

constexpr int kPedidoObservacaoAcentuada = 1;
constexpr int kPedidoSemObservacaoNaoFaturado = 2;
constexpr int kPedidoObservacaoComEspacos = 3;

constexpr int kRegiaoSul = 1;
constexpr int kRegiaoNordeste = 3;
constexpr int kEquipeSaoPaulo = 1;
constexpr int kEquipeOesteCatarinense = 4;
}  // namespace demo

}  // namespace plantdb
