#include "shipping/shipping_composition.h"

#include "platform/db/query.h"
#include "platform/format/day_count.h"
#include "session/text/text_replace.h"

#include <QDate>

#include <cmath>

namespace shipping {

namespace {

// One appended filter clause: its line and the parameters it binds.
struct Clause {
    enum Kind {
        Regiao,
        Romaneio,
        Pedido,
        Agente,
        Cliente,
        Produto,
        Linhas,
        Caixa,
        Producao,
        Embalagem,
        Movimento,
        Faturamento,
        UnidadeFabril,
        Op
    };
    Kind kind;
    QString line;
};

QString lineCodeList(const std::vector<qint64>& codes)
{
    QStringList refs;
    for (int i = 0; i < int(codes.size()); ++i)
        refs << QLatin1Char(':') + lineCodeParamName(i);
    return refs.join(QStringLiteral(", "));
}

// Appends the clauses of the checked filters, in the window's fixed order, to `out`
// (lines and parameters); `onClause` runs after each clause is appended.
template <typename OnClause>
void appendClauses(const ShippingFilter& f, ClauseTarget target, Statement& out, OnClause&& onClause)
{
    const bool view = target == ClauseTarget::ResumoAbate;
    auto add = [&](Clause::Kind kind, const QString& line) {
        out.sql << line;
        onClause(kind);
    };

    if (f.regiao.checked) {
        if (f.mode == FilterMode::Team) {
            out.bindFloat(QStringLiteral("ID_EQUIPE_VENDA"), f.regiao.code);
            add(Clause::Regiao, view ? QStringLiteral("AND V.ID_EQUIPE_VENDA = :ID_EQUIPE_VENDA")
                                     : QStringLiteral("AND PED.ID_EQUIPE_VENDA = :ID_EQUIPE_VENDA"));
        } else {
            out.bindFloat(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), f.regiao.code);
            add(Clause::Regiao, view ? QStringLiteral("AND V.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA")
                                     : QStringLiteral("AND PED.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA"));
        }
    }
    if (f.romaneio.checked) {
        out.bindFloat(QStringLiteral("SEQ_ROM"), f.romaneio.code);
        add(Clause::Romaneio, view ? QStringLiteral("AND V.SEQUENCIAL_ROMANEIO = :SEQ_ROM")
                                   : QStringLiteral("AND PED.SEQUENCIAL_ROMANEIO = :SEQ_ROM"));
    }
    if (f.pedido.checked) {
        out.bindFloat(QStringLiteral("SEQ_PED"), f.pedido.code);
        add(Clause::Pedido, view ? QStringLiteral("AND V.SEQUENCIAL_PEDIDO = :SEQ_PED")
                                 : QStringLiteral("AND PED.SEQUENCIAL_PEDIDO = :SEQ_PED"));
    }
    if (f.agente.checked) {
        out.bindFloat(QStringLiteral("cod_rep"), f.agente.code);
        add(Clause::Agente, view ? QStringLiteral("AND V.codigo_representante = :cod_rep")
                                 : QStringLiteral("AND rep.codigo_representante = :cod_rep"));
    }
    if (f.cliente.checked) {
        out.bindFloat(QStringLiteral("COD_CLI"), f.cliente.code);
        add(Clause::Cliente, view ? QStringLiteral("AND V.CODIGO_CLIENTE = :COD_CLI")
                                  : QStringLiteral("AND CLI.CODIGO_CLIENTE = :COD_CLI"));
    }
    if (f.produto.checked) {
        out.bindFloat(QStringLiteral("COD_PROD"), f.produto.code);
        add(Clause::Produto, view ? QStringLiteral("AND V.CODIGO_PRODUTO = :COD_PROD")
                                  : QStringLiteral("AND DECODE(PRM.EXIBE_PROD_EXPEDICAO, 1, PRD_EXP.CODIGO_PRODUTO, "
                                                   "PRD_PED.CODIGO_PRODUTO) = :COD_PROD"));
    }
    if (f.linhas.checked) {
        const auto codes = parseLineCodes(f.linhas.text);
        for (int i = 0; i < int(codes.size()); ++i)
            out.bindFloat(lineCodeParamName(i), double(codes[std::size_t(i)]));
        add(Clause::Linhas,
            (view ? QStringLiteral("AND V.CODIGO_LINHA IN (") : QStringLiteral("AND LIN.CODIGO_LINHA IN ("))
                + lineCodeList(codes) + QLatin1Char(')'));
    }
    if (f.caixa.checked) {
        out.bindString(QStringLiteral("CAIXA"), f.caixa.text);
        add(Clause::Caixa,
            view ? QStringLiteral("AND V.NUMERO_CAIXA = :CAIXA") : QStringLiteral("AND IPL.NUMERO_CAIXA = :CAIXA"));
    }
    if (f.producao.checked) {
        // The dates come from the date edits as numbers, so the literals are the
        // program's own text, never anything the user typed.
        add(Clause::Producao, (view ? QStringLiteral("AND V.DATA_IMPRESSA between TO_DATE(")
                                    : QStringLiteral("AND LE.DATA_IMPRESSA between TO_DATE("))
                                  + dateLiteral(f.producao.start) + QStringLiteral(", 'DD/MM/YYYY') AND TO_DATE(")
                                  + dateLiteral(f.producao.end) + QStringLiteral(", 'DD/MM/YYYY')"));
    }
    if (f.embalagem.checked) {
        out.bindDate(QStringLiteral("DT_ETQ_INI"), f.embalagem.start);
        out.bindDate(QStringLiteral("DT_ETQ_FIM"), f.embalagem.end);
        add(Clause::Embalagem,
            view ? QStringLiteral("AND V.DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999")
                 : QStringLiteral("AND LE.DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999"));
    }
    if (f.movimento.checked) {
        out.bindDateTime(QStringLiteral("DT_MOVIM_INI"), f.movimento.start);
        out.bindDateTime(QStringLiteral("DT_MOVIM_FIM"), f.movimento.end);
        add(Clause::Movimento,
            view ? QStringLiteral("AND V.DATA_MOVIMENTACAO between :DT_MOVIM_INI and :DT_MOVIM_FIM")
                 : QStringLiteral("AND IPL.DATA_MOVIMENTACAO between :DT_MOVIM_INI and :DT_MOVIM_FIM"));
    }
    if (f.faturamento.checked) {
        out.bindDateTime(QStringLiteral("DT_FATURA_INI"), f.faturamento.start);
        out.bindDateTime(QStringLiteral("DT_FATURA_FIM"), f.faturamento.end);
        add(Clause::Faturamento,
            view ? QStringLiteral("AND V.DATA_FATURAMENTO between :DT_FATURA_INI and :DT_FATURA_FIM")
                 : QStringLiteral("AND PED.DATA_FATURAMENTO between :DT_FATURA_INI and :DT_FATURA_FIM"));
    }
    if (f.unidadeFabril.checked) {
        out.bindString(QStringLiteral("UNID_FABRIL"), f.unidadeFabril.text);
        add(Clause::UnidadeFabril,
            view ? QStringLiteral("AND SUBSTR(V.NUMERO_CAIXA,(LENGTH(V.NUMERO_CAIXA) - 2), 3) = :UNID_FABRIL")
                 : QStringLiteral("AND SUBSTR(IPL.NUMERO_CAIXA,(LENGTH(IPL.NUMERO_CAIXA) - 2), 3) = :UNID_FABRIL"));
    }
    // A production order of 0 means "any": no clause at all.
    if (f.op.checked && f.op.code > 0) {
        out.bindFloat(QStringLiteral("ID_TABELA_PCP"), f.op.code);
        add(Clause::Op,
            view ? QStringLiteral("AND V.ID_TABELA_PCP = DECODE(:ID_TABELA_PCP,0, V.ID_TABELA_PCP,:ID_TABELA_PCP)")
                 : QStringLiteral(
                     "AND ITPCP.ID_TABELA_PCP = DECODE(:ID_TABELA_PCP,0, ITPCP.ID_TABELA_PCP,:ID_TABELA_PCP)"));
    }
}

}  // namespace

ShippingFilter normalizedForPrint(ShippingFilter filter)
{
    // Only the analytic templates carry the production order.
    if (filter.op.checked)
        filter.printType = PrintType::Analitico;
    if (filter.printType == PrintType::Sintetico && filter.caixa.checked) {
        filter.caixa.checked = false;
        filter.caixa.text.clear();
    }
    return filter;
}

std::vector<qint64> parseLineCodes(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw ShippingError(QStringLiteral("Lista de linhas inválida: informe ao menos um código de linha."));
    std::vector<qint64> codes;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        bool ok = false;
        const qint64 code = item.toLongLong(&ok);
        if (!ok)
            throw ShippingError(QStringLiteral("Lista de linhas inválida: \"%1\" não é um número inteiro.").arg(item));
        codes.push_back(code);
    }
    return codes;
}

QString lineCodeParamName(int index) { return QStringLiteral("LINHA_%1").arg(index + 1); }

QString dateLiteral(double days)
{
    const QDate d = platform::format::dateOf(days);
    return QLatin1Char('\'') + d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\'');
}

QString detalhesColumns()
{
    return QStringLiteral(
        ", CLI.CODIGO_CLIENTE , CLI.RAZAO_SOCIAL RAZAO_CLIENTE , FUN.CODIGO_FUNCIONARIO CODIGO_MOTORISTA , "
        "FUN.NOME MOTORISTA , REP.CODIGO_REPRESENTANTE CODIGO_AGENTE , REP.RAZAO_SOCIAL "
        "\"DESCRIÇÃO_AGENTE\" , ROM.PLACA_VEICULO PLACA , NVL(ROM.NUMERO_CONTAINER,'-') NUMERO_CONTAINER");
}

Statement filterClauses(const ShippingFilter& filter, ClauseTarget target)
{
    Statement s;
    appendClauses(filter, target, s, [](Clause::Kind) {});
    return s;
}

QStringList analyticTail(bool rastreabilidade)
{
    QStringList t{
        QStringLiteral(") T"),
        QStringLiteral(" GROUP BY"),
        QStringLiteral("T.\"NUMERO_PEDIDO\","),
        QStringLiteral("T.\"NUMERO_ROMANEIO\","),
        QStringLiteral("T.\"DATA_PEDIDO\","),
        QStringLiteral("T.\"DATA_FATURAMENTO\","),
        QStringLiteral("T.\"RAZAO_CLIENTE\","),
        QStringLiteral("T.\"CAIXA\","),
        QStringLiteral("T.\"PRODUCAO\","),
        QStringLiteral("T.\"HORA_PRODUCAO\","),
        QStringLiteral("T.\"COD_PRODUTO\","),
        QStringLiteral("T.\"DESC_PRODUTO\","),
        QStringLiteral("T.\"QTDE_LOTE\","),
        QStringLiteral("T.\"CODIGO_LINHA\","),
        QStringLiteral("T.\"DESCRICAO_LINHA\","),
        QStringLiteral("T.\"Descrição_Agente\","),
        QStringLiteral("T.Observacao,"),
        QStringLiteral("T.prateleira,"),
        QStringLiteral("T.RASTREABILIDADE,"),
        QStringLiteral("T.TIPO_CLASSIFICACAO,"),
        QStringLiteral("T.CODIGO_CLIENTE,"),
        QStringLiteral("T.CODIGO_MOTORISTA,"),
        QStringLiteral("T.MOTORISTA,"),
        QStringLiteral("T.PLACA,"),
        QStringLiteral("T.NUMERO_CONTAINER,"),
        QStringLiteral("T.CODIGO_AGENTE,"),
        QStringLiteral("T.QUANTIDADE,"),
        QStringLiteral("T.ID_TABELA_PCP,"),
        QStringLiteral("T.\"VALIDADE\""),
        QStringLiteral(" ORDER BY T.\"NUMERO_PEDIDO\","),
        QStringLiteral("TO_NUMBER(T.\"CODIGO_LINHA\"),"),
        QStringLiteral("TO_CHAR(T.\"COD_PRODUTO\" ,'999999'),"),
        QStringLiteral("T.\"PRODUCAO\","),
        QStringLiteral("T.\"HORA_PRODUCAO\""),
    };
    if (rastreabilidade) {
        t.last() += QLatin1Char(',');
        t << QStringLiteral("T.RASTREABILIDADE");
    }
    return t;
}

QStringList summaryTail(bool rastreabilidade, bool pedidoFilter)
{
    QStringList t{
        QStringLiteral(" GROUP BY"),
        QStringLiteral("DECODE(PRM.EXIBE_PROD_EXPEDICAO, 1, PRD_EXP.CODIGO_PRODUTO, PRD_PED.CODIGO_PRODUTO)"),
        QStringLiteral(", DECODE(PRM.EXIBE_PROD_EXPEDICAO, 1, PRD_EXP.DESCRICAO, PRD_PED.DESCRICAO)"),
        QStringLiteral(
            ", CASE WHEN NVL(PRM.EXIBE_PROD_EXPEDICAO,0) = 1 THEN LIN_EXP.CODIGO_LINHA ELSE LIN.CODIGO_LINHA END"),
        QStringLiteral(", CASE WHEN NVL(PRM.EXIBE_PROD_EXPEDICAO,0) = 1 THEN LIN_EXP.DESCRICAO ELSE LIN.DESCRICAO END"),
        QStringLiteral(", LIN.CODIGO_LINHA"),
        QStringLiteral(", LIN.DESCRICAO"),
        QStringLiteral(", ROM.SEQUENCIAL_ROMANEIO"),
        QStringLiteral(", PED.SEQUENCIAL_PEDIDO"),
        QStringLiteral(", NVL(LE.DATA_IMPRESSA,IPL.DATA_PRODUCAO)"),
        QStringLiteral(", SUBSTR(LTRIM(PED.OBSERVACAO),1,100)"),
        QStringLiteral(", LE.DATA_VALIDADE"),
    };
    if (rastreabilidade)
        t << QStringLiteral(", ITPCP.RASTREABILIDADE") << QStringLiteral(", CCO.RASTREABILIDADE")
          << QStringLiteral(", LE.DATA_ABATE");
    if (pedidoFilter)
        t << QStringLiteral(", CLI.CODIGO_CLIENTE") << QStringLiteral(", CLI.RAZAO_SOCIAL")
          << QStringLiteral(", FUN.CODIGO_FUNCIONARIO") << QStringLiteral(", FUN.NOME")
          << QStringLiteral(", REP.CODIGO_REPRESENTANTE") << QStringLiteral(", REP.RAZAO_SOCIAL")
          << QStringLiteral(", ROM.PLACA_VEICULO") << QStringLiteral(", NVL(ROM.NUMERO_CONTAINER,'-')");
    t << QStringLiteral("ORDER BY  QUEBRA_REL")
      << QStringLiteral(
             ", TO_CHAR(DECODE(PRM.EXIBE_PROD_EXPEDICAO, 1, PRD_EXP.CODIGO_PRODUTO, PRD_PED.CODIGO_PRODUTO),'999999')")
      << QStringLiteral(", NVL(LE.DATA_IMPRESSA,IPL.DATA_PRODUCAO)");
    if (rastreabilidade)
        t << QStringLiteral(", ITPCP.RASTREABILIDADE") << QStringLiteral(", CCO.RASTREABILIDADE");
    return t;
}

ComposedExpedicao composeExpedicao(const ShippingFilter& input)
{
    const ShippingFilter f = normalizedForPrint(input);
    ComposedExpedicao out{chooseTemplate(f.printType, f.mode, f.rastreabilidade), {}};
    Statement& s = out.statement;
    const bool summary = !isAnalytic(out.choice.templateId);
    s.sql = templateLines(out.choice.templateId);

    appendClauses(f, ClauseTarget::Expedicao, s, [&](Clause::Kind kind) {
        if (kind == Clause::Pedido && summary)
            SubstituiNoSQL(s.sql, detalhesMarker(), detalhesColumns());
    });

    s.bindFloat(QStringLiteral("EMPRESA"), f.empresa);
    if (summary) {
        s.sql << summaryTail(f.rastreabilidade, f.pedido.checked);
        s.bindFloat(QStringLiteral("QUEBRA"), double(int(f.quebra)));
    } else {
        s.sql << analyticTail(f.rastreabilidade);
    }
    return out;
}

QStringList resumoAbateScope(FilterMode mode)
{
    QStringList lines{QStringLiteral("AND V.CODIGO_EMPRESA = :EMPRESA")};
    if (mode == FilterMode::Team)
        return lines << QStringLiteral("AND EXISTS (SELECT 1")
                     << QStringLiteral("FROM KORVO_VEN.EQUIPE_VENDA_USUARIO EU")
                     << QStringLiteral("WHERE EU.ID_EQUIPE_VENDA = V.ID_EQUIPE_VENDA")
                     << QStringLiteral("AND EU.USERNAME = USER)");
    // The shipping statement joins the user's employee row as FU; the view's statement
    // keeps its FROM list and asks for that row in an EXISTS, which is the same: no row,
    // nothing; flag 1, every region; flag 0, the user's regions.
    return lines << QStringLiteral("AND EXISTS (SELECT 1") << QStringLiteral("FROM KORVO_RH.FUNCIONARIO FU")
                 << QStringLiteral("WHERE FU.USERNAME = USER")
                 << QStringLiteral("AND (((FU.VISUALIZAR_REGIOES = 0) AND  EXISTS (SELECT 1")
                 << QStringLiteral("FROM KORVO_FIN.REGIAO_USUARIO RU")
                 << QStringLiteral("WHERE RU.SEQUENCIAL_REGIAO_VENDA = V.SEQUENCIAL_REGIAO_VENDA")
                 << QStringLiteral("AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1)))");
}

Statement composeResumoAbate(const ShippingFilter& input)
{
    const ShippingFilter f = normalizedForPrint(input);
    Statement s;
    s.sql = resumoAbateBaseLines();
    s.sql << resumoAbateScope(f.mode);
    s.bindFloat(QStringLiteral("EMPRESA"), f.empresa);
    appendClauses(f, ClauseTarget::ResumoAbate, s, [](Clause::Kind) {});
    s.sql << QStringLiteral("GROUP BY v.data_impressa,") << QStringLiteral("v.data_abate_lote_entrada,")
          << QStringLiteral("v.numero_lote,") << QStringLiteral("v.origem,") << QStringLiteral("v.data_validade")
          << QStringLiteral("ORDER BY v.numero_lote");
    return s;
}

void Q_ExpedicaoAfterOpen(platform::db::Query& query)
{
    if (auto* peso = query.findField(QStringLiteral("PESO")))
        peso->setDisplayFormat(QStringLiteral("0.000"));
}

QString semDadosMessage()
{
    return QStringLiteral("Não há nada para Imprimir ou Usuário sem permissões!") + QLatin1Char('\r')
           + QStringLiteral("Por favor verifique se seu usuário pode visualizar todas as regiões de venda ou se tem "
                            "permissão em pelo menos uma!");
}

}  // namespace shipping
