// Composition of the shipping statements, without a database: which template, which
// clauses in which order, which parameters with which types, the tails and the detail
// columns.

#include "shipping/shipping_composition.h"
#include "shipping/shipping_lookups.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace shipping;
using platform::db::FieldType;

namespace {

// The result is a day count from 30/12/1899, with the time of day as the fraction. days(2024, 3,
// 5, 13, 30) is 45356 whole days plus 810 / 1440, so 45356.5625. The filters below take their date
// ranges in this form, and the parameter checks compare against it.
double days(int y, int m, int d, int hh = 0, int mi = 0)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (hh * 60 + mi) / 1440.0;
}

// Every filter switched on, with distinct values.
ShippingFilter everyFilter(FilterMode mode, PrintType type)
{
    // The op filter is on here, and that forces the analytic statement whatever type is passed in.
    // A test that wants a real summary must set op.checked to false first, as
    // SummaryDropsBoxFilter does.
    ShippingFilter f;
    f.empresa = 1;
    f.mode = mode;
    f.printType = type;
    // One code serves both modes: it binds as ID_EQUIPE_VENDA in team mode and as
    // SEQUENCIAL_REGIAO_VENDA in region mode.
    f.regiao = {true, 3};
    f.romaneio = {true, 11};
    f.pedido = {true, 22};
    f.agente = {true, 33};
    f.cliente = {true, 44};
    f.produto = {true, 1001};
    // Neither sorted nor evenly spaced, so the expected LINHA_1 = 3, LINHA_2 = 1, LINHA_3 = 10
    // shows that blanks are trimmed and the typed order is kept.
    f.linhas = {true, QStringLiteral("3, 1,10")};
    // The leading zeros would be lost in a number, so this value has to travel as text from here
    // to the bound parameter.
    f.caixa = {true, QStringLiteral("0001234567890123")};
    // The 13:30 must disappear on the way: the production range is written as date literals, here
    // '05/03/2024' and '09/03/2024'.
    f.producao = {true, days(2024, 3, 5, 13, 30), days(2024, 3, 9)};
    f.embalagem = {true, days(2024, 3, 1, 8, 0), days(2024, 3, 2, 17, 0)};
    f.movimento = {true, days(2024, 3, 1, 6, 15), days(2024, 3, 2, 18, 45)};
    f.faturamento = {true, days(2024, 3, 3), days(2024, 3, 4)};
    f.unidadeFabril = {true, QStringLiteral("123")};
    f.op = {true, 7};
    return f;
}

// Lines appended after the template, up to the tail.
QStringList clauseLines(const ComposedExpedicao& c)
{
    // Skipping by line count works because composition keeps the template's number of lines: even
    // the detail columns take the place of one line. If they were spread over several list
    // entries, this offset would point into the template.
    const QStringList tpl = templateLines(c.choice.templateId);
    QStringList rest = c.statement.sql.mid(tpl.size());
    QStringList out;
    for (const auto& l : rest) {
        // The first line without a leading "AND " ends the clauses: ") T" in an analytic
        // statement, " GROUP BY" in a summary. A filter clause that ran over several lines would
        // therefore be cut at its second line, so this helper relies on one line per clause.
        if (!l.startsWith(QLatin1String("AND ")))
            break;
        out << l;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
struct ChoiceRow {
    PrintType type;
    FilterMode mode;
    bool rast;
    // Compared with what templateName() returns for the chosen id, so a row checks the choice and
    // the id's name together.
    const char* templateName;
    ReportLayout layout;
};

class TemplateChoiceTest : public ::testing::TestWithParam<ChoiceRow> {};

// Checks the choice twice: directly through chooseTemplate(), then through composeExpedicao() with
// the same three options set on a filter. The second half fails if composition picks its template
// by another rule or alters the template's lines.
TEST_P(TemplateChoiceTest, PicksTemplateAndLayout)
{
    const auto& row = GetParam();
    const auto choice = chooseTemplate(row.type, row.mode, row.rast);
    EXPECT_EQ(templateName(choice.templateId), QString::fromLatin1(row.templateName));
    EXPECT_EQ(choice.layout, row.layout);

    // The composed statement starts with the chosen template, unchanged when no
    // order filter asks for the detail columns.
    ShippingFilter f;
    f.printType = row.type;
    f.mode = row.mode;
    f.rastreabilidade = row.rast;
    // The pedido filter is left at its default. Switching it on would replace the marker line in
    // the summary templates, and the prefix comparison below would no longer hold.
    const auto composed = composeExpedicao(f);
    EXPECT_EQ(composed.choice.templateId, choice.templateId);
    const QStringList tpl = templateLines(choice.templateId);
    EXPECT_EQ(composed.statement.sql.mid(0, tpl.size()), tpl);
}

// The eight rows are the full product of two types, two modes and the traceability flag. The
// analytic rows come in pairs with equal expectations, because the flag does not select a template
// there; among the summaries it selects the Rast variant.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateChoiceTest,
    ::testing::Values(
        ChoiceRow{PrintType::Analitico, FilterMode::Team, true, "Q_ExpedicaoAnaliticoEquipe", ReportLayout::Analitico},
        ChoiceRow{PrintType::Analitico, FilterMode::Team, false, "Q_ExpedicaoAnaliticoEquipe", ReportLayout::Analitico},
        ChoiceRow{PrintType::Analitico, FilterMode::Region, true, "Q_ExpedicaoAnalitico", ReportLayout::Analitico},
        ChoiceRow{PrintType::Analitico, FilterMode::Region, false, "Q_ExpedicaoAnalitico", ReportLayout::Analitico},
        ChoiceRow{PrintType::Sintetico, FilterMode::Team, true, "Q_ExpedicaoSinteticoEquipeRast",
                  ReportLayout::Sintetico},
        ChoiceRow{PrintType::Sintetico, FilterMode::Team, false, "Q_ExpedicaoSinteticoEquipe", ReportLayout::Sintetico},
        ChoiceRow{PrintType::Sintetico, FilterMode::Region, true, "Q_ExpedicaoSinteticoRast", ReportLayout::Sintetico},
        ChoiceRow{PrintType::Sintetico, FilterMode::Region, false, "Q_ExpedicaoSintetico", ReportLayout::Sintetico}));

TEST(Messages, EmptyResultTwoSentencesSeparatedByCarriageReturn)
{
    // The split finds exactly one carriage return. With a line feed after it, parts[1] would begin
    // with that line feed and the startsWith check would fail.
    const QStringList parts = semDadosMessage().split(QLatin1Char('\r'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("Não há nada para Imprimir ou Usuário sem permissões!"));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("Por favor verifique se seu usuário")));
    EXPECT_EQ(itensNaoExpedidosMessage(),
              QStringLiteral("Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!"));
}

// The comparison is exact and case-sensitive, and whatever is not "R" falls back to team mode,
// including a null string and the lower-case "r".
TEST(FilterMode, OnlyRIsRegionMode)
{
    EXPECT_EQ(filterModeFromParameter(QStringLiteral("R")), FilterMode::Region);
    EXPECT_EQ(filterModeFromParameter(QStringLiteral("E")), FilterMode::Team);
    EXPECT_EQ(filterModeFromParameter(QString()), FilterMode::Team);
    EXPECT_EQ(filterModeFromParameter(QStringLiteral("r")), FilterMode::Team);
}

// ---------------------------------------------------------------------------------------
// The template texts: structure that composition relies on.

TEST(Templates, AnalyticEndInsideDerivedTableAfterLastCondition)
{
    // Filter clauses are appended straight after the last template line, so that line must still
    // be inside the derived table's WHERE. If the template closed the table itself, the appended
    // conditions would land outside it, where aliases such as PED and IPL are unknown.
    for (auto id : {TemplateId::Analitico, TemplateId::AnaliticoEquipe}) {
        const QStringList l = templateLines(id);
        const int from = int(l.indexOf(QStringLiteral("FROM(")));
        ASSERT_GE(from, 0) << templateName(id).toStdString();
        // value() yields an empty string past the end, so a template that stopped at "FROM(" would
        // fail this comparison instead of reading out of range.
        EXPECT_EQ(l.value(from + 1), QStringLiteral("SELECT /*PRG# 344*/"));
        EXPECT_TRUE(l.first().startsWith(QLatin1String("SELECT T.\"NUMERO_PEDIDO\"")));
        // No closing of the derived table: the tail brings ") T".
        EXPECT_FALSE(l.contains(QStringLiteral(") T")));
        const QString last = l.last();
        if (id == TemplateId::Analitico)
            EXPECT_EQ(last, QStringLiteral("AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1))"));
        else
            EXPECT_EQ(last, QStringLiteral("AND EU.USERNAME = USER)"));
    }
}

TEST(Templates, SummaryColumnListEndsWithDetailMarker)
{
    for (auto id : {TemplateId::Sintetico, TemplateId::SinteticoEquipe, TemplateId::SinteticoRast,
                    TemplateId::SinteticoEquipeRast}) {
        // The marker is found as a whole list entry, which is also how composition can swap it for
        // the detail columns without moving other lines. It stands between the last column and
        // FROM, and QUEBRA_REL ends without a comma, so what replaces it has to bring its own
        // separator.
        const QStringList l = templateLines(id);
        const int marker = int(l.indexOf(detalhesMarker()));
        // Being above zero, not just found, is what makes the look at the line before the marker
        // valid.
        ASSERT_GT(marker, 0) << templateName(id).toStdString();
        EXPECT_TRUE(l[marker - 1].trimmed().endsWith(QLatin1String("QUEBRA_REL")));
        EXPECT_TRUE(l[marker + 1].trimmed().startsWith(QLatin1String("FROM ")));
        EXPECT_FALSE(l.join(QLatin1Char('\n')).contains(QLatin1String("/*PRG")));
    }
}

TEST(Templates, TraceabilityUsesFourLettersOSlashNotZeros)
{
    // Built from the code point U+00D8, so the expectation does not depend on how this source file
    // is encoded. The letter is easily mistaken for a zero, and the fragment checked below holds
    // both: '0000' as a number format and four of these letters as literal text.
    const QString four(4, QChar(0x00D8));
    for (auto id : kAllTemplates) {
        const QString text = templateLines(id).join(QLatin1Char('\n'));
        // The analytic templates carry the traceability expression regardless of the option; among
        // the summaries it belongs to the Rast variants. The equality checks below also fail when
        // the expression turns up in a template that should not have it.
        const bool traces = isAnalytic(id) || hasTraceability(id);
        EXPECT_EQ(text.contains(four), traces) << templateName(id).toStdString();
        EXPECT_EQ(text.contains(QLatin1String("'0000')||TO_CHAR(LE.data_abate,'DDMMYY')||'") + four
                                + QLatin1Char('\'')),
                  traces);
        EXPECT_EQ(text.contains(QLatin1String("REFORMATA_COD_RASTREABILIDADE(:EMPRESA")), traces);
    }
}

TEST(Templates, PermissionConditionFollowsMode)
{
    for (auto id : kAllTemplates) {
        const QString text = templateLines(id).join(QLatin1Char('\n'));
        // Listed by hand rather than asked from the shipping code, so the expectation stays
        // independent of it. A new team template must be added here and in the similar list of
        // SlaughterLotScopeHasTheTemplatesPermission.
        const bool team = id == TemplateId::AnaliticoEquipe || id == TemplateId::SinteticoEquipe
                          || id == TemplateId::SinteticoEquipeRast;
        // Each of these checks works in both directions: a team template must have the team table
        // and lack the region table and the FU alias, and a region template the reverse. A
        // template with both permissions, or with neither, fails.
        EXPECT_EQ(text.contains(QLatin1String("KORVO_VEN.EQUIPE_VENDA_USUARIO EU")), team)
            << templateName(id).toStdString();
        EXPECT_EQ(text.contains(QLatin1String("KORVO_FIN.REGIAO_USUARIO RU")), !team) << templateName(id).toStdString();
        EXPECT_EQ(text.contains(QLatin1String(") FU")), !team);
    }
}

TEST(Templates, ResumoAbateBaseLines)
{
    // The closing "WHERE 1 = 1" lets whatever follows start with AND, so the scope and the filter
    // clauses need no special case for the first condition.
    const QStringList expected{
        QStringLiteral("SELECT v.data_impressa data_producao,"),
        QStringLiteral("v.data_abate_lote_entrada data_abate,"),
        QStringLiteral("v.numero_lote,"),
        QStringLiteral("v.origem,"),
        QStringLiteral("MIN(v.data_validade) OVER() menor_data_validade,"),
        QStringLiteral("MAX(v.data_validade) OVER() maior_data_validade"),
        QStringLiteral("FROM korvo_ven.v_lote_abate_romaneio v"),
        QStringLiteral("WHERE 1 = 1"),
    };
    EXPECT_EQ(resumoAbateBaseLines(), expected);
}

// ---------------------------------------------------------------------------------------
// Clauses: order, text, parameters and their types.

TEST(Clauses, AllFiltersInWindowOrderOnShippingQuery)
{
    const auto c = composeExpedicao(everyFilter(FilterMode::Team, PrintType::Analitico));
    // The order is part of the contract, since the whole list is compared. The packaging range
    // adds 0.99999 to its end because that parameter is bound without a time: 02/03/2024 + 0.99999
    // is 23:59:59 on that day. The movement and invoicing ranges keep the typed time and add
    // nothing. ID_TABELA_PCP appears twice in its clause but is bound once, by name.
    const QStringList expected{
        QStringLiteral("AND PED.ID_EQUIPE_VENDA = :ID_EQUIPE_VENDA"),
        QStringLiteral("AND PED.SEQUENCIAL_ROMANEIO = :SEQ_ROM"),
        QStringLiteral("AND PED.SEQUENCIAL_PEDIDO = :SEQ_PED"),
        QStringLiteral("AND rep.codigo_representante = :cod_rep"),
        QStringLiteral("AND CLI.CODIGO_CLIENTE = :COD_CLI"),
        QStringLiteral(
            "AND DECODE(PRM.EXIBE_PROD_EXPEDICAO, 1, PRD_EXP.CODIGO_PRODUTO, PRD_PED.CODIGO_PRODUTO) = :COD_PROD"),
        QStringLiteral("AND LIN.CODIGO_LINHA IN (:LINHA_1, :LINHA_2, :LINHA_3)"),
        QStringLiteral("AND IPL.NUMERO_CAIXA = :CAIXA"),
        QStringLiteral(
            "AND LE.DATA_IMPRESSA between TO_DATE('05/03/2024', 'DD/MM/YYYY') AND TO_DATE('09/03/2024', 'DD/MM/YYYY')"),
        QStringLiteral("AND LE.DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999"),
        QStringLiteral("AND IPL.DATA_MOVIMENTACAO between :DT_MOVIM_INI and :DT_MOVIM_FIM"),
        QStringLiteral("AND PED.DATA_FATURAMENTO between :DT_FATURA_INI and :DT_FATURA_FIM"),
        QStringLiteral("AND SUBSTR(IPL.NUMERO_CAIXA,(LENGTH(IPL.NUMERO_CAIXA) - 2), 3) = :UNID_FABRIL"),
        QStringLiteral("AND ITPCP.ID_TABELA_PCP = DECODE(:ID_TABELA_PCP,0, ITPCP.ID_TABELA_PCP,:ID_TABELA_PCP)"),
    };
    EXPECT_EQ(clauseLines(c), expected);
    // The clauses follow the template's last line directly and precede the tail.
    const int n = int(templateLines(c.choice.templateId).size());
    // Together with the list above this shows that nothing stands between the last clause and the
    // end of the derived table.
    EXPECT_EQ(c.statement.sql.value(n + int(expected.size())), QStringLiteral(") T"));
}

// Covers the other mode, then runs the same filter through the slaughter-lot statement, where the
// clauses keep their order and parameter names but address columns of the single view V instead of
// the joined tables.
TEST(Clauses, RegionModeAndSlaughterLotView)
{
    const auto f = everyFilter(FilterMode::Region, PrintType::Analitico);
    const auto c = composeExpedicao(f);
    EXPECT_EQ(clauseLines(c).first(), QStringLiteral("AND PED.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA"));
    // The region code must not be bound under the team's name as well, because a parameter that
    // the text does not mention is rejected by the server.
    EXPECT_EQ(c.statement.param(QStringLiteral("ID_EQUIPE_VENDA")), nullptr);

    const Statement v = composeResumoAbate(f);
    const QStringList base = resumoAbateBaseLines();
    EXPECT_EQ(v.sql.mid(0, base.size()), base);
    const QStringList expected{
        QStringLiteral("AND V.CODIGO_EMPRESA = :EMPRESA"),
        QStringLiteral("AND EXISTS (SELECT 1"),
        QStringLiteral("FROM KORVO_RH.FUNCIONARIO FU"),
        QStringLiteral("WHERE FU.USERNAME = USER"),
        QStringLiteral("AND (((FU.VISUALIZAR_REGIOES = 0) AND  EXISTS (SELECT 1"),
        QStringLiteral("FROM KORVO_FIN.REGIAO_USUARIO RU"),
        QStringLiteral("WHERE RU.SEQUENCIAL_REGIAO_VENDA = V.SEQUENCIAL_REGIAO_VENDA"),
        QStringLiteral("AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1)))"),
        QStringLiteral("AND V.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA"),
        QStringLiteral("AND V.SEQUENCIAL_ROMANEIO = :SEQ_ROM"),
        QStringLiteral("AND V.SEQUENCIAL_PEDIDO = :SEQ_PED"),
        QStringLiteral("AND V.codigo_representante = :cod_rep"),
        QStringLiteral("AND V.CODIGO_CLIENTE = :COD_CLI"),
        QStringLiteral("AND V.CODIGO_PRODUTO = :COD_PROD"),
        QStringLiteral("AND V.CODIGO_LINHA IN (:LINHA_1, :LINHA_2, :LINHA_3)"),
        QStringLiteral("AND V.NUMERO_CAIXA = :CAIXA"),
        QStringLiteral(
            "AND V.DATA_IMPRESSA between TO_DATE('05/03/2024', 'DD/MM/YYYY') AND TO_DATE('09/03/2024', 'DD/MM/YYYY')"),
        QStringLiteral("AND V.DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999"),
        QStringLiteral("AND V.DATA_MOVIMENTACAO between :DT_MOVIM_INI and :DT_MOVIM_FIM"),
        QStringLiteral("AND V.DATA_FATURAMENTO between :DT_FATURA_INI and :DT_FATURA_FIM"),
        QStringLiteral("AND SUBSTR(V.NUMERO_CAIXA,(LENGTH(V.NUMERO_CAIXA) - 2), 3) = :UNID_FABRIL"),
        QStringLiteral("AND V.ID_TABELA_PCP = DECODE(:ID_TABELA_PCP,0, V.ID_TABELA_PCP,:ID_TABELA_PCP)"),
        QStringLiteral("GROUP BY v.data_impressa,"),
        QStringLiteral("v.data_abate_lote_entrada,"),
        QStringLiteral("v.numero_lote,"),
        QStringLiteral("v.origem,"),
        QStringLiteral("v.data_validade"),
        QStringLiteral("ORDER BY v.numero_lote"),
    };
    // Compared through to the end of the statement, so an extra line between scope, clauses,
    // grouping and ordering fails too. The scope comes first, the clauses of the filters follow,
    // and GROUP BY and ORDER BY close it.
    EXPECT_EQ(v.sql.mid(base.size()), expected);
    // The company of the report, bound as the shipping statement binds it.
    ASSERT_NE(v.param(QStringLiteral("EMPRESA")), nullptr);
    EXPECT_EQ(v.param(QStringLiteral("EMPRESA"))->type, FieldType::Float);
    EXPECT_EQ(v.param(QStringLiteral("EMPRESA"))->value.asFloat(), f.empresa);
}

// The slaughter-lot summary asks for the permission of the shipping templates of its mode,
// word for word on the view's order columns, and only for that one.
TEST(Clauses, SlaughterLotScopeHasTheTemplatesPermission)
{
    // The permission lines of a template: from its company condition to its end.
    auto permissionOf = [](TemplateId id) {
        QStringList lines;
        bool in = false;
        for (const QString& l : templateLines(id)) {
            // The flag is tested before it is updated, so the company condition itself stays out
            // of the result and collecting starts with the line after it. Trimming removes the
            // template's indentation.
            if (in)
                lines << l.trimmed();
            in = in || l.trimmed() == QLatin1String("AND PED.CODIGO_EMPRESA = :EMPRESA");
        }
        // The templates address the order as PED and the view as V. After this replacement the two
        // texts can be compared directly, for example PED.SEQUENCIAL_REGIAO_VENDA with
        // V.SEQUENCIAL_REGIAO_VENDA.
        return lines.join(QLatin1Char(' ')).replace(QLatin1String("PED."), QLatin1String("V."));
    };
    struct Row {
        FilterMode mode;
        // Name of the table that this mode's permission must read; the field after it names the
        // one that belongs to the other mode and must be absent.
        const char* own;
        const char* other;
    };
    for (const Row& r : {Row{FilterMode::Region, "REGIAO_USUARIO", "EQUIPE_VENDA_USUARIO"},
                         Row{FilterMode::Team, "EQUIPE_VENDA_USUARIO", "REGIAO_USUARIO"}}) {
        ShippingFilter f;
        f.empresa = 4;
        f.mode = r.mode;
        const QStringList scope = resumoAbateScope(r.mode);
        ASSERT_FALSE(scope.isEmpty());
        EXPECT_EQ(scope.first(), QStringLiteral("AND V.CODIGO_EMPRESA = :EMPRESA"));
        // Joined with single blanks, just as permissionOf() joins the template lines. Blanks
        // inside a line are kept on both sides, so even the double blank in "AND  EXISTS" has to
        // match.
        const QString permission = scope.mid(1).join(QLatin1Char(' '));
        for (auto id : kAllTemplates) {
            const bool team = id == TemplateId::AnaliticoEquipe || id == TemplateId::SinteticoEquipe
                              || id == TemplateId::SinteticoEquipeRast;
            // Skips the templates of the other mode. With r.mode at Region, AnaliticoEquipe gives
            // true != false and is passed over, while Analitico gives false != false and is
            // compared.
            if (team != (r.mode == FilterMode::Team))
                continue;
            // A contains check, not equality, because in region mode the scope wraps the
            // permission in its own EXISTS over FUNCIONARIO and so has lines before it and one
            // more closing parenthesis after it.
            EXPECT_TRUE(permission.contains(permissionOf(id))) << templateName(id).toStdString() << "\n"
                                                               << permission.toStdString();
        }
        EXPECT_TRUE(permission.contains(QLatin1String(r.own)));
        EXPECT_FALSE(permission.contains(QLatin1String(r.other)));
        // The scope goes right after the base lines, before the filter clauses.
        const Statement v = composeResumoAbate(f);
        // The default filter also produces a load-list clause, so this position check shows that
        // the scope precedes a real filter clause.
        EXPECT_EQ(v.sql.mid(int(resumoAbateBaseLines().size()), int(scope.size())), scope);
        ASSERT_NE(v.param(QStringLiteral("EMPRESA")), nullptr);
        EXPECT_EQ(v.param(QStringLiteral("EMPRESA"))->value.asFloat(), 4.0);
    }
}

struct ParamRow {
    const char* name;
    FieldType type;
    double value;  // numbers and days
    // Left null in the numeric and date rows. When it is set, the parameter is compared as text
    // and the number in the row is ignored.
    const char* text = nullptr;
};

TEST(Clauses, ParametersCarryTypesAndValues)
{
    auto f = everyFilter(FilterMode::Team, PrintType::Analitico);
    // Replaces the 1 that everyFilter() sets, so the bound company has to follow the filter.
    f.empresa = 2;
    const auto c = composeExpedicao(f);
    const ParamRow rows[] = {
        {"EMPRESA", FieldType::Float, 2},
        {"ID_EQUIPE_VENDA", FieldType::Float, 3},
        {"SEQ_ROM", FieldType::Float, 11},
        {"SEQ_PED", FieldType::Float, 22},
        {"cod_rep", FieldType::Float, 33},
        {"COD_CLI", FieldType::Float, 44},
        {"COD_PROD", FieldType::Float, 1001},
        {"LINHA_1", FieldType::Float, 3},
        {"LINHA_2", FieldType::Float, 1},
        {"LINHA_3", FieldType::Float, 10},
        {"CAIXA", FieldType::String, 0, "0001234567890123"},
        // Packaging: dates (the time part of the edits is cut).
        {"DT_ETQ_INI", FieldType::Date, days(2024, 3, 1)},
        {"DT_ETQ_FIM", FieldType::Date, days(2024, 3, 2)},
        // Movement: date and time as typed.
        {"DT_MOVIM_INI", FieldType::DateTime, days(2024, 3, 1, 6, 15)},
        {"DT_MOVIM_FIM", FieldType::DateTime, days(2024, 3, 2, 18, 45)},
        {"DT_FATURA_INI", FieldType::DateTime, days(2024, 3, 3)},
        {"DT_FATURA_FIM", FieldType::DateTime, days(2024, 3, 4)},
        {"UNID_FABRIL", FieldType::String, 0, "123"},
        {"ID_TABELA_PCP", FieldType::Float, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* p = c.statement.param(QString::fromLatin1(row.name));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, row.type);
        // CAIXA and UNID_FABRIL are compared as strings, since a numeric comparison would accept a
        // box number that had lost its leading zeros.
        if (row.text)
            EXPECT_EQ(p->value.asString(), QString::fromLatin1(row.text));
        else
            EXPECT_NEAR(p->value.asFloat(), row.value, 1e-9);
    }
    // Rules out parameters beyond the table, duplicates included. A new filter that binds a value
    // must therefore get a row here as well as an entry in everyFilter().
    EXPECT_EQ(c.statement.params.size(), std::size(rows));
    // The production range is written into the text, so it binds nothing.
    EXPECT_FALSE(c.statement.text().contains(QLatin1String(":DT_PROD"), Qt::CaseInsensitive));
}

TEST(Clauses, NoFilterLeavesOnlyCompanyAndBreak)
{
    ShippingFilter f;
    // The load list is switched on by default, so it has to be turned off to reach a statement
    // without filter clauses.
    f.romaneio.checked = false;
    f.printType = PrintType::Sintetico;
    f.quebra = Quebra::Pedido;
    const auto c = composeExpedicao(f);
    // What remains is the company and the break. QUEBRA belongs to the summary statements, where
    // Quebra::Pedido is bound as the number 1; the analytic statements do not bind it.
    ASSERT_EQ(c.statement.params.size(), 2u);
    EXPECT_EQ(c.statement.param(QStringLiteral("QUEBRA"))->type, FieldType::Float);
    EXPECT_EQ(c.statement.param(QStringLiteral("QUEBRA"))->value.asFloat(), 1.0);
    EXPECT_EQ(c.statement.param(QStringLiteral("EMPRESA"))->type, FieldType::Float);
    EXPECT_TRUE(clauseLines(c).isEmpty());
}

TEST(Clauses, DefaultStateAsksForLoadListZero)
{
    ShippingFilter f;  // the window's defaults: load list checked, code 0
    const auto c = composeExpedicao(f);
    // The check box decides, not the code: a checked load list with code 0 still yields a clause
    // comparing with 0. The production-order filter differs, as its clause also needs a code above
    // zero.
    EXPECT_EQ(clauseLines(c), QStringList{QStringLiteral("AND PED.SEQUENCIAL_ROMANEIO = :SEQ_ROM")});
    EXPECT_EQ(c.statement.param(QStringLiteral("SEQ_ROM"))->value.asFloat(), 0.0);
}

TEST(Clauses, ProductionOrderOnlyAboveZero)
{
    struct Row {
        double code;
        bool clause;
    };
    // The filter is checked in all four rows, so the code alone makes the difference. Zero and
    // negative codes leave out both the clause and the parameter, which keeps text and bindings in
    // step; 1 is the smallest code that takes effect.
    for (const Row row : {Row{0, false}, Row{-1, false}, Row{1, true}, Row{250, true}}) {
        ShippingFilter f;
        f.op = {true, row.code};
        const auto c = composeExpedicao(f);
        const auto v = composeResumoAbate(f);
        EXPECT_EQ(c.statement.text().contains(QLatin1String(":ID_TABELA_PCP")), row.clause) << row.code;
        EXPECT_EQ(v.text().contains(QLatin1String(":ID_TABELA_PCP")), row.clause) << row.code;
        EXPECT_EQ(c.statement.param(QStringLiteral("ID_TABELA_PCP")) != nullptr, row.clause);
        // The other filter (default load list) is there in every case.
        EXPECT_TRUE(c.statement.text().contains(QLatin1String("= :SEQ_ROM")));
    }
}

TEST(Clauses, SummaryDropsBoxFilter)
{
    auto f = everyFilter(FilterMode::Region, PrintType::Sintetico);
    // With the production order still on, the statement would become analytic and the box clause
    // would come back, so the test would no longer look at a summary.
    f.op.checked = false;
    const auto c = composeExpedicao(f);
    EXPECT_FALSE(c.statement.text().contains(QLatin1String("NUMERO_CAIXA = :CAIXA")));
    EXPECT_EQ(c.statement.param(QStringLiteral("CAIXA")), nullptr);
    // The slaughter-lot statement has no template choice of its own, yet it drops the box clause
    // too. Both statements follow the print type here, so that they cover the same items.
    EXPECT_FALSE(composeResumoAbate(f).text().contains(QLatin1String("NUMERO_CAIXA = :CAIXA")));
    // The plant-unit filter stays (it reads the box number, but is its own filter).
    EXPECT_TRUE(c.statement.text().contains(QLatin1String(":UNID_FABRIL")));

    // The same filter with only the type changed gets its box clause back, which shows that the
    // summary leaves the value aside without altering the filter.
    f.printType = PrintType::Analitico;
    EXPECT_TRUE(composeExpedicao(f).statement.text().contains(QLatin1String("IPL.NUMERO_CAIXA = :CAIXA")));
}

TEST(Clauses, ProductionOrderForcesTheAnalyticType)
{
    // Only the analytic templates carry ITPCP; a summary with the production-order filter
    // would compose a statement the server rejects. Also with code 0, as the window does.
    for (double op : {0.0, 7.0}) {
        auto f = everyFilter(FilterMode::Team, PrintType::Sintetico);
        f.op = {true, op};
        const auto c = composeExpedicao(f);
        EXPECT_EQ(c.choice.layout, ReportLayout::Analitico) << op;
        EXPECT_TRUE(c.statement.text().contains(QLatin1String("IPL.NUMERO_CAIXA = :CAIXA"))) << op;
        EXPECT_EQ(c.statement.param(QStringLiteral("QUEBRA")), nullptr);
    }
}

TEST(Clauses, ProductionDateLiteralsComeFromTheDateValues)
{
    struct Row {
        double day;
        const char* literal;
    };
    // The literal depends on the whole-day part. 23:59 must not round up to 06/03/2024, and day 0
    // has to give the starting day of the count, 30/12/1899, rather than be treated as no date.
    const Row
        rows
            [] =
                {
                    {days(2024, 3, 5), "'05/03/2024'"},
                    {days(2024, 3, 5, 23, 59), "'05/03/2024'"},  // time of day never reaches the text
                    {days(1999, 12, 31), "'31/12/1999'"},
                    {days(2000, 1, 1), "'01/01/2000'"},
                    {0, "'30/12/1899'"},
                };
    for (const auto& r : rows)
        EXPECT_EQ(dateLiteral(r.day), QString::fromLatin1(r.literal));
}

// ---------------------------------------------------------------------------------------
// Line codes.

TEST(LineCodes, SplitTrimConvert)
{
    // Codes become integers in the order typed: blanks around an item are dropped, leading zeros
    // vanish in the conversion, and nothing is sorted, so " 12 , 1,10 " gives 12, 1, 10.
    EXPECT_EQ(parseLineCodes(QStringLiteral("3")), (std::vector<qint64>{3}));
    EXPECT_EQ(parseLineCodes(QStringLiteral(" 12 , 1,10 ")), (std::vector<qint64>{12, 1, 10}));
    EXPECT_EQ(parseLineCodes(QStringLiteral("007")), (std::vector<qint64>{7}));

    ShippingFilter f;
    f.linhas = {true, QStringLiteral("12,1")};
    const auto c = composeExpedicao(f);
    // The number of placeholders follows the number of codes, and each placeholder has a parameter
    // of the same name. With two codes LINHA_3 must not exist, in the text or among the
    // parameters.
    EXPECT_TRUE(c.statement.sql.contains(QStringLiteral("AND LIN.CODIGO_LINHA IN (:LINHA_1, :LINHA_2)")));
    EXPECT_EQ(c.statement.param(QStringLiteral("LINHA_1"))->value.asFloat(), 12.0);
    EXPECT_EQ(c.statement.param(QStringLiteral("LINHA_2"))->type, FieldType::Float);
    EXPECT_EQ(c.statement.param(QStringLiteral("LINHA_3")), nullptr);
}

TEST(LineCodes, EveryCodeOfALongListIsBoundInOrder)
{
    // Codes that are not their positions, so a value bound under the wrong name shows.
    constexpr int kCodes = 50000;
    std::vector<qint64> codes;
    QStringList items;
    for (int i = 0; i < kCodes; ++i) {
        // Since 100003 is prime and larger than the number of codes, the values do not repeat.
        // They run 0, 7919, 15838 and so on and wrap at i = 13, where 102947 becomes 2944, so they
        // are not in ascending order either.
        codes.push_back((qint64(i) * 7919) % 100003);
        items << QString::number(codes.back());
    }
    ShippingFilter f;
    f.linhas = {true, items.join(QStringLiteral(", "))};
    const auto c = composeExpedicao(f);

    const auto& params = c.statement.params;
    std::size_t first = 0;
    // Finds where the line parameters start, whatever is bound before them. From there they must
    // be contiguous, which lets the loop below index directly instead of searching by name for
    // each code.
    while (first < params.size() && params[first].name != lineCodeParamName(0))
        ++first;
    // Also catches the case where no line parameter was found: first is then params.size(), and
    // adding kCodes exceeds it. Without this stop the loop would read past the end of the vector.
    ASSERT_LE(first + kCodes, params.size()) << "the line parameters are not all there";
    for (int i = 0; i < kCodes; ++i) {
        const StatementParam& p = params[first + std::size_t(i)];
        // Fatal checks, so a shift by one position stops at the first wrong parameter instead of
        // reporting tens of thousands of them.
        ASSERT_EQ(p.name, lineCodeParamName(i)) << "position " << i;
        ASSERT_EQ(p.type, FieldType::Float) << p.name.toStdString();
        ASSERT_EQ(p.value.asFloat(), double(codes[std::size_t(i)])) << p.name.toStdString();
    }
    // Nothing bound twice: the other filters' parameters and the line codes, once each.
    const auto others = composeExpedicao(ShippingFilter{});
    // A default filter gives the baseline, because f differs from it in the line list alone. A
    // name bound a second time as a new entry would raise the count.
    EXPECT_EQ(params.size(), others.statement.params.size() + kCodes);
    // The index passed to lineCodeParamName() starts at 0, so kCodes - 1 is the last code. The
    // lower-case name shows that param() ignores case, also in a list of this length.
    const auto* last = c.statement.param(lineCodeParamName(kCodes - 1).toLower());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value.asFloat(), double(codes.back()));
}

// Binding by name, whichever way the list was filled.
struct BindingCase {
    const char* name;
    // Runs inside the test body, so each case builds its statement afresh when it is executed.
    std::function<Statement()> build;
    const char* expected;  // name=value, in order
};

// GoogleTest finds this overload through the type's namespace and uses it when it reports a
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

QString describeParams(const Statement& s)
{
    QStringList out;
    // Walks the list itself rather than looking names up, so order, spelling of names and
    // duplicates all show in the result.
    for (const StatementParam& p : s.params)
        out << p.name + u'=' + p.value.asString();
    return out.join(u' ');
}

class Binding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(Binding, ReplacesByNameIgnoringCaseAndKeepsTheOrder)
{
    EXPECT_EQ(describeParams(GetParam().build()).toStdString(), GetParam().expected);
}

// Makes a list entry without going through the bind methods, for the cases that assign the whole
// parameter vector at once.
StatementParam textParam(const char* name, const char* value)
{
    return {QString::fromUtf8(name), FieldType::String, platform::db::Value::text(QString::fromUtf8(value))};
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Binding,
    ::testing::Values(BindingCase{"other_case_replaces_in_place",
                                  [] {
                                      // The third call matches the first entry despite the
                                      // different case. It changes the value in place, and the
                                      // entry keeps both its position and its first spelling,
                                      // Empresa.
                                      Statement s;
                                      s.bindString(QStringLiteral("Empresa"), QStringLiteral("1"));
                                      s.bindString(QStringLiteral("CAIXA"), QStringLiteral("2"));
                                      s.bindString(QStringLiteral("EMPRESA"), QStringLiteral("3"));
                                      return s;
                                  },
                                  "Empresa=3 CAIXA=2"},
                      BindingCase{"assigned_list_is_found",
                                  [] {
                                      Statement s;
                                      s.bindString(QStringLiteral("X"), QStringLiteral("0"));
                                      // Assigning the vector discards X and bypasses binding. The
                                      // next calls must go by the list as it is now: "b" finds B,
                                      // while "x" no longer finds anything and is appended. A
                                      // position remembered for X from before the assignment would
                                      // send the value to the wrong entry.
                                      s.params = std::vector<StatementParam>{textParam("A", "1"), textParam("B", "2")};
                                      s.bindString(QStringLiteral("b"), QStringLiteral("3"));
                                      s.bindString(QStringLiteral("x"), QStringLiteral("4"));
                                      return s;
                                  },
                                  "A=1 B=3 x=4"},
                      BindingCase{"first_of_equal_names_is_replaced",
                                  [] {
                                      Statement s;
                                      // An assigned list may hold names that differ only in case.
                                      // Binding then changes the first match and leaves the later
                                      // one as it was, giving A=3 and a=2.
                                      s.params = std::vector<StatementParam>{textParam("A", "1"), textParam("a", "2")};
                                      s.bindString(QStringLiteral("A"), QStringLiteral("3"));
                                      return s;
                                  },
                                  "A=3 a=2"},
                      BindingCase{"copy_binds_apart",
                                  [] {
                                      Statement s;
                                      s.bindString(QStringLiteral("A"), QStringLiteral("1"));
                                      // From here on the two statements must not influence each
                                      // other: the copy changes A and gains B, the source gains C.
                                      // Shared parameters or a shared name index would mix these.
                                      Statement copy = s;
                                      copy.bindString(QStringLiteral("a"), QStringLiteral("2"));
                                      copy.bindString(QStringLiteral("B"), QStringLiteral("3"));
                                      s.bindString(QStringLiteral("C"), QStringLiteral("4"));
                                      // Puts both lists into one statement for a single
                                      // comparison. The prefixes s and c keep the names distinct;
                                      // without them the A of the copy would replace the A of the
                                      // source.
                                      Statement both;
                                      for (const StatementParam& p : s.params)
                                          both.bind(u's' + p.name, p.type, p.value);
                                      for (const StatementParam& p : copy.params)
                                          both.bind(u'c' + p.name, p.type, p.value);
                                      return both;
                                  },
                                  "sA=1 sC=4 cA=2 cB=3"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadLineList : public ::testing::TestWithParam<const char*> {};

// Both statements parse the list, so both have to refuse it. The slaughter-lot statement is
// checked separately because it is composed by its own function.
TEST_P(BadLineList, ThrowsPortugueseErrorBeforeAnyStatement)
{
    ShippingFilter f;
    f.linhas = {true, QString::fromUtf8(GetParam())};
    try {
        composeExpedicao(f);
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below does not see it. An exception of another type is not caught here and makes the
        // test fail as well.
        FAIL() << "no error for \"" << GetParam() << "\"";
    } catch (const ShippingError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Lista de linhas inválida"))) << e.message().toStdString();
    }
    EXPECT_THROW(composeResumoAbate(f), ShippingError);
}

// After trimming, an item must be a whole number. Empty items between, before or after commas are
// refused rather than skipped, an inner blank does not separate ("1 2"), nor does a semicolon, and
// one bad item spoils a list with valid ones ("3, x").
INSTANTIATE_TEST_SUITE_P(Items, BadLineList,
                         ::testing::Values("", "   ", "1,,2", "1,", ",1", "1.5", "1;2", "abc", "3, x", "1 2",
                                           "1'); DROP"));

TEST(LineCodes, ErrorNamesTheBadItem)
{
    try {
        parseLineCodes(QStringLiteral("1, 2a ,3"));
        FAIL();
    } catch (const ShippingError& e) {
        // The message quotes the item after trimming: the list holds " 2a " and the text shows
        // "2a".
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"2a\""))) << e.message().toStdString();
    }
}

// ---------------------------------------------------------------------------------------
// Tails and the detail columns.

TEST(Tails, AnalyticGroupsOuterColumnsAndOrders)
{
    ShippingFilter f;
    const auto c = composeExpedicao(f);
    const QStringList& l = c.statement.sql;
    // Everything up to this line belongs to the derived table. What follows can refer to its
    // columns only through the alias T, as the grouping and ordering below do.
    const int close = int(l.indexOf(QStringLiteral(") T")));
    ASSERT_GT(close, 0);
    EXPECT_EQ(l[close + 1], QStringLiteral(" GROUP BY"));
    const QString rest = l.mid(close + 2).join(QLatin1Char(' '));
    const int orderAt = int(rest.indexOf(QLatin1String("ORDER BY")));
    ASSERT_GT(orderAt, 0);
    // Cut before ORDER BY, since some columns occur in both parts and a search in the whole tail
    // could find them in the wrong one.
    const QString group = rest.left(orderAt);
    // Every outer column that is not an aggregate is grouped, the weights and the
    // movement date are not.
    for (const char* col :
         {"T.\"NUMERO_PEDIDO\"", "T.\"CAIXA\"", "T.\"Descrição_Agente\"", "T.Observacao", "T.prateleira",
          "T.RASTREABILIDADE", "T.ID_TABELA_PCP", "T.\"VALIDADE\"", "T.QUANTIDADE", "T.CODIGO_AGENTE"})
        EXPECT_TRUE(group.contains(QString::fromUtf8(col))) << col;
    for (const char* col : {"PESO", "MOVIMENTACAO"})
        EXPECT_FALSE(group.contains(QString::fromUtf8(col))) << col;
    // Compared to the end of the statement, so without the traceability option nothing follows the
    // production time. TO_NUMBER makes the line codes sort by value; as text, 10 would come before
    // 3.
    EXPECT_EQ(rest.mid(orderAt),
              QStringLiteral("ORDER BY T.\"NUMERO_PEDIDO\", TO_NUMBER(T.\"CODIGO_LINHA\"), "
                             "TO_CHAR(T.\"COD_PRODUTO\" ,'999999'), T.\"PRODUCAO\", T.\"HORA_PRODUCAO\""));

    f.rastreabilidade = true;
    const QStringList withRast = composeExpedicao(f).statement.sql;
    EXPECT_EQ(withRast.last(), QStringLiteral("T.RASTREABILIDADE"));
    // The analytic tail writes its separators at line ends, so adding a column also changes the
    // line before it: the production time gains a comma it does not have as the last line.
    EXPECT_EQ(withRast[withRast.size() - 2], QStringLiteral("T.\"HORA_PRODUCAO\","));
    // No break parameter outside the summary templates.
    EXPECT_EQ(c.statement.param(QStringLiteral("QUEBRA")), nullptr);
}

TEST(Tails, SummaryGroupingAndOrderingByOptions)
{
    struct Row {
        bool rast;
        bool pedido;
    };
    for (const Row row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << "rast " << row.rast << " pedido " << row.pedido);
        ShippingFilter f;
        f.printType = PrintType::Sintetico;
        f.rastreabilidade = row.rast;
        // The code 5 plays no part in the checks; what matters is whether the filter is on,
        // because that brings in the detail columns.
        f.pedido = {row.pedido, 5};
        const QStringList l = composeExpedicao(f).statement.sql;
        const int group = int(l.indexOf(QStringLiteral(" GROUP BY")));
        // Searched as a whole line, including the two blanks after BY. A change in spacing makes
        // indexOf() return -1 and the ASSERT below stops the row.
        const int order = int(l.indexOf(QStringLiteral("ORDER BY  QUEBRA_REL")));
        ASSERT_GT(group, 0);
        ASSERT_GT(order, group);
        const QString grouping = l.mid(group, order - group).join(QLatin1Char('\n'));
        const QString ordering = l.mid(order).join(QLatin1Char('\n'));
        EXPECT_TRUE(grouping.contains(QLatin1String(", LE.DATA_VALIDADE")));
        EXPECT_EQ(grouping.contains(QLatin1String(", CCO.RASTREABILIDADE")), row.rast);
        EXPECT_EQ(grouping.contains(QLatin1String(", LE.DATA_ABATE")), row.rast);
        // The detail columns in the select list are not aggregated, so SQL demands them in the
        // grouping as well. Both must come and go with the order filter together, otherwise the
        // server rejects the statement.
        EXPECT_EQ(grouping.contains(QLatin1String(", NVL(ROM.NUMERO_CONTAINER,'-')")), row.pedido);
        EXPECT_EQ(grouping.contains(QLatin1String(", FUN.NOME")), row.pedido);
        EXPECT_EQ(ordering.contains(QLatin1String(", ITPCP.RASTREABILIDADE")), row.rast);
        // The summary tail writes its commas at line starts, unlike the analytic one, so an extra
        // column is simply one more line and the line before it stays unchanged.
        EXPECT_EQ(l.last(), row.rast ? QStringLiteral(", CCO.RASTREABILIDADE")
                                     : QStringLiteral(", NVL(LE.DATA_IMPRESSA,IPL.DATA_PRODUCAO)"));
    }
}

TEST(Detalhes, ReplacedOnlyForSummaryWithOrderFilter)
{
    for (auto mode : {FilterMode::Region, FilterMode::Team}) {
        for (bool rast : {false, true}) {
            ShippingFilter f;
            f.mode = mode;
            f.rastreabilidade = rast;
            f.printType = PrintType::Sintetico;
            const auto without = composeExpedicao(f).statement;
            // Without the order filter the marker stays in the statement that goes to the server,
            // so its text has to be something SQL accepts between the column list and FROM.
            EXPECT_TRUE(without.sql.contains(detalhesMarker()));
            EXPECT_FALSE(without.text().contains(QLatin1String("FUN.CODIGO_FUNCIONARIO CODIGO_MOTORISTA")));

            f.pedido = {true, 1};
            const auto with = composeExpedicao(f).statement;
            EXPECT_FALSE(with.text().contains(detalhesMarker()));
            // Looks for the detail columns as one complete list entry. Being at the same index as
            // the marker in the other statement means that no line before it has moved.
            const int at = int(with.sql.indexOf(detalhesColumns()));
            ASSERT_GT(at, 0) << "detail columns not on the marker's line";
            EXPECT_EQ(at, int(without.sql.indexOf(detalhesMarker())));
            EXPECT_TRUE(with.text().contains(QStringLiteral("REP.RAZAO_SOCIAL \"DESCRIÇÃO_AGENTE\"")));
        }
    }
    // The analytic templates have no marker and never change.
    ShippingFilter a;
    a.pedido = {true, 1};
    const auto an = composeExpedicao(a);
    EXPECT_EQ(an.statement.sql.mid(0, templateLines(an.choice.templateId).size()), templateLines(an.choice.templateId));
}

// ---------------------------------------------------------------------------------------
// Lookups: only numbers are written into the text.

TEST(Lookups, PassThroughWritesPlainNumbers)
{
    LookupInput in;
    in.mode = FilterMode::Team;
    in.empresa = 2;
    in.regiao = 4;
    in.romaneio = 123456;
    in.pedido = 0;
    const QString pedido = lookupStatement(LookupField::Pedido, in).sql.join(QLatin1Char('\n'));
    // DECODE(x, 0, column, x) turns a code of 0 into a comparison of the column with itself, which
    // sets no limit, and uses a non-zero code as the value sought. The load list 123456 therefore
    // narrows the orders offered.
    EXPECT_TRUE(
        pedido.contains(QLatin1String("PED.SEQUENCIAL_ROMANEIO = DECODE(123456, 0, PED.SEQUENCIAL_ROMANEIO, 123456)")));
    // In team mode the region field's code goes to the team column, as it does in the shipping
    // statement.
    EXPECT_TRUE(pedido.contains(QLatin1String("PED.ID_EQUIPE_VENDA = DECODE(4, 0, PED.ID_EQUIPE_VENDA, 4)")));
    EXPECT_TRUE(pedido.contains(QLatin1String("PED.CODIGO_EMPRESA = 2")));
    // Looks for the character itself, so even a colon inside a literal or a comment of this lookup
    // would fail.
    EXPECT_FALSE(pedido.contains(QLatin1Char(':'))) << "a lookup binds nothing";

    // The number goes into SQL text, so it needs a decimal point, no needless ".0" and no
    // exponent. QString::number() with its default format would turn 1234567890123 into
    // 1.23457e+12 and lose digits.
    EXPECT_EQ(plainNumber(0), QStringLiteral("0"));
    EXPECT_EQ(plainNumber(1234567890123.0), QStringLiteral("1234567890123"));
    EXPECT_EQ(plainNumber(-5), QStringLiteral("-5"));
    EXPECT_EQ(plainNumber(2.5), QStringLiteral("2.5"));
}

TEST(Lookups, DialogOptionsPerField)
{
    struct Row {
        LookupField field;
        int defaultField;
        int defaultOperator;
        const char* tag;
    };
    const Row rows[] = {
        {LookupField::Romaneio, 3, 1, "/*PRG# 344*/"}, {LookupField::Pedido, 3, 1, "/*PRG# 344*/"},
        {LookupField::Produto, 2, 1, "/*PRG# 344*/"},  {LookupField::Cliente, 2, 3, "/*PRG# 344*/"},
        {LookupField::Agente, 2, 3, "/*PRG# 344*/"},   {LookupField::Regiao, 2, 2, "/*PRG #6134*/"},
        {LookupField::Op, 2, 3, "/*PRG #7852*/"},
    };
    // The rows hold for both modes: the mode may change the table and the conditions of a lookup,
    // but not its dialog options or the tag in its first line.
    for (auto mode : {FilterMode::Region, FilterMode::Team}) {
        for (const auto& r : rows) {
            LookupInput in;
            in.mode = mode;
            const auto ls = lookupStatement(r.field, in);
            EXPECT_EQ(ls.resultField, 1);
            EXPECT_EQ(ls.defaultField, r.defaultField);
            EXPECT_EQ(ls.defaultOperator, r.defaultOperator);
            // The tags are compared character by character, and their spacing differs between
            // rows, so they have to be kept exactly as written.
            EXPECT_TRUE(ls.sql.first().startsWith(QStringLiteral("SELECT ") + QString::fromLatin1(r.tag)));
        }
    }
}

TEST(NameDisplays, ZeroTextsAndShippedItemsCheck)
{
    // The text shown for code 0 depends on the field: <Todas> for the region field, a single blank
    // for Op and nothing for the product. The blank and the empty text are different values and
    // should not be unified.
    EXPECT_EQ(nameDisplaySource(LookupField::Regiao, FilterMode::Team).zeroText, QStringLiteral("<Todas>"));
    EXPECT_EQ(nameDisplaySource(LookupField::Regiao, FilterMode::Region).table,
              QStringLiteral("KORVO_FIN.REGIAO_VENDA RV"));
    EXPECT_EQ(nameDisplaySource(LookupField::Regiao, FilterMode::Team).table,
              QStringLiteral("KORVO_VEN.EQUIPE_VENDA E"));
    EXPECT_EQ(nameDisplaySource(LookupField::Op, FilterMode::Team).zeroText, QStringLiteral(" "));
    EXPECT_TRUE(nameDisplaySource(LookupField::Produto, FilterMode::Team).zeroText.isEmpty());
    // The check for shipped items belongs to the load list and the order, the two fields named in
    // itensNaoExpedidosMessage(). The customer stands here as the counterexample.
    EXPECT_TRUE(nameDisplaySource(LookupField::Romaneio, FilterMode::Team).checksShippedItems);
    EXPECT_TRUE(nameDisplaySource(LookupField::Pedido, FilterMode::Region).checksShippedItems);
    EXPECT_FALSE(nameDisplaySource(LookupField::Cliente, FilterMode::Region).checksShippedItems);
}
