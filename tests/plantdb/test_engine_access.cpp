// The plant through the engine (driver SQLITE, Oracle-dialect statements of the module):
// the registered server objects reach every connection, and the catalog types the view.

#include "plantdb_fixture.h"

#include "plantdb/server_objects.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::db;
using plantdb::testing::demoPlantPath;

namespace {

class EngineOnPlant : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plantdb::registerServerObjects(); }

    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("plant.db"));
        ASSERT_TRUE(QFile::copy(demoPlantPath(), path_));
    }

    // A database of its own per user, under its own alias.
    std::unique_ptr<Database> connect(const QString& alias, const QString& user)
    {
        auto db = std::make_unique<Database>(alias);
        db->setParams(
            ParamList::fromText(QStringLiteral("DRIVER=SQLITE\nDATABASE NAME=%1\nUSER NAME=%2").arg(path_, user)));
        return db;
    }

    QTemporaryDir dir_;
    QString path_;
};

QStringList column(Query& q, const QString& name)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(name).asString();
    return out;
}

}  // namespace

TEST_F(EngineOnPlant, SessionCompanyIsKeptPerConnection)
{
    auto a = connect(QStringLiteral("PLANT_A"), QStringLiteral("KORVO"));
    auto b = connect(QStringLiteral("PLANT_B"), QStringLiteral("SUPERVISOR"));
    for (auto [alias, company] :
         {std::pair{QStringLiteral("PLANT_A"), 2.0}, std::pair{QStringLiteral("PLANT_B"), 4.0}}) {
        Query set(alias);
        set.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"));
        set.paramByName(QStringLiteral("empresa")).setFloat(company);
        set.execSql();
    }
    for (auto [alias, company] : {std::pair{QStringLiteral("PLANT_A"), 2}, std::pair{QStringLiteral("PLANT_B"), 4}}) {
        Query get(alias);
        get.setSql(QStringLiteral("select KORVO.PKG_KORVO.Get_Empresa EMPRESA from dual"));
        get.open();
        EXPECT_EQ(get.fieldByName(QStringLiteral("EMPRESA")).asInteger(), company) << alias.toStdString();
    }
    Query user(QStringLiteral("PLANT_B"));
    user.setSql(QStringLiteral("select user \"USER\" from dual"));
    user.open();
    EXPECT_EQ(user.fieldByName(QStringLiteral("USER")).asString(), QStringLiteral("SUPERVISOR"));
}

TEST_F(EngineOnPlant, CompanyListHonoursThePermissionFunction)
{
    auto db = connect(QStringLiteral("PLANT_V"), QStringLiteral("VENDEDOR"));
    Query q(QStringLiteral("PLANT_V"));
    q.setSql(QStringList{QStringLiteral("select * from("), QStringLiteral("select codigo_empresa,"),
                         QStringLiteral("'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,"),
                         QStringLiteral("uf,"), QStringLiteral("cidade ||' - ' ||uf cidade,"),
                         QStringLiteral("razao_social nome_empresa"), QStringLiteral("from korvo_fis.empresa"),
                         QStringLiteral("where korvo.permissao_empresa(empresa.codigo_empresa) = 1"),
                         QStringLiteral(")order by razao_social")});
    q.open();
    EXPECT_EQ(column(q, QStringLiteral("CODIGO_EMPRESA")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}))
        << "companies 1, 3 and 4, ordered by the built text (code first)";
    q.first();
    EXPECT_EQ(q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(),
              QStringLiteral("( 01) FRIGORÍFICO BOI DOURADO LTDA"));
}

TEST_F(EngineOnPlant, ErrorTextAndNlsThroughTheModuleStatements)
{
    auto db = connect(QStringLiteral("PLANT_E"), QStringLiteral("KORVO"));
    Query msg(QStringLiteral("PLANT_E"));
    msg.setSql(QStringLiteral("select korvo.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    msg.paramByName(QStringLiteral("1")).setString(QStringLiteral("ORA-20010: Romaneio já faturado!!!"));
    msg.open();
    EXPECT_EQ(msg.fieldByName(QStringLiteral("mensagem")).asString(), QStringLiteral("Romaneio já faturado!!!"));

    Query nls(QStringLiteral("PLANT_E"));
    nls.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
    nls.execSql();
    Query text(QStringLiteral("PLANT_E"));
    text.setSql(
        QStringLiteral("select 'Data: ' || DATA_EMISSAO TEXTO from korvo_ven.pedido where sequencial_pedido = 1"));
    text.open();
    EXPECT_TRUE(text.fieldByName(QStringLiteral("TEXTO"))
                    .asString()
                    .contains(QRegularExpression(QStringLiteral("^Data: \\d\\d/\\d\\d/\\d{4}$"))))
        << text.fieldByName(QStringLiteral("TEXTO")).asString().toStdString();
}

TEST_F(EngineOnPlant, SlaughterLotSummaryRunsOnTheViewWithTypedColumns)
{
    auto db = connect(QStringLiteral("PLANT_R"), QStringLiteral("KORVO"));
    Query q(QStringLiteral("PLANT_R"));
    q.setSql(QStringList{QStringLiteral("SELECT v.data_impressa data_producao,"),
                         QStringLiteral("v.data_abate_lote_entrada data_abate,"), QStringLiteral("v.numero_lote,"),
                         QStringLiteral("v.origem,"),
                         QStringLiteral("MIN(v.data_validade) OVER() menor_data_validade,"),
                         QStringLiteral("MAX(v.data_validade) OVER() maior_data_validade"),
                         QStringLiteral("FROM korvo_ven.v_lote_abate_romaneio v"), QStringLiteral("WHERE 1 = 1"),
                         QStringLiteral("AND V.SEQUENCIAL_ROMANEIO = :SEQ_ROM"),
                         QStringLiteral("GROUP BY v.data_impressa,"), QStringLiteral("v.data_abate_lote_entrada,"),
                         QStringLiteral("v.numero_lote,"), QStringLiteral("v.origem,"),
                         QStringLiteral("v.data_validade"), QStringLiteral("ORDER BY v.numero_lote")});
    q.paramByName(QStringLiteral("SEQ_ROM")).setFloat(1);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA_PRODUCAO")).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("MENOR_DATA_VALIDADE")).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NUMERO_LOTE")).dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORIGEM")).dataType(), FieldType::String);
    EXPECT_LE(q.fieldByName(QStringLiteral("MENOR_DATA_VALIDADE")).asDays(),
              q.fieldByName(QStringLiteral("MAIOR_DATA_VALIDADE")).asDays());
    EXPECT_GT(q.recordCount(), 1);
}

TEST_F(EngineOnPlant, HandOffTableIsReadAndEmptiedThroughTheModuleStatements)
{
    auto a = connect(QStringLiteral("PLANT_H1"), QStringLiteral("KORVO"));
    auto b = connect(QStringLiteral("PLANT_H2"), QStringLiteral("KORVO"));
    Query put(QStringLiteral("PLANT_H1"));
    put.setSql(QStringLiteral("insert into korvo.korvo_session (name, c_value, n_value) values (:n, :v, :p)"));
    const std::tuple<const char*, const char*, double> rows[] = {{"*BDE*SERVER NAME", "ORCL", 1},
                                                                 {"*BDE*LANGUAGE", "2", 2},
                                                                 {"X*BDE*OTHER", "kept", 3}};
    for (const auto& [name, value, pos] : rows) {
        put.paramByName(QStringLiteral("n")).setString(QString::fromUtf8(name));
        put.paramByName(QStringLiteral("v")).setString(QString::fromUtf8(value));
        put.paramByName(QStringLiteral("p")).setFloat(pos);
        put.execSql();
    }
    Query read(QStringLiteral("PLANT_H1"));
    read.setSql(QStringLiteral("select * from korvo.korvo_session where name like '*BDE*%' order by n_value"));
    read.open();
    EXPECT_EQ(column(read, QStringLiteral("C_VALUE")), (QStringList{QStringLiteral("ORCL"), QStringLiteral("2")}));
    read.close();

    Query other(QStringLiteral("PLANT_H2"));
    other.setSql(QStringLiteral("select count(*) n from korvo.korvo_session"));
    other.open();
    EXPECT_EQ(other.fieldByName(QStringLiteral("N")).asInteger(), 0) << "another connection sees no rows";

    Query del(QStringLiteral("PLANT_H1"));
    del.setSql(QStringLiteral("delete korvo.korvo_session where name like '*BDE*%'"));
    del.execSql();
    EXPECT_EQ(del.rowsAffected(), 2);
    Query left(QStringLiteral("PLANT_H1"));
    left.setSql(QStringLiteral("select name from korvo.korvo_session"));
    left.open();
    EXPECT_EQ(column(left, QStringLiteral("NAME")), QStringList{QStringLiteral("X*BDE*OTHER")});
}
