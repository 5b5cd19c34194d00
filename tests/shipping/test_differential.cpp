// The six templates against hand-written reference statements: the same report written
// directly in SQLite with explicit ANSI joins over the physical tables. For each template,
// user and set of filters, the engine's rows and the reference rows must be the same
// multiset.

#include "tests/shipping/demo_plant.h"

#include "plantdb/generator.h"
#include "shipping/shipping_composition.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace shipping;
using namespace shipping::test;
using platform::db::Value;

namespace {

// A scalar subquery in its own parentheses, so it can stand inside any expression. Every statement
// that uses it must bind :empresa, and a company without a row gives NULL.
const QString kSif = QStringLiteral("(SELECT E.SIF FROM \"KORVO_FIS__EMPRESA\" E WHERE E.CODIGO_EMPRESA = :empresa)");

// Turns a stored day number into dd/mm/yyyy text. SQLite's strftime reads a plain number as a
// Julian day, and adding 2415018.5 moves day 0 to 1899-12-30: 36526 becomes 2451544.5 and prints
// 01/01/2000. NULL stays NULL. The argument is joined to the addition without parentheses, so pass
// a column or a function call.
QString ddmmyyyy(const QString& e)
{
    return QStringLiteral("strftime('%d/%m/%Y', ") + e + QStringLiteral(" + 2415018.5)");
}

// Six-digit date for traceability codes, with the year cut to its last two digits: day 36526 gives
// '010100'. A NULL date gives an empty string instead of NULL, because one NULL operand would turn
// the whole concatenated code into NULL.
QString ddmmyy(const QString& e)
{
    return QStringLiteral(
               "coalesce(strftime('%d%m', %1 + 2415018.5) || substr(strftime('%Y', %1 + 2415018.5), 3, 2), '')")
        .arg(e);
}

// The inner cast drops the decimal part that SQLite prints for a REAL, so 12.0 becomes '12' and
// not '12.0'. NULL passes through as NULL.
QString intText(const QString& e) { return QStringLiteral("CAST(CAST(") + e + QStringLiteral(" AS INTEGER) AS TEXT)"); }

// The properties of a template that decide which joins and columns its reference statement gets.
// Build it with variantOf so that the flags agree with the id.
struct Variant {
    TemplateId id;
    bool analytic;
    bool team;
    bool rast;  // computes the traceability code (analytic, and the summary "Rast" ones)
};

Variant variantOf(TemplateId id)
{
    // The team templates are listed by hand, so a new one must be added here; otherwise it gets
    // the region visibility rule and the region demo company.
    const bool team = id == TemplateId::AnaliticoEquipe || id == TemplateId::SinteticoEquipe
                      || id == TemplateId::SinteticoEquipeRast;
    return {id, isAnalytic(id), team, isAnalytic(id) || hasTraceability(id)};
}

// Traceability code before reformatting.
QString traceCode()
{
    // The first source that applies wins: the code stored on ITPCP, then one built from the
    // company value and LE.DATA_ABATE, then the CCO row's code. The built form pads the company
    // value to four digits, so 42 starts the code with '0042'. A missing company value adds
    // nothing. The result needs the ITPCP, LE and CCO aliases, which fromClause joins together
    // only when v.rast is set.
    return QStringLiteral("CASE WHEN ITPCP.RASTREABILIDADE IS NOT NULL THEN ITPCP.RASTREABILIDADE "
                          "WHEN LE.DATA_ABATE IS NOT NULL THEN "
                          "(CASE WHEN %1 IS NULL THEN '' ELSE printf('%04d', %1) END) || %2 || 'ØØØØ' "
                          "ELSE CCO.RASTREABILIDADE END")
        .arg(kSif, ddmmyy(QStringLiteral("LE.DATA_ABATE")));
}

QString ccoSource()
{
    // Derived table keyed by ID_LOTE_ENTRADA that supplies the last fallback of traceCode. Here
    // the company value is not padded, so 42 gives '42' where traceCode's own branch gives '0042'.
    // Lots not marked RASTREADO = 1 get '-'. Rows are not made distinct: an entry lot with two
    // matches repeats its box in the outer join, and its weights are then summed twice.
    return QStringLiteral(
               "(SELECT Q.ID_LOTE_ENTRADA, P.TIPO_CLASSIFICACAO, "
               "CASE WHEN LA.RASTREADO = 1 THEN coalesce(%1, '') || %2 || 'ØØØØ' ELSE '-' END AS RASTREABILIDADE "
               "FROM \"KORVO_PCP__QUARTEIO\" Q "
               "JOIN \"KORVO_PEC__REGISTRO_ABATE\" R ON R.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE "
               "JOIN \"KORVO_PEC__LOTE_ABATE\" LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
               "JOIN \"KORVO_VEN__PRODUTO\" P ON P.SEQUENCIAL_PRODUTO = Q.SEQUENCIAL_PRODUTO "
               "WHERE P.TIPO_CLASSIFICACAO = 'CCO')")
        .arg(intText(kSif), ddmmyy(QStringLiteral("R.DATA_ABATE")));
}

// Builds everything from FROM to the visibility rule. The result ends inside an open WHERE, so
// filterConditions can append its " AND ..." parts directly. The aliases set here are the ones the
// select lists and filters rely on.
QString fromClause(const Variant& v)
{
    // LEE and LE read the same table on the same key. With LEE present, a box without an entry lot
    // disappears, and a box with two entry lots yields 2 x 2 = 4 rows, which the sums then count.
    const bool lee = v.team && v.id != TemplateId::SinteticoEquipeRast;  // AT and ST
    // The two summaries with traceability need an entry lot, so boxes without one drop out. The
    // other templates keep such boxes through the left join, unless the LEE join has already
    // removed them.
    const bool leInner = v.id == TemplateId::SinteticoRast || v.id == TemplateId::SinteticoEquipeRast;
    QString s = QStringLiteral(
        " FROM \"KORVO_VEN__PEDIDO\" PED"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
        " JOIN \"KORVO_FIN__CLIENTE\" CLI ON CLI.CODIGO_CLIENTE = PED.CODIGO_CLIENTE"
        " JOIN \"KORVO_FIN__REPRESENTANTE\" REP ON REP.CODIGO_REPRESENTANTE = PED.CODIGO_REPRESENTANTE"
        " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = ITP.SEQUENCIAL_ITEM_PEDIDO");
    if (lee)
        s += QStringLiteral(
            " JOIN \"KORVO_PCP__LOTE_ENTRADA\" LEE ON LEE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE");
    s += leInner ? QStringLiteral(
             " JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE")
                 : QStringLiteral(
                     " LEFT JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE");
    // Ordered and shipped product, by template.
    const QString ordered = v.id == TemplateId::AnaliticoEquipe ? QStringLiteral("IPL") : QStringLiteral("ITP");
    // The alias chosen here must already be joined. LEE exists for AnaliticoEquipe, and
    // SinteticoRast joins LE as an inner join, so its product key comes from a real lot row.
    const QString shipped = v.id == TemplateId::AnaliticoEquipe ? QStringLiteral("LEE")
                            : v.id == TemplateId::SinteticoRast ? QStringLiteral("LE")
                                                                : QStringLiteral("IPL");
    s += QStringLiteral(" JOIN \"KORVO_VEN__PRODUTO\" PRD_PED ON PRD_PED.SEQUENCIAL_PRODUTO = %1.SEQUENCIAL_PRODUTO")
             .arg(ordered);
    s += QStringLiteral(" JOIN \"KORVO_VEN__PRODUTO\" PRD_EXP ON PRD_EXP.SEQUENCIAL_PRODUTO = %1.SEQUENCIAL_PRODUTO")
             .arg(shipped);
    // Inner join on the parameters: a company without a row in that table yields an empty report.
    // EXIBE_PROD_EXPEDICAO from this row later chooses between the ordered and the shipped product
    // and line.
    s += QStringLiteral(" JOIN \"KORVO_VEN__LINHA\" LIN ON LIN.SEQUENCIAL_LINHA = PRD_PED.SEQUENCIAL_LINHA"
                        " JOIN \"KORVO_VEN__LINHA\" LIN_EXP ON LIN_EXP.SEQUENCIAL_LINHA = PRD_EXP.SEQUENCIAL_LINHA"
                        " JOIN \"KORVO_VEN__PARAMETROS\" PRM ON PRM.CODIGO_EMPRESA = PED.CODIGO_EMPRESA");
    // Left joins, so a box that is not on a shelf stays in the report.
    if (v.analytic)
        s += QStringLiteral(
            " LEFT JOIN \"KORVO_PCP__ITEM_PRATELEIRA\" IPR ON IPR.ID_ITEM_PRATELEIRA = IPL.ID_ITEM_PRATELEIRA"
            " LEFT JOIN \"KORVO_PCP__PRATELEIRA\" PRA ON PRA.ID_PRATELEIRA = IPR.ID_PRATELEIRA");
    if (v.rast) {
        // The two forms treat a stored NULL code differently. The analytic one joins the plain
        // table, so NULL falls through to the next branch of traceCode. The summary one replaces
        // it with '-', which is not NULL and therefore wins the first branch. When no row matches
        // at all, both give NULL and fall through.
        s += v.analytic ? QStringLiteral(" LEFT JOIN \"KORVO_PCP__ITEM_TABELA_PCP\" ITPCP")
                        : QStringLiteral(
                            " LEFT JOIN (SELECT ID_ITEM_TABELA_PCP, coalesce(RASTREABILIDADE, '-') AS RASTREABILIDADE"
                            " FROM \"KORVO_PCP__ITEM_TABELA_PCP\") ITPCP");
        // Completes the join opened in either branch above, so both forms must end at the alias.
        s += QStringLiteral(" ON ITPCP.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP");
        s += QStringLiteral(" LEFT JOIN ") + ccoSource()
             + QStringLiteral(" CCO ON CCO.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA");
    }
    // Orders without a load list, and load lists without a driver, stay in the report with NULL
    // columns.
    s += QStringLiteral(" LEFT JOIN \"KORVO_VEN__ROMANEIO\" ROM ON ROM.SEQUENCIAL_ROMANEIO = PED.SEQUENCIAL_ROMANEIO"
                        " LEFT JOIN \"KORVO_RH__FUNCIONARIO\" FUN ON FUN.CODIGO_FUNCIONARIO = ROM.CODIGO_MOTORISTA");
    // One row for the user, joined to every order. A user without an employee row makes this side
    // empty, and the cross join then returns nothing whatever the filters are; the VISITANTE case
    // depends on this.
    if (!v.team)
        s += QStringLiteral(
            " CROSS JOIN (SELECT VISUALIZAR_REGIOES FROM \"KORVO_RH__FUNCIONARIO\" WHERE USERNAME = :usr) FU");
    s += QStringLiteral(" WHERE PED.CODIGO_EMPRESA = :empresa AND ");
    // EXISTS tests membership without multiplying rows when a user is listed more than once. In
    // region mode, VISUALIZAR_REGIOES = 1 shows every order and 0 only those in the user's
    // regions. With 0, an order whose region is NULL stays hidden, since NULL equals nothing.
    s += v.team
             ? QStringLiteral("EXISTS (SELECT 1 FROM \"KORVO_VEN__EQUIPE_VENDA_USUARIO\" EU"
                              " WHERE EU.ID_EQUIPE_VENDA = PED.ID_EQUIPE_VENDA AND EU.USERNAME = :usr)")
             : QStringLiteral("((FU.VISUALIZAR_REGIOES = 0 AND EXISTS (SELECT 1 FROM \"KORVO_FIN__REGIAO_USUARIO\" RU"
                              " WHERE RU.SEQUENCIAL_REGIAO_VENDA = PED.SEQUENCIAL_REGIAO_VENDA AND RU.USUARIO = :usr))"
                              " OR FU.VISUALIZAR_REGIOES = 1)");
    return s;
}

// Translates the checked filters into SQL to append after fromClause, and adds to b just the
// parameters that this text names. Text and binds must therefore be used together. With nothing
// checked the result is empty and b is unchanged.
QString filterConditions(const ShippingFilter& f, RawPlant::Binds& b)
{
    QString s;
    // The same field carries a sales team id in team mode and a sales region id otherwise.
    if (f.regiao.checked) {
        s += f.mode == FilterMode::Team ? QStringLiteral(" AND PED.ID_EQUIPE_VENDA = :regiao")
                                        : QStringLiteral(" AND PED.SEQUENCIAL_REGIAO_VENDA = :regiao");
        b.push_back({QStringLiteral("regiao"), Value::number(f.regiao.code)});
    }
    // Adds a condition and its bind in one step, so that neither can appear without the other. The
    // name must match the parameter written in the condition.
    auto eq = [&](bool on, const char* cond, const char* name, const Value& v) {
        if (!on)
            return;
        s += QStringLiteral(" AND ") + QString::fromUtf8(cond);
        b.push_back({QString::fromUtf8(name), v});
    };
    eq(f.romaneio.checked, "PED.SEQUENCIAL_ROMANEIO = :rom", "rom", Value::number(f.romaneio.code));
    eq(f.pedido.checked, "PED.SEQUENCIAL_PEDIDO = :ped", "ped", Value::number(f.pedido.code));
    eq(f.agente.checked, "REP.CODIGO_REPRESENTANTE = :rep", "rep", Value::number(f.agente.code));
    eq(f.cliente.checked, "CLI.CODIGO_CLIENTE = :cli", "cli", Value::number(f.cliente.code));
    // Compares the code as a number, so leading zeros do not matter: '00123' matches 123. It tests
    // whichever product the company's parameter puts in the report.
    eq(f.produto.checked,
       "CAST(CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN PRD_EXP.CODIGO_PRODUTO ELSE PRD_PED.CODIGO_PRODUTO END AS REAL) = :prod",
       "prod", Value::number(f.produto.code));
    // Only parsed integers are put into the SQL text. An empty list gives IN (), which SQLite
    // accepts and which matches no row. The test uses LIN, the ordered product's line, even when
    // the report displays the shipped product's line.
    if (f.linhas.checked) {
        QStringList codes;
        for (qint64 c : parseLineCodes(f.linhas.text))
            codes << QString::number(c);
        s += QStringLiteral(" AND CAST(LIN.CODIGO_LINHA AS REAL) IN (") + codes.join(QLatin1Char(','))
             + QLatin1Char(')');
    }
    // The box filter counts only in analytic printing. In the summary templates the "order and
    // box" set therefore narrows by order alone.
    const bool box = f.caixa.checked && f.printType == PrintType::Analitico;
    eq(box, "IPL.NUMERO_CAIXA = :caixa", "caixa", Value::text(f.caixa.text));
    // Both ends are cut to whole days and both are included.
    if (f.producao.checked) {
        s += QStringLiteral(" AND LE.DATA_IMPRESSA BETWEEN :pi AND :pf");
        b.push_back({QStringLiteral("pi"), Value::number(std::floor(f.producao.start))});
        b.push_back({QStringLiteral("pf"), Value::number(std::floor(f.producao.end))});
    }
    if (f.embalagem.checked) {
        // DATA_ETIQUETA carries a time of day, so the end is stretched to just before midnight.
        // With an end day of 45000, a label stamped 45000.6 is still within 45000.99999; without
        // the addition it would be lost.
        s += QStringLiteral(" AND LE.DATA_ETIQUETA BETWEEN :ei AND :ef + 0.99999");
        b.push_back({QStringLiteral("ei"), Value::number(std::floor(f.embalagem.start))});
        b.push_back({QStringLiteral("ef"), Value::number(std::floor(f.embalagem.end))});
    }
    // Unlike the two ranges above, these bounds keep their fraction, so the time of day takes part
    // in the comparison.
    if (f.movimento.checked) {
        s += QStringLiteral(" AND IPL.DATA_MOVIMENTACAO BETWEEN :mi AND :mf");
        b.push_back({QStringLiteral("mi"), Value::number(f.movimento.start)});
        b.push_back({QStringLiteral("mf"), Value::number(f.movimento.end)});
    }
    if (f.faturamento.checked) {
        s += QStringLiteral(" AND PED.DATA_FATURAMENTO BETWEEN :fi AND :ff");
        b.push_back({QStringLiteral("fi"), Value::number(f.faturamento.start)});
        b.push_back({QStringLiteral("ff"), Value::number(f.faturamento.end)});
    }
    // Takes the last three characters of the box number: for a length of 16 the substring starts
    // at position 14.
    eq(f.unidadeFabril.checked, "substr(IPL.NUMERO_CAIXA, length(IPL.NUMERO_CAIXA) - 2, 3) = :uf", "uf",
       Value::text(f.unidadeFabril.text));
    // A checked filter with code 0 adds no condition. The condition needs ITPCP with its
    // ID_TABELA_PCP column, which only the analytic form of the join exposes.
    eq(f.op.checked && f.op.code > 0, "ITPCP.ID_TABELA_PCP = :op", "op", Value::number(f.op.code));
    return s;
}

// The shipped product is used only when the parameter is exactly 1; any other value, NULL
// included, gives the ordered one. The three expressions below follow the same rule, so code,
// description and line of a row belong to the same product.
const QString kCodProduto = QStringLiteral(
    "CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN PRD_EXP.CODIGO_PRODUTO ELSE PRD_PED.CODIGO_PRODUTO END");
const QString kDescProduto = QStringLiteral(
    "CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN PRD_EXP.DESCRICAO ELSE PRD_PED.DESCRICAO END");
const QString kCodLinha = QStringLiteral(
    "CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN LIN_EXP.CODIGO_LINHA ELSE LIN.CODIGO_LINHA END");
const QString kDescLinha = QStringLiteral(
    "CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN LIN_EXP.DESCRICAO ELSE LIN.DESCRICAO END");
// Leading blanks go first, then the text is cut to 100 characters. A blank note becomes NULL, so
// orders with an empty note and with none fall into the same group.
const QString kObservacao = QStringLiteral("nullif(substr(ltrim(PED.OBSERVACAO), 1, 100), '')");
// The quotes make the dotted name a single identifier, so the connection must have a function
// registered under exactly this name. Callers fill %1 with the SQL for the raw code.
const QString kReformata = QStringLiteral("\"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE\"(:empresa, %1)");

// Works in two levels: the inner select yields one row per joined box and lot with all values
// computed, and the outer one groups by every column except the movement date and the two weights.
// Boxes that look alike after the computation are thus merged into one row.
QString analyticReference(const Variant& v, const QString& where)
{
    const QString peso = v.team ? QStringLiteral("CASE WHEN LEE.ORIGEM = 'E' THEN LEE.PESO ELSE IPL.PESO END")
                                : QStringLiteral("IPL.PESO");
    // For piece type 4 the box number becomes its first 15 characters plus '1'. Numbers that
    // differ only after the 15th character, such as 1234567890123452 and 1234567890123453, both
    // become 1234567890123451, and the outer grouping then adds up their weights. A missing piece
    // type counts as 0.
    const QString caixa =
        v.team ? QStringLiteral("IPL.NUMERO_CAIXA")
               : QStringLiteral("CASE WHEN (CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN coalesce(PRD_EXP.TIPO_PECA, 0)"
                                " ELSE coalesce(PRD_PED.TIPO_PECA, 0) END) = 4"
                                " THEN coalesce(substr(IPL.NUMERO_CAIXA, 1, 15), '') || '1' ELSE IPL.NUMERO_CAIXA END");
    // TARA_TOTAL plus PESO_PADRAO_REAL, falling back to PESO when the latter is NULL. With 0.5,
    // NULL and 20 the result is 20.5. In the team form, LEE.ORIGEM decides whose PESO is the
    // fallback.
    const QString bruto =
        v.team ? QStringLiteral(
            "coalesce(LE.TARA_TOTAL, 0) + CASE WHEN LEE.ORIGEM = 'E'"
            " THEN coalesce(LEE.PESO_PADRAO_REAL, LEE.PESO) ELSE coalesce(LEE.PESO_PADRAO_REAL, IPL.PESO) END")
               : QStringLiteral("coalesce(LE.TARA_TOTAL, 0) + coalesce(LE.PESO_PADRAO_REAL, IPL.PESO)");
    // Missing parts leave their slot empty, so the separators stay in place: corridor A, shelf 3,
    // no level and position 1 give 'A/3//1'. A box without a shelf item gives NULL.
    const QString prateleira =
        QStringLiteral(
            "CASE WHEN IPL.ID_ITEM_PRATELEIRA IS NULL THEN NULL ELSE coalesce(PRA.CORREDOR, '') || '/' || coalesce(%1, '') || '/'"
            " || coalesce(%2, '') || '/' || coalesce(%3, '') END")
            .arg(intText(QStringLiteral("PRA.NUMERO_PRATELEIRA")), intText(QStringLiteral("IPR.NIVEL")),
                 intText(QStringLiteral("IPR.POSICAO")));
    const QString inner =
        QStringLiteral("SELECT PED.SEQUENCIAL_PEDIDO NUMERO_PEDIDO, PED.SEQUENCIAL_ROMANEIO NUMERO_ROMANEIO,"
                       " PED.DATA_EMISSAO DATA_PEDIDO, PED.DATA_FATURAMENTO DATA_FATURAMENTO,"
                       " CLI.RAZAO_SOCIAL RAZAO_CLIENTE, ")
        + peso + QStringLiteral(" PESO, ") + caixa + QStringLiteral(" CAIXA, ")
        + ddmmyyyy(QStringLiteral("coalesce(LE.DATA_IMPRESSA, IPL.DATA_PRODUCAO)")) + QStringLiteral(" PRODUCAO, ")
        + QStringLiteral("strftime('%H:%M:%S', LE.DATA_ETIQUETA + 2415018.5) HORA_PRODUCAO, ") + kCodProduto
        + QStringLiteral(" COD_PRODUTO, ") + kDescProduto
        + QStringLiteral(" DESC_PRODUTO, IPL.QUANTIDADE QTDE_LOTE, IPL.DATA_MOVIMENTACAO MOVIMENTACAO, ") + kCodLinha
        + QStringLiteral(" CODIGO_LINHA, ") + kDescLinha + QStringLiteral(" DESCRICAO_LINHA, REP.RAZAO_SOCIAL AGENTE, ")
        + kObservacao + QStringLiteral(" OBSERVACAO, ") + prateleira + QStringLiteral(" PRATELEIRA, ") + traceCode()
        + QStringLiteral(" RASTREABILIDADE, CASE WHEN PRM.EXIBE_PROD_EXPEDICAO = 1 THEN PRD_EXP.TIPO_CLASSIFICACAO"
                         " ELSE PRD_PED.TIPO_CLASSIFICACAO END TIPO_CLASSIFICACAO,"
                         " CLI.CODIGO_CLIENTE CODIGO_CLIENTE, FUN.CODIGO_FUNCIONARIO CODIGO_MOTORISTA,"
                         " FUN.NOME MOTORISTA, ROM.PLACA_VEICULO PLACA,"
                         " coalesce(ROM.NUMERO_CONTAINER, '-') NUMERO_CONTAINER,"
                         " REP.CODIGO_REPRESENTANTE CODIGO_AGENTE, ")
        + bruto
        + QStringLiteral(" PESO_BRUTO, coalesce(LE.QUANTIDADE, 0) QUANTIDADE,"
                         " ITPCP.ID_TABELA_PCP ID_TABELA_PCP, ")
        + ddmmyyyy(QStringLiteral("LE.DATA_VALIDADE")) + QStringLiteral(" VALIDADE") + fromClause(v) + where;
    // RASTREABILIDADE is grouped in its raw form and reformatted only in the outer select. Two raw
    // codes that reformat to the same text therefore remain two rows.
    const QString grouped = QStringLiteral(
        "NUMERO_PEDIDO, NUMERO_ROMANEIO, DATA_PEDIDO, DATA_FATURAMENTO, RAZAO_CLIENTE, CAIXA, PRODUCAO, HORA_PRODUCAO,"
        " COD_PRODUTO, DESC_PRODUTO, QTDE_LOTE, CODIGO_LINHA, DESCRICAO_LINHA, AGENTE, OBSERVACAO, PRATELEIRA, RASTREABILIDADE,"
        " TIPO_CLASSIFICACAO, CODIGO_CLIENTE, CODIGO_MOTORISTA, MOTORISTA, PLACA, NUMERO_CONTAINER, CODIGO_AGENTE, QUANTIDADE,"
        " ID_TABELA_PCP, VALIDADE");
    // Rows are compared as lists of values, so the order of these columns must match the engine's;
    // the names play no part in the comparison loop.
    return QStringLiteral(
               "SELECT NUMERO_PEDIDO, NUMERO_ROMANEIO, DATA_PEDIDO \"D$1\", DATA_FATURAMENTO \"D$2\", RAZAO_CLIENTE,"
               " CAIXA, PRODUCAO, HORA_PRODUCAO, COD_PRODUTO, DESC_PRODUTO, QTDE_LOTE, MAX(MOVIMENTACAO) \"D$3\","
               " CODIGO_LINHA, DESCRICAO_LINHA, AGENTE, OBSERVACAO, PRATELEIRA, TIPO_CLASSIFICACAO, CODIGO_CLIENTE,"
               " CODIGO_MOTORISTA, MOTORISTA, PLACA, NUMERO_CONTAINER, CODIGO_AGENTE, QUANTIDADE, ")
           + kReformata.arg(QStringLiteral("RASTREABILIDADE"))
           + QStringLiteral(", ID_TABELA_PCP, SUM(PESO_BRUTO), SUM(PESO), VALIDADE FROM (") + inner
           + QStringLiteral(") T GROUP BY ") + grouped;
}

// A single grouped select over the joined rows. With detalhes, the same customer, driver, agent
// and vehicle columns are added to both the select list and the GROUP BY; the two lists must
// change together.
QString summaryReference(const Variant& v, const QString& where, bool detalhes)
{
    const bool st = v.id == TemplateId::SinteticoEquipe;
    // Only Sintetico leaves the net sum unrounded; the other summaries round to three decimals.
    // Rounding happens after summing, so the error does not grow with the number of boxes.
    const QString peso = v.id == TemplateId::Sintetico ? QStringLiteral("SUM(IPL.PESO)")
                         : st                          ? QStringLiteral(
                                                        "round(SUM(CASE WHEN LEE.ORIGEM = 'E' THEN LEE.PESO ELSE IPL.PESO END), 3)")
                              : QStringLiteral("round(SUM(IPL.PESO), 3)");
    const QString bruto = st ? QStringLiteral("round(SUM(coalesce(LE.TARA_TOTAL, 0) + CASE WHEN LEE.ORIGEM = 'E'"
                                              " THEN coalesce(LEE.PESO_PADRAO_REAL, LEE.PESO)"
                                              " ELSE coalesce(LEE.PESO_PADRAO_REAL, IPL.PESO) END), 3)")
                             : QStringLiteral(
                                 "round(SUM(coalesce(LE.TARA_TOTAL, 0) + coalesce(LE.PESO_PADRAO_REAL, IPL.PESO)), 3)");
    // Templates without traceability keep a one-blank column, so the columns after it hold their
    // positions.
    const QString rast = v.rast ? kReformata.arg(traceCode()) : QStringLiteral("' '");
    // The last CASE is the break key: the line code when :quebra is 0, otherwise the order number
    // as text. Both are grouped below, so the key has one value per group.
    QString sql = QStringLiteral("SELECT ") + kCodProduto + QStringLiteral(", ") + kDescProduto + QStringLiteral(", ")
                  + kCodLinha + QStringLiteral(", ") + kDescLinha + QStringLiteral(", ") + peso
                  + QStringLiteral(", SUM(IPL.QUANTIDADE), ") + rast + QStringLiteral(", ")
                  + ddmmyyyy(QStringLiteral("coalesce(LE.DATA_IMPRESSA, IPL.DATA_PRODUCAO)")) + QStringLiteral(", ")
                  + bruto
                  + QStringLiteral(
                      ", SUM(coalesce(LE.QUANTIDADE, 0)), ROM.SEQUENCIAL_ROMANEIO, PED.SEQUENCIAL_PEDIDO, ")
                  + kObservacao + QStringLiteral(", ") + ddmmyyyy(QStringLiteral("LE.DATA_VALIDADE"))
                  + QStringLiteral(", CASE WHEN :quebra = 0 THEN LIN.CODIGO_LINHA ELSE ")
                  + intText(QStringLiteral("PED.SEQUENCIAL_PEDIDO")) + QStringLiteral(" END");
    if (detalhes)
        sql += QStringLiteral(
            ", CLI.CODIGO_CLIENTE, CLI.RAZAO_SOCIAL, FUN.CODIGO_FUNCIONARIO, FUN.NOME,"
            " REP.CODIGO_REPRESENTANTE, REP.RAZAO_SOCIAL, ROM.PLACA_VEICULO, coalesce(ROM.NUMERO_CONTAINER, '-')");
    sql += fromClause(v) + where;
    // Dates are grouped by their stored values while the select list prints them as days. Stamps
    // that differ only in time of day stay separate rows that can look identical, so duplicates
    // are meaningful in the comparison.
    sql += QStringLiteral(" GROUP BY ") + kCodProduto + QStringLiteral(", ") + kDescProduto + QStringLiteral(", ")
           + kCodLinha + QStringLiteral(", ") + kDescLinha
           + QStringLiteral(", LIN.CODIGO_LINHA, LIN.DESCRICAO, ROM.SEQUENCIAL_ROMANEIO, PED.SEQUENCIAL_PEDIDO,"
                            " coalesce(LE.DATA_IMPRESSA, IPL.DATA_PRODUCAO), ")
           + kObservacao + QStringLiteral(", LE.DATA_VALIDADE");
    // These are the row-dependent inputs of traceCode. Without them SQLite would take the code
    // from an arbitrary row of the group.
    if (v.rast)
        sql += QStringLiteral(", ITPCP.RASTREABILIDADE, CCO.RASTREABILIDADE, LE.DATA_ABATE");
    if (detalhes)
        sql += QStringLiteral(
            ", CLI.CODIGO_CLIENTE, CLI.RAZAO_SOCIAL, FUN.CODIGO_FUNCIONARIO, FUN.NOME, REP.CODIGO_REPRESENTANTE,"
            " REP.RAZAO_SOCIAL, ROM.PLACA_VEICULO, coalesce(ROM.NUMERO_CONTAINER, '-')");
    return sql;
}

// A shipped box of the company with what the filters need to find it again.
struct Sample {
    // A pedido of 0 means that no box was found. The region and team are also 0 when the order has
    // none.
    double romaneio = 0, pedido = 0, cliente = 0, agente = 0, regiao = 0, equipe = 0;
    QString codigoProduto, codigoLinha, caixa;
    // Day numbers whose fraction is the time of day.
    double etiqueta = 0, movimento = 0, impressa = 0;
};

// Picks the box through the raw tables and not through the engine, so a fault in the engine cannot
// influence the filter values it is tested with.
Sample sampleOf(int empresa)
{
    RawPlant raw;
    // The NOT NULL conditions guarantee real values for the date and box filters, and the ordering
    // makes LIMIT 1 pick the same box in each run. The indexes read below follow this select list;
    // change both together.
    const auto r = raw.rows(
        QStringLiteral(
            "SELECT PED.SEQUENCIAL_ROMANEIO, PED.SEQUENCIAL_PEDIDO, PED.CODIGO_CLIENTE, PED.CODIGO_REPRESENTANTE,"
            " coalesce(PED.SEQUENCIAL_REGIAO_VENDA, 0), coalesce(PED.ID_EQUIPE_VENDA, 0), PRD.CODIGO_PRODUTO, LIN.CODIGO_LINHA,"
            " IPL.NUMERO_CAIXA, LE.DATA_ETIQUETA, IPL.DATA_MOVIMENTACAO, LE.DATA_IMPRESSA"
            " FROM \"KORVO_VEN__PEDIDO\" PED JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = ITP.SEQUENCIAL_ITEM_PEDIDO"
            " JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE"
            " JOIN \"KORVO_VEN__PRODUTO\" PRD ON PRD.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO"
            " JOIN \"KORVO_VEN__LINHA\" LIN ON LIN.SEQUENCIAL_LINHA = PRD.SEQUENCIAL_LINHA"
            " WHERE PED.CODIGO_EMPRESA = :e AND LE.DATA_ETIQUETA IS NOT NULL AND IPL.DATA_MOVIMENTACAO IS NOT NULL"
            " AND LE.DATA_IMPRESSA IS NOT NULL AND IPL.NUMERO_CAIXA IS NOT NULL AND PED.DATA_FATURAMENTO IS NOT NULL"
            " ORDER BY PED.SEQUENCIAL_PEDIDO, IPL.ID_ITEM_PEDIDO_LOTE LIMIT 1"),
        {{QStringLiteral("e"), Value::number(empresa)}});
    // The empty sample is caught by the test's assertion on pedido.
    if (r.empty())
        return {};
    const QStringList& x = r.front();
    auto num = [&](int i) { return x[i].toDouble(); };
    Sample s;
    s.romaneio = num(0);
    s.pedido = num(1);
    s.cliente = num(2);
    s.agente = num(3);
    s.regiao = num(4);
    s.equipe = num(5);
    s.codigoProduto = x[6];
    s.codigoLinha = x[7];
    s.caixa = x[8];
    s.etiqueta = num(9);
    s.movimento = num(10);
    s.impressa = num(11);
    return s;
}

// make receives a copy of the base filter and returns it changed. It is a plain function pointer,
// so the lambdas below cannot capture anything.
struct FilterSet {
    const char* name;
    ShippingFilter (*make)(const Sample&, ShippingFilter);
};

// The position in this array matters: the test derives the break, and for analytic templates the
// traceability flag, from whether the index is odd. Inserting a set in the middle shifts those
// settings for the ones after it.
const FilterSet kFilterSets[] = {
    {"whole company", [](const Sample&, ShippingFilter f) { return f; }},
    {"load list",
     [](const Sample& s, ShippingFilter f) {
         f.romaneio = {true, s.romaneio};
         return f;
     }},
    {"customer, agent and region or team",
     [](const Sample& s, ShippingFilter f) {
         f.cliente = {true, s.cliente};
         f.agente = {true, s.agente};
         f.regiao = {true, f.mode == FilterMode::Team ? s.equipe : s.regiao};
         return f;
     }},
    {"lines, packaging and movement",
     [](const Sample& s, ShippingFilter f) {
         // The second code makes this a real list, so the IN condition is tested with more than
         // one entry.
         f.linhas = {true, s.codigoLinha + QStringLiteral(", 99")};
         // The range ends on the label's own day with the time cut off. The box is found only if
         // both sides extend the end over the whole day.
         f.embalagem = {true, std::floor(s.etiqueta) - 20, std::floor(s.etiqueta)};
         // Fractional offsets, so a side that cuts the movement bounds to whole days compares
         // against a different range.
         f.movimento = {true, s.movimento - 15.5, s.movimento + 3.25};
         return f;
     }},
    {"product, plant unit, production and invoicing",
     [](const Sample& s, ShippingFilter f) {
         f.produto = {true, s.codigoProduto.toDouble()};
         f.unidadeFabril = {true, s.caixa.right(3)};
         f.producao = {true, std::floor(s.impressa) - 30, std::floor(s.impressa) + 30};
         f.faturamento = {true, days(2000, 1, 1), days(2100, 1, 1)};
         return f;
     }},
    {"order and box",
     [](const Sample& s, ShippingFilter f) {
         // Checking the order also switches on the detail columns in summaryReference, so this is
         // the set that covers them.
         f.pedido = {true, s.pedido};
         f.caixa = {true, s.caixa};
         return f;
     }},
};

struct DiffCase {
    TemplateId id;
    const char* user;
    bool seesRows = true;  // VISITANTE has no employee row: region mode shows him nothing
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DiffCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << templateName(c.id).toStdString() << " as " << c.user; }

class DifferentialTest : public ::testing::TestWithParam<DiffCase> {};

// Runs every filter set through both routes for one template and user: composeExpedicao and the
// session on one side, the hand-written SQL on the other. Set-up problems end the test, while a
// failing statement or a differing row is reported and the next set still runs.
TEST_P(DifferentialTest, RowsEqualReferenceAnsiStatement)
{
    const auto& c = GetParam();
    const Variant v = variantOf(c.id);
    const int empresa = v.team ? plantdb::demo::kEmpresaEquipe : plantdb::demo::kEmpresaRegiao;
    const Sample sample = sampleOf(empresa);
    ASSERT_GT(sample.pedido, 0) << "the demo company has no shipped box with an entry lot";

    PlantSession session(QString::fromLatin1(c.user), empresa);
    RawPlant raw(QString::fromLatin1(c.user));
    long long total = 0;
    int index = 0;
    for (const auto& set : kFilterSets) {
        SCOPED_TRACE(set.name);
        ShippingFilter base;
        base.empresa = empresa;
        base.mode = v.team ? FilterMode::Team : FilterMode::Region;
        base.printType = v.analytic ? PrintType::Analitico : PrintType::Sintetico;
        // Analytic templates get the flag on every second set, and the template check below then
        // proves that it does not change their choice. For summaries the flag is part of what
        // selects the template.
        base.rastreabilidade = v.analytic ? (index % 2 == 1) : hasTraceability(c.id);
        base.quebra = index % 2 ? Quebra::Pedido : Quebra::Linha;
        // Cleared so that only the "load list" set filters by load list, whatever the default is.
        base.romaneio.checked = false;
        const ShippingFilter f = set.make(sample, base);
        ++index;

        const auto composed = composeExpedicao(f);
        // Without this check, a wrong choice of template would show up only as confusing row
        // differences.
        ASSERT_EQ(composed.choice.templateId, c.id);
        std::vector<QStringList> engineRows;
        try {
            engineRows = normalise(session.rows(composed.statement));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "engine: " << e.what();
            continue;
        }
        // These three are bound for both kinds of statement, although only the summary text names
        // :quebra. filterConditions then appends its own.
        RawPlant::Binds binds{{QStringLiteral("empresa"), Value::number(empresa)},
                              {QStringLiteral("usr"), Value::text(QString::fromLatin1(c.user))},
                              {QStringLiteral("quebra"), Value::number(double(int(f.quebra)))}};
        const QString where = filterConditions(f, binds);
        const QString ref = v.analytic ? analyticReference(v, where) : summaryReference(v, where, f.pedido.checked);
        std::vector<QStringList> refRows;
        try {
            refRows = raw.rows(ref, binds);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "reference: " << e.what() << "\n" << ref.toStdString();
            continue;
        }
        // Neither side's order counts, so both are sorted. Duplicates are kept, which makes this a
        // comparison of multisets.
        const auto a = sorted(engineRows);
        const auto b = sorted(refRows);
        EXPECT_EQ(a.size(), b.size());
        // Walks only the length both sides share, since a size mismatch is already reported, and
        // stops at the first difference: one extra row would otherwise shift and flag all rows
        // after it.
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at sorted row " << i
                              << "\n engine:    " << a[i].join(QStringLiteral(" | ")).toStdString()
                              << "\n reference: " << b[i].join(QStringLiteral(" | ")).toStdString();
                break;
            }
        }
        // KORVO sees every order, so every set, built around one real box, finds rows.
        if (QLatin1String(c.user) == QLatin1String("KORVO")) {
            EXPECT_FALSE(a.empty());
        }
        // Summed over all sets, because a restricted user may rightly get nothing from some of
        // them.
        total += (long long)(a.size());
    }
    // The filter sets are built from a real box: the comparison is not between two empty sets.
    if (c.seesRows) {
        EXPECT_GT(total, 0);
    } else {
        EXPECT_EQ(total, 0);
    }
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique, so
// template names and users must keep to that.
std::string caseName(const ::testing::TestParamInfo<DiffCase>& info)
{
    return templateName(info.param.id).toStdString() + "_" + info.param.user;
}

// Each template runs as KORVO, who sees all orders, and as a second user with restricted
// visibility, so both the joins and the visibility rule are exercised. A new template needs both
// entries.
INSTANTIATE_TEST_SUITE_P(
    Templates, DifferentialTest,
    ::testing::Values(DiffCase{TemplateId::Analitico, "KORVO"}, DiffCase{TemplateId::Analitico, "VENDEDOR"},
                      DiffCase{TemplateId::AnaliticoEquipe, "KORVO"},
                      DiffCase{TemplateId::AnaliticoEquipe, "EQUIPE_SP"}, DiffCase{TemplateId::Sintetico, "KORVO"},
                      DiffCase{TemplateId::Sintetico, "VENDEDOR"}, DiffCase{TemplateId::SinteticoEquipe, "KORVO"},
                      DiffCase{TemplateId::SinteticoEquipe, "EQUIPE_SP"}, DiffCase{TemplateId::SinteticoRast, "KORVO"},
                      DiffCase{TemplateId::SinteticoRast, "VISITANTE", false},
                      DiffCase{TemplateId::SinteticoEquipeRast, "KORVO"},
                      DiffCase{TemplateId::SinteticoEquipeRast, "EQUIPE_SP"}),
    caseName);

}  // namespace
