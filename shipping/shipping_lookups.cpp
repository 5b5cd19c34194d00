#include "shipping/shipping_lookups.h"

#include <cmath>

namespace shipping {

namespace {

QString passThrough(const QString& column, double value)
{
    const QString v = plainNumber(value);
    return column + QStringLiteral(" = DECODE(") + v + QStringLiteral(", 0, ") + column + QStringLiteral(", ") + v
           + QLatin1Char(')');
}

QStringList regionPermission(const QString& regionColumn)
{
    return {
        QStringLiteral("(((FU.VISUALIZAR_REGIOES = 0) AND  EXISTS (SELECT 1"),
        QStringLiteral("FROM KORVO_FIN.REGIAO_USUARIO RU"),
        QStringLiteral("WHERE RU.SEQUENCIAL_REGIAO_VENDA = ") + regionColumn,
        QStringLiteral("AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1))"),
    };
}

QStringList teamPermission(const QString& teamColumn = QStringLiteral("PED.ID_EQUIPE_VENDA"))
{
    return {
        QStringLiteral("EXISTS (SELECT 1"),
        QStringLiteral("FROM KORVO_VEN.EQUIPE_VENDA_USUARIO EU"),
        QStringLiteral("WHERE EU.ID_EQUIPE_VENDA = ") + teamColumn,
        QStringLiteral("AND EU.USERNAME = USER)"),
    };
}

// The region permission for a statement that keeps its FROM list: the user's employee row
// asked for in an EXISTS, which is the same as joining it as FU (no row, nothing).
QStringList regionPermissionExists(const QString& regionColumn)
{
    QStringList lines = regionPermission(regionColumn);
    lines.first().prepend(
        QStringLiteral("EXISTS (SELECT 1 FROM KORVO_RH.FUNCIONARIO FU WHERE FU.USERNAME = USER AND "));
    lines.last().append(QLatin1Char(')'));
    return lines;
}

QStringList shippedItems()
{
    return {
        QStringLiteral("EXISTS (SELECT 1"),
        QStringLiteral("FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL,"),
        QStringLiteral("KORVO_VEN.ITEM_PEDIDO IP"),
        QStringLiteral("WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral("AND IP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO )"),
    };
}

QString fuSource()
{
    return QStringLiteral("(SELECT VISUALIZAR_REGIOES FROM KORVO_RH.FUNCIONARIO WHERE USERNAME = USER) FU");
}

// Builds "SELECT <head> col1, ..., FROM s1, ..., WHERE c1 AND ... ORDER BY ..." one item a line.
// A condition may span several lines (the permission conditions).
QStringList assemble(const QString& head, const QStringList& columns, const QStringList& sources,
                     const QList<QStringList>& conditions, const QString& orderBy)
{
    QStringList out;
    for (int i = 0; i < columns.size(); ++i) {
        const QString sep = i + 1 < columns.size() ? QStringLiteral(",") : QString();
        out << (i == 0 ? head + QLatin1Char(' ') : QStringLiteral("       ")) + columns[i] + sep;
    }
    for (int i = 0; i < sources.size(); ++i) {
        const QString sep = i + 1 < sources.size() ? QStringLiteral(",") : QString();
        out << (i == 0 ? QStringLiteral("  FROM ") : QStringLiteral("       ")) + sources[i] + sep;
    }
    for (int i = 0; i < conditions.size(); ++i) {
        const QStringList& c = conditions[i];
        out << (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral("   AND ")) + c.first();
        for (int j = 1; j < c.size(); ++j)
            out << c[j];
    }
    if (!orderBy.isEmpty())
        out << QStringLiteral(" ORDER BY ") + orderBy;
    return out;
}

const QString kTag = QStringLiteral("SELECT /*PRG# 344*/");
const QString kTagDistinct = QStringLiteral("SELECT /*PRG# 344*/ DISTINCT");

}  // namespace

QString plainNumber(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

LookupStatement lookupStatement(LookupField field, const LookupInput& in)
{
    const bool team = in.mode == FilterMode::Team;
    const QString empresa = plainNumber(in.empresa);
    const QString regionTeamColumn = team ? QStringLiteral("PED.ID_EQUIPE_VENDA")
                                          : QStringLiteral("PED.SEQUENCIAL_REGIAO_VENDA");
    auto permission = [&]() -> QStringList {
        return team ? teamPermission() : regionPermission(QStringLiteral("PED.SEQUENCIAL_REGIAO_VENDA"));
    };

    LookupStatement ls;
    switch (field) {
    case LookupField::Romaneio:
        ls.defaultField = 3;
        ls.defaultOperator = 1;
        if (team) {
            ls.sql = assemble(kTagDistinct,
                              {QStringLiteral("ROM.SEQUENCIAL_ROMANEIO \"Romaneio\""),
                               QStringLiteral("TRUNC(ROM.DATA) \"Data\""),
                               QStringLiteral("E.DESCRICAO \"Equipe Venda\"")},
                              {QStringLiteral("KORVO_VEN.ROMANEIO ROM"), QStringLiteral("KORVO_VEN.PEDIDO PED"),
                               QStringLiteral("KORVO_VEN.EQUIPE_VENDA E")},
                              {{QStringLiteral("ROM.SEQUENCIAL_ROMANEIO = PED.SEQUENCIAL_ROMANEIO")},
                               {QStringLiteral("PED.ID_EQUIPE_VENDA = E.ID_EQUIPE_VENDA")},
                               {passThrough(QStringLiteral("PED.ID_EQUIPE_VENDA"), in.regiao)},
                               {QStringLiteral("ROM.PLACA_VEICULO IS NOT NULL")},
                               {QStringLiteral("ROM.NUMERO_LACRE IS NOT NULL")},
                               {QStringLiteral("ROM.CODIGO_EMPRESA = ") + empresa},
                               teamPermission()},
                              QStringLiteral("ROM.SEQUENCIAL_ROMANEIO DESC"));
        } else {
            ls.sql = assemble(kTag,
                              {QStringLiteral("ROM.SEQUENCIAL_ROMANEIO \"Romaneio\""),
                               QStringLiteral("TRUNC(ROM.DATA) \"Data\""), QStringLiteral("REG.NOME \"Região Venda\"")},
                              {QStringLiteral("KORVO_VEN.ROMANEIO ROM"), QStringLiteral("KORVO_FIN.REGIAO_VENDA REG"),
                               fuSource()},
                              {{QStringLiteral("ROM.SEQUENCIAL_REGIAO_VENDA = REG.SEQUENCIAL_REGIAO_VENDA")},
                               {passThrough(QStringLiteral("ROM.SEQUENCIAL_REGIAO_VENDA"), in.regiao)},
                               {QStringLiteral("ROM.CODIGO_EMPRESA = ") + empresa},
                               regionPermission(QStringLiteral("ROM.SEQUENCIAL_REGIAO_VENDA"))},
                              QStringLiteral("ROM.SEQUENCIAL_ROMANEIO DESC"));
        }
        break;

    case LookupField::Pedido: {
        ls.defaultField = 3;
        ls.defaultOperator = 1;
        QStringList columns{QStringLiteral("PED.SEQUENCIAL_PEDIDO \"Pedido\""),
                            QStringLiteral("ROM.SEQUENCIAL_ROMANEIO \"Romaneio\"")};
        QStringList sources{QStringLiteral("KORVO_VEN.ROMANEIO ROM"), QStringLiteral("KORVO_VEN.PEDIDO PED")};
        QList<QStringList> conditions{{QStringLiteral("ROM.SEQUENCIAL_ROMANEIO = PED.SEQUENCIAL_ROMANEIO")}};
        if (team) {
            columns << QStringLiteral("E.DESCRICAO \"Equipe Venda\"");
            sources << QStringLiteral("KORVO_VEN.EQUIPE_VENDA E");
            conditions << QStringList{QStringLiteral("PED.ID_EQUIPE_VENDA = E.ID_EQUIPE_VENDA")};
        } else {
            columns << QStringLiteral("REG.NOME \"Região Venda\"");
            sources << QStringLiteral("KORVO_FIN.REGIAO_VENDA REG") << fuSource();
            conditions << QStringList{QStringLiteral("PED.SEQUENCIAL_REGIAO_VENDA = REG.SEQUENCIAL_REGIAO_VENDA")};
        }
        conditions << QStringList{passThrough(QStringLiteral("PED.SEQUENCIAL_ROMANEIO"), in.romaneio)}
                   << QStringList{passThrough(regionTeamColumn, in.regiao)}
                   << QStringList{QStringLiteral("PED.CODIGO_EMPRESA = ") + empresa} << permission() << shippedItems();
        ls.sql = assemble(kTag, columns, sources, conditions, QStringLiteral("PED.SEQUENCIAL_PEDIDO DESC"));
        break;
    }

    case LookupField::Produto: {
        ls.defaultField = 2;
        ls.defaultOperator = 1;
        QStringList sources{QStringLiteral("KORVO_VEN.PEDIDO PED"), QStringLiteral("KORVO_VEN.ITEM_PEDIDO IPE"),
                            QStringLiteral("KORVO_VEN.ITEM_PEDIDO_LOTE IPL"), QStringLiteral("KORVO_VEN.PRODUTO PRD")};
        if (!team)
            sources << fuSource();
        ls.sql = assemble(kTagDistinct,
                          {QStringLiteral("PRD.CODIGO_PRODUTO \"Produto\""),
                           QStringLiteral("PRD.DESCRICAO \"Descrição\""),
                           QStringLiteral("PED.SEQUENCIAL_PEDIDO \"Pedido\"")},
                          sources,
                          {{QStringLiteral("PED.SEQUENCIAL_PEDIDO = IPE.SEQUENCIAL_PEDIDO")},
                           {QStringLiteral("IPE.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO")},
                           {QStringLiteral("IPL.SEQUENCIAL_PRODUTO = PRD.SEQUENCIAL_PRODUTO")},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_ROMANEIO"), in.romaneio)},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_PEDIDO"), in.pedido)},
                           {QStringLiteral("PED.CODIGO_EMPRESA = ") + empresa},
                           permission()},
                          QStringLiteral("PED.SEQUENCIAL_PEDIDO, PRD.CODIGO_PRODUTO"));
        break;
    }

    case LookupField::Cliente: {
        ls.defaultField = 2;
        ls.defaultOperator = 3;
        QStringList sources{QStringLiteral("KORVO_VEN.PEDIDO PED"), QStringLiteral("KORVO_FIN.CLIENTE CLI"),
                            QStringLiteral("korvo_fin.representante rep")};
        if (!team)
            sources << fuSource();
        ls.sql = assemble(kTagDistinct,
                          {QStringLiteral("CLI.CODIGO_CLIENTE \"Código\""),
                           QStringLiteral("CLI.RAZAO_SOCIAL \"Cliente\""),
                           QStringLiteral("PED.SEQUENCIAL_ROMANEIO \"Romaneio\""),
                           QStringLiteral("PED.SEQUENCIAL_PEDIDO \"Pedido\""),
                           QStringLiteral("ped.codigo_representante \"Agente\"")},
                          sources,
                          {{QStringLiteral("PED.CODIGO_CLIENTE = CLI.CODIGO_CLIENTE")},
                           {QStringLiteral("ped.codigo_representante = rep.codigo_representante")},
                           {passThrough(regionTeamColumn, in.regiao)},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_ROMANEIO"), in.romaneio)},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_PEDIDO"), in.pedido)},
                           {passThrough(QStringLiteral("PED.CODIGO_REPRESENTANTE"), in.agente)},
                           {QStringLiteral("PED.CODIGO_EMPRESA = ") + empresa},
                           permission()},
                          QStringLiteral("PED.SEQUENCIAL_PEDIDO DESC"));
        break;
    }

    case LookupField::Agente: {
        ls.defaultField = 2;
        ls.defaultOperator = 3;
        QStringList sources{QStringLiteral("KORVO_VEN.PEDIDO PED"), QStringLiteral("KORVO_FIN.REPRESENTANTE REP")};
        if (!team)
            sources << fuSource();
        ls.sql = assemble(kTagDistinct,
                          {QStringLiteral("PED.CODIGO_REPRESENTANTE \"Agente\""),
                           QStringLiteral("REP.razao_social \"Descrição\""),
                           QStringLiteral("PED.SEQUENCIAL_ROMANEIO \"Romaneio\""),
                           QStringLiteral("PED.SEQUENCIAL_PEDIDO \"Pedido\"")},
                          sources,
                          {{QStringLiteral("PED.CODIGO_REPRESENTANTE = REP.CODIGO_REPRESENTANTE")},
                           {passThrough(regionTeamColumn, in.regiao)},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_ROMANEIO"), in.romaneio)},
                           {passThrough(QStringLiteral("PED.SEQUENCIAL_PEDIDO"), in.pedido)},
                           {QStringLiteral("PED.CODIGO_EMPRESA = ") + empresa},
                           permission()},
                          QStringLiteral("PED.SEQUENCIAL_PEDIDO DESC"));
        break;
    }

    case LookupField::Regiao: {
        ls.defaultField = 2;
        ls.defaultOperator = 2;
        const QString tag = QStringLiteral("SELECT /*PRG #6134*/");
        if (team) {
            ls.sql = assemble(
                tag, {QStringLiteral("e.id_equipe_venda \"Código\""), QStringLiteral("e.Descricao \"Descricao\"")},
                {QStringLiteral("korvo_ven.equipe_venda e"), QStringLiteral("korvo_ven.equipe_venda_usuario eu")},
                {{QStringLiteral("e.id_equipe_venda = eu.id_equipe_venda")}, {QStringLiteral("eu.username = user")}},
                {});
        } else if (in.visualizarRegioes == 1) {
            ls.sql = assemble(tag,
                              {QStringLiteral("SEQUENCIAL_REGIAO_VENDA \"Código\""), QStringLiteral("NOME \"Nome\"")},
                              {QStringLiteral("KORVO_FIN.REGIAO_VENDA")}, {}, {});
        } else {
            ls.sql = assemble(
                tag, {QStringLiteral("rv.SEQUENCIAL_REGIAO_VENDA \"Código\""), QStringLiteral("rv.NOME \"Descricao\"")},
                {QStringLiteral("KORVO_FIN.REGIAO_VENDA rv"), QStringLiteral("korvo_fin.regiao_usuario ru")},
                {{QStringLiteral("rv.sequencial_regiao_venda = ru.sequencial_regiao_venda")},
                 {QStringLiteral("ru.usuario = user")}},
                {});
        }
        break;
    }

    case LookupField::Op:
        ls.defaultField = 2;
        ls.defaultOperator = 3;
        ls.sql = assemble(QStringLiteral("SELECT /*PRG #7852*/"),
                          {QStringLiteral("T.ID_TABELA_PCP \"Número\""), QStringLiteral("T.DESCRICAO \"Descrição\"")},
                          {QStringLiteral("KORVO_PCP.TABELA_PCP T")},
                          {{QStringLiteral("T.codigo_empresa = ") + empresa}}, {});
        break;
    }
    return ls;
}

NameDisplaySource nameDisplaySource(LookupField field, FilterMode mode)
{
    // A name shows only for a code the field's lookup would offer the user: the same
    // permission rule of the mode, joined to the source's own condition.
    const bool team = mode == FilterMode::Team;
    auto ordersPermission = [&] {
        return team ? teamPermission() : regionPermissionExists(QStringLiteral("PED.SEQUENCIAL_REGIAO_VENDA"));
    };
    auto withJoin = [](const QString& join, const QStringList& permission) {
        return join + QStringLiteral("\nAND ") + permission.join(QLatin1Char('\n'));
    };
    switch (field) {
    case LookupField::Romaneio: {
        QStringList permission = regionPermissionExists(QStringLiteral("ROM.SEQUENCIAL_REGIAO_VENDA"));
        if (team) {
            // A load list with an order of one of the user's teams.
            permission = QStringList{QStringLiteral("EXISTS (SELECT 1"), QStringLiteral("FROM KORVO_VEN.PEDIDO PED"),
                                     QStringLiteral("WHERE PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO")};
            const int first = permission.size();
            permission << teamPermission();
            permission[first].prepend(QStringLiteral("AND "));
            permission.last().append(QLatin1Char(')'));
        }
        return {QStringLiteral("KORVO_VEN.ROMANEIO ROM"),
                QStringLiteral("PLACA_VEICULO ||' - ' || TO_DATE(DATA, 'DD/MM/YYYY')"),
                QStringLiteral("SEQUENCIAL_ROMANEIO"),
                permission.join(QLatin1Char('\n')),
                {},
                true};
    }
    case LookupField::Pedido:
        return {QStringLiteral("KORVO_VEN.PEDIDO PED, KORVO_FIN.REGIAO_VENDA REG"),
                QStringLiteral("REG.NOME"),
                QStringLiteral("SEQUENCIAL_PEDIDO"),
                withJoin(QStringLiteral("PED.SEQUENCIAL_REGIAO_VENDA = REG.SEQUENCIAL_REGIAO_VENDA"),
                         ordersPermission()),
                {},
                true};
    case LookupField::Produto:
        return {QStringLiteral("KORVO_VEN.PRODUTO"),
                QStringLiteral("DESCRICAO"),
                QStringLiteral("CODIGO_PRODUTO"),
                {},
                {},
                false};
    case LookupField::Cliente:
        return {QStringLiteral("KORVO_VEN.PEDIDO PED, KORVO_FIN.CLIENTE CLI"),
                QStringLiteral("CLI.RAZAO_SOCIAL"),
                QStringLiteral("CLI.CODIGO_CLIENTE"),
                withJoin(QStringLiteral("PED.CODIGO_CLIENTE = CLI.CODIGO_CLIENTE"), ordersPermission()),
                {},
                false};
    case LookupField::Agente:
        return {QStringLiteral("KORVO_VEN.PEDIDO PED, KORVO_FIN.REPRESENTANTE REP"),
                QStringLiteral("REP.RAZAO_SOCIAL"),
                QStringLiteral("REP.CODIGO_REPRESENTANTE"),
                withJoin(QStringLiteral("PED.CODIGO_REPRESENTANTE = REP.CODIGO_REPRESENTANTE"), ordersPermission()),
                {},
                false};
    case LookupField::Regiao:
        if (team)
            return {QStringLiteral("KORVO_VEN.EQUIPE_VENDA E"),
                    QStringLiteral("DESCRICAO"),
                    QStringLiteral("ID_EQUIPE_VENDA"),
                    teamPermission(QStringLiteral("E.ID_EQUIPE_VENDA")).join(QLatin1Char('\n')),
                    QStringLiteral("<Todas>"),
                    false};
        // As the region lookup reads the permission: flag 1, every region; anything else, a
        // missing employee row included, the regions linked to the user.
        return {QStringLiteral("KORVO_FIN.REGIAO_VENDA RV"),
                QStringLiteral("NOME"),
                QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                QStringList{QStringLiteral("EXISTS (SELECT 1 FROM KORVO_RH.FUNCIONARIO FU"),
                            QStringLiteral("WHERE FU.USERNAME = USER AND FU.VISUALIZAR_REGIOES = 1)"),
                            QStringLiteral("OR EXISTS (SELECT 1 FROM KORVO_FIN.REGIAO_USUARIO RU"),
                            QStringLiteral("WHERE RU.SEQUENCIAL_REGIAO_VENDA = RV.SEQUENCIAL_REGIAO_VENDA"),
                            QStringLiteral("AND RU.USUARIO = USER)")}
                    .join(QLatin1Char('\n')),
                QStringLiteral("<Todas>"),
                false};
    case LookupField::Op:
        return {QStringLiteral("KORVO_PCP.TABELA_PCP"),
                QStringLiteral("DESCRICAO"),
                QStringLiteral("ID_TABELA_PCP"),
                {},
                QStringLiteral(" "),
                false};
    }
    return {};
}

Statement verificaItensExpedidos(double pedido, double romaneio)
{
    Statement s;
    const QString decodePedido = QStringLiteral(
        "AND p.sequencial_pedido        = DECODE(:sequencial_pedido, 0, p.sequencial_pedido, :sequencial_pedido)");
    const QString decodeRomaneio = QStringLiteral(
        "AND r.sequencial_romaneio      = DECODE(:sequencial_romaneio, 0, r.sequencial_romaneio, :sequencial_romaneio)");
    s.sql = QStringList{
        QStringLiteral("SELECT 1"),
        QStringLiteral("FROM korvo_ven.item_pedido_lote ipl,"),
        QStringLiteral("korvo_ven.item_pedido ip,"),
        QStringLiteral("korvo_ven.pedido p,"),
        QStringLiteral("korvo_ven.romaneio r,"),
        QStringLiteral("korvo_mat.nota_saida n"),
        QStringLiteral("WHERE ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
        QStringLiteral("AND ip.sequencial_pedido       = p.sequencial_pedido"),
        QStringLiteral("and p.sequencial_pedido        = n.sequencial_pedido"),
        QStringLiteral("AND n.sequencial_romaneio      = r.sequencial_romaneio"),
        decodePedido,
        decodeRomaneio,
        QStringLiteral("union all"),
        QStringLiteral("SELECT 1"),
        QStringLiteral("FROM korvo_ven.item_pedido_lote ipl,"),
        QStringLiteral("korvo_ven.item_pedido ip,"),
        QStringLiteral("korvo_ven.pedido p,"),
        QStringLiteral("korvo_ven.romaneio r"),
        QStringLiteral("WHERE ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
        QStringLiteral("AND ip.sequencial_pedido       = p.sequencial_pedido"),
        QStringLiteral("AND p.sequencial_romaneio      = r.sequencial_romaneio"),
        decodePedido,
        decodeRomaneio,
    };
    s.bindFloat(QStringLiteral("sequencial_pedido"), pedido);
    s.bindFloat(QStringLiteral("sequencial_romaneio"), romaneio);
    return s;
}

QString itensNaoExpedidosMessage()
{
    return QStringLiteral("Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!");
}

QStringList empresaSql()
{
    return {
        QStringLiteral("select * from("),
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,"),
        QStringLiteral("uf,"),
        QStringLiteral("cidade ||' - ' ||uf cidade,"),
        QStringLiteral("razao_social nome_empresa"),
        QStringLiteral("from korvo_fis.empresa"),
        QStringLiteral("where korvo.permissao_empresa(empresa.codigo_empresa) = 1"),
        QStringLiteral(")order by razao_social"),
    };
}

QStringList permissaoSql()
{
    return {QStringLiteral("SELECT VISUALIZAR_REGIOES FROM KORVO_RH.FUNCIONARIO WHERE USERNAME = USER")};
}

Statement filtroDigitacaoStatement(double empresa)
{
    Statement s;
    s.sql = QStringList{
        QStringLiteral(" select /*PRG #344*/ p.filtro_digitacao_pedido "),
        QStringLiteral("   from korvo_ven.parametros p "),
        QStringLiteral("  where p.codigo_empresa = :codigo_empresa "),
    };
    s.bindFloat(QStringLiteral("codigo_empresa"), empresa);
    return s;
}

}  // namespace shipping
