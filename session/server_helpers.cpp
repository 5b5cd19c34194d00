#include "session/server_helpers.h"

#include "platform/db/database.h"
#include "platform/db/query.h"

#include <QStringList>

namespace {

const QString kAlias = QStringLiteral("Data_Base");

QString upperAscii(QString s)
{
    for (QChar& c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return s;
}

QString oneLine(QString s)
{
    for (QChar& c : s) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return s;
}

}  // namespace

QString LeParametrosSessao()
{
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("select * from korvo.korvo_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList lines;
    for (q.first(); !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        // The lines are joined and split again: a line break inside a name or a value
        // would start a parameter the host never wrote. Each one becomes a space.
        lines << oneLine(name) + u'=' + oneLine(q.fieldByName(QStringLiteral("c_value")).asString());
    }
    q.close();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    q.setSql(QStringLiteral("delete korvo.korvo_session where name like '*BDE*%'"));
    q.execSql();
    return text;
}

QString NomeDaEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from KORVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.open();
    if (q.eof())
        return {};
    return upperAscii(q.fieldByName(QStringLiteral("NOME")).asString());
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        platform::db::Query q(kAlias);
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM KORVO_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = KORVO.PKG_KORVO.GET_EMPRESA")});
        q.open();
        if (q.eof())
            return std::nullopt;
        const platform::db::Field& f = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (f.isNull())
            return std::nullopt;
        const QByteArray data = f.asBlob();
        // Only a Windows bitmap is a logo; the format is never guessed from the content.
        if (!data.startsWith("BM"))
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(data, "BMP") || image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

QString UsuarioAtual()
{
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    if (q.eof())
        return {};
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& chave, const QString& condicaoExtra,
                    const QVariant& valor)
{
    platform::db::Query q(kAlias);
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ")
                    + chave + QStringLiteral(" = :1")};
    if (!condicaoExtra.isEmpty())
        sql << QStringLiteral("AND (") + condicaoExtra + u')';
    q.setSql(sql);
    q.paramByName(QStringLiteral("1")).setString(platform::db::Value::fromVariant(valor).asString());
    q.open();
    if (q.eof())
        return {};
    return q.field(0).value().toVariant();
}

QVariant EmpresaAtual()
{
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("select KORVO.PKG_KORVO.Get_Empresa EMPRESA from dual"));
    q.open();
    if (q.eof())
        return QVariant(0);
    return QVariant(static_cast<int>(q.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

double DataHoraServidor()
{
    platform::db::Query q(kAlias);
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDays();
}

void SubstituiNoSQL(platform::db::Query& query, const QString& procura, const QString& substituto)
{
    QStringList lines = query.sql();
    SubstituiNoSQL(lines, procura, substituto);
    query.setSql(lines);
}

namespace session {

void prepareSession(platform::db::Database& db, double empresa)
{
    platform::db::Query q(db.alias(), &db.session());
    q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
    q.execSessionSetup();
    q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.execSessionSetup();
}

}  // namespace session
