// Server objects on raw connections: per-connection state, NLS switch, permissions,
// error texts, traceability reformatting, accounting inconsistencies and the server clock.

#include "plantdb_fixture.h"

#include "plantdb/server_objects.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using plantdb::testing::demoPlantPath;
using plantdb::testing::RawConnection;

namespace {

// A private copy of the demo plant for tests that write.
class WritablePlant : public ::testing::Test {
protected:
    // The assertions are fatal: when the directory or the copy fails, GoogleTest skips the test
    // body, so no test runs on a missing plant.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("plant.db"));
        ASSERT_TRUE(QFile::copy(demoPlantPath(), path_));
    }
    // GoogleTest builds a new fixture for each test, so writes never carry over to the next one.
    // The directory is deleted with the fixture, after the connections local to the test body have
    // closed.
    QTemporaryDir dir_;
    QString path_;
};

// Local time as days since 30 December 1899, with the time of day as the fraction. Noon on 1
// January 1900 gives 2 + 43200000 / 86400000 = 2.5.
double localNowDays()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

TEST_F(WritablePlant, CompanyAndHandOffRowsArePrivateToEachConnection)
{
    RawConnection a(path_), b(path_);
    EXPECT_FALSE(a.value(QStringLiteral("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).isValid()) << "NULL until set";

    // Both connections set their company before either reads it back. With shared state the later
    // call would win and the first connection would read 4 instead of 2.
    a.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(2)"));
    b.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(4)"));
    EXPECT_EQ(a.value(QStringLiteral("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).toInt(), 2);
    EXPECT_EQ(b.value(QStringLiteral("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).toInt(), 4);

    a.exec(QStringLiteral("INSERT INTO \"KORVO__KORVO_SESSION\" (NAME, C_VALUE, N_VALUE) "
                          "VALUES ('*BDE*LANGUAGE', '2', 1)"));
    EXPECT_EQ(a.value(QStringLiteral("SELECT count(*) FROM \"KORVO__KORVO_SESSION\"")).toInt(), 1);
    // Both connections are open on the same file, so a row written to an ordinary table would be
    // counted here as well.
    EXPECT_EQ(b.value(QStringLiteral("SELECT count(*) FROM \"KORVO__KORVO_SESSION\"")).toInt(), 0);
    // The hand-off table lives in the connection's temp schema, never in the plant file.
    EXPECT_EQ(
        a.value(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = 'KORVO__KORVO_SESSION'")).toInt(),
        0);
    // SQLite has no date storage class, so the declared type is the only thing that marks the
    // column as a date. The test pins that declaration.
    EXPECT_EQ(a.value(
                   QStringLiteral("SELECT type FROM pragma_table_xinfo('KORVO__KORVO_SESSION') WHERE name = 'D_VALUE'"))
                  .toString(),
              QStringLiteral("DATE"));
}

TEST_F(WritablePlant, SetEmpresaRefusesTextThatIsNoNumber)
{
    RawConnection a(path_);
    EXPECT_THROW(a.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"('abc')")), std::runtime_error);
    // Quoted digits are accepted, so the refusal above depends on the content of the text and not
    // on its being text.
    a.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"('3')"));
    EXPECT_EQ(a.value(QStringLiteral("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).toInt(), 3);
}

TEST(ServerObjects, NlsParametersSwitchTheSessionToBrazilianFormats)
{
    RawConnection c(demoPlantPath());
    // The starting format is checked first, so the values read after the call are known to come
    // from the switch.
    EXPECT_EQ(c.state().nlsDateFormat, QStringLiteral("DD-MON-RR"));
    c.exec(QStringLiteral("SELECT \"KORVO.SET_NLS_PARAMETERS\"()"));
    EXPECT_EQ(c.state().nlsDateFormat, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(c.state().nlsNumericCharacters, QStringLiteral(",."));
    // Opened after the switch on purpose: if the call had changed a process-wide default, this new
    // session would start with the Brazilian format.
    RawConnection other(demoPlantPath());
    EXPECT_EQ(other.state().nlsDateFormat, QStringLiteral("DD-MON-RR")) << "another session keeps its own";
}

// The company is pasted into the statement unquoted, so a case can pass a number, 2.0 or NULL as
// the SQL literal itself.
struct PermissionCase {
    const char* user;
    const char* company;  // SQL literal
    int expected;
};

class Permission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(Permission, FollowsTheUserCompanyLinks)
{
    const PermissionCase& c = GetParam();
    // The function receives just the company. The user it judges is the one the connection was
    // opened with.
    RawConnection conn(demoPlantPath(), QString::fromUtf8(c.user));
    const QVariant v = conn.value(
        QStringLiteral("SELECT \"KORVO.PERMISSAO_EMPRESA\"(%1)").arg(QString::fromUtf8(c.company)));
    EXPECT_EQ(v.toInt(), c.expected) << c.user << " / " << c.company;
}

// VISITANTE and VENDEDOR each appear with a linked and an unlinked company, so neither a constant
// 1 nor a constant 0 would pass. 2.0 must count as company 2, while an unknown company, a NULL
// company and an empty user name all yield 0.
INSTANTIATE_TEST_SUITE_P(Users, Permission,
                         ::testing::Values(PermissionCase{"KORVO", "1", 1}, PermissionCase{"KORVO", "4", 1},
                                           PermissionCase{"korvo", "2", 1},  // user names compare upper-cased
                                           PermissionCase{"VISITANTE", "1", 1}, PermissionCase{"VISITANTE", "2", 0},
                                           PermissionCase{"VENDEDOR", "3", 1}, PermissionCase{"VENDEDOR", "2", 0},
                                           PermissionCase{"EQUIPE_SP", "2.0", 1}, PermissionCase{"KORVO", "99", 0},
                                           PermissionCase{"KORVO", "NULL", 0}, PermissionCase{"", "1", 0}));

struct ErrorTextCase {
    const char* raw;
    const char* expected;
};

class ErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, MapsRawMessagesToPortugueseTexts)
{
    // Messages and expected texts contain accented letters, so both sides are decoded as UTF-8
    // before they are compared.
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(plantdb::errorMessageText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.expected)) << c.raw;
}

// Oracle and SQLite wordings of the same failure lead to the same Portuguese text. For a missing
// table or an empty required field, the SQLite message also supplies the name, with the double
// underscore turned into a dot: KORVO_VEN__PEDIDOS becomes KORVO_VEN.PEDIDOS. Errors from Oracle's
// user-defined range, here 20001 and 20999, keep their own text without the code prefix and the
// ORA-06512 line. An unknown message comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorText,
    ::testing::Values(
        ErrorTextCase{"ORA-00001: unique constraint (KORVO_VEN.PK_PEDIDO) violated",
                      "Registro duplicado: já existe um registro com esta chave."},
        ErrorTextCase{"UNIQUE constraint failed: KORVO_VEN__PEDIDO.SEQUENCIAL_PEDIDO",
                      "Registro duplicado: já existe um registro com esta chave."},
        ErrorTextCase{"ORA-01722: número inválido", "Número inválido."},
        ErrorTextCase{"ORA-00942: table or view does not exist", "Tabela ou visão inexistente."},
        ErrorTextCase{"no such table: KORVO_VEN__PEDIDOS", "Tabela ou visão inexistente: KORVO_VEN.PEDIDOS."},
        ErrorTextCase{"ORA-03113: end-of-file on communication channel",
                      "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        ErrorTextCase{"ORA-02292: integrity constraint (KORVO_VEN.FK_ITEM) violated - child record found",
                      "Não é possível concluir a operação: existem registros dependentes deste registro."},
        ErrorTextCase{"FOREIGN KEY constraint failed",
                      "Não é possível concluir a operação: existem registros dependentes deste registro."},
        ErrorTextCase{"ORA-01400: cannot insert NULL into (\"KORVO_VEN\".\"PEDIDO\".\"CODIGO_CLIENTE\")",
                      "Campo obrigatório não preenchido."},
        ErrorTextCase{"NOT NULL constraint failed: KORVO_VEN__PEDIDO.CODIGO_CLIENTE",
                      "Campo obrigatório não preenchido: KORVO_VEN.PEDIDO.CODIGO_CLIENTE."},
        ErrorTextCase{"ORA-12899: value too large for column \"KORVO_VEN\".\"ROMANEIO\".\"PLACA_VEICULO\"",
                      "Valor maior que o permitido para o campo."},
        ErrorTextCase{"ORA-20001: Pedido já faturado, não pode ser alterado!\nORA-06512: at line 1",
                      "Pedido já faturado, não pode ser alterado!"},
        ErrorTextCase{"ORA-20999: Romaneio bloqueado", "Romaneio bloqueado"},
        ErrorTextCase{"ORA-01476: o divisor é igual a zero", "Divisão por zero."},
        ErrorTextCase{"database is locked", "Registro bloqueado por outro usuário. Tente novamente em instantes."},
        ErrorTextCase{"Access violation at address 0040A1B2", "Access violation at address 0040A1B2"}));

TEST(ServerObjects, ErrorTextFunctionKeepsNull)
{
    RawConnection c(demoPlantPath());
    // NULL must stay NULL, so a caller can tell "no error" from an error with a text.
    EXPECT_FALSE(c.value(QStringLiteral("SELECT \"KORVO.PKG_ERRO.MENSAGEM_ERRO\"(NULL)")).isValid());
    // The wording after the code is English here and Portuguese in the table above, yet the result
    // is the same: the code decides.
    EXPECT_EQ(
        c.value(QStringLiteral("SELECT \"KORVO.PKG_ERRO.MENSAGEM_ERRO\"('ORA-01722: invalid number')")).toString(),
        QStringLiteral("Número inválido."));
}

// In a mask, each # takes the next character of the code and other characters are copied as they
// stand. The mask applies only when the number of # equals the length of the code.
struct ReformatCase {
    const char* code;
    const char* mask;
    const char* expected;
};

class Reformat : public ::testing::TestWithParam<ReformatCase> {};

TEST_P(Reformat, AppliesTheMask)
{
    const ReformatCase& c = GetParam();
    EXPECT_EQ(plantdb::reformatTraceabilityCode(QString::fromUtf8(c.code), QString::fromUtf8(c.mask)),
              QString::fromUtf8(c.expected));
}

// The first mask has 4 + 6 + 4 = 14 places for a 14-character code. Ø counts as one character
// although it takes two bytes in UTF-8, so lengths must be taken after decoding. Codes of 3
// characters against 6 places, or 7 against 4, stay as they are, and so does the single "-".
INSTANTIATE_TEST_SUITE_P(
    Masks, Reformat,
    ::testing::Values(ReformatCase{"1234150324ØØØØ", "####.######.####", "1234.150324.ØØØØ"},
                      ReformatCase{"0085150324ØØØØ", "SIF ####-######-####", "SIF 0085-150324-ØØØØ"},
                      ReformatCase{"12345", "", "12345"}, ReformatCase{"123", "##.##.##", "123"},  // shorter: unchanged
                      ReformatCase{"1234567", "##-##", "1234567"},                                 // longer: unchanged
                      ReformatCase{"ab", "#-#", "a-b"}, ReformatCase{"-", "####.######.####", "-"}));

TEST(ServerObjects, ReformatFunctionReadsTheCompanyMask)
{
    RawConnection c(demoPlantPath());
    // The second placeholder has no quotes of its own. Text arguments bring theirs along, which
    // lets the last check pass a real NULL.
    const QString call = QStringLiteral("SELECT \"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE\"(%1, %2)");
    EXPECT_EQ(c.value(call.arg(QStringLiteral("1"), QStringLiteral("'1234150324ØØØØ'"))).toString(),
              QStringLiteral("1234.150324.ØØØØ"));
    EXPECT_EQ(c.value(call.arg(QStringLiteral("2"), QStringLiteral("'2517150324ØØØØ'"))).toString(),
              QStringLiteral("2517150324ØØØØ"))
        << "company 2 has no parameter row";
    EXPECT_EQ(c.value(call.arg(QStringLiteral("3"), QStringLiteral("'0337'"))).toString(), QStringLiteral("0337"))
        << "company 3 has a NULL mask";
    // Company 1 has a mask, so the NULL result here follows from the NULL code alone.
    EXPECT_FALSE(c.value(call.arg(QStringLiteral("1"), QStringLiteral("NULL"))).isValid());
}

TEST_F(WritablePlant, ReformatSeesAMaskChangedAfterTheFirstCall)
{
    RawConnection c(path_);
    const QString call = QStringLiteral(
        "SELECT \"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE\"(1, '1234150324ØØØØ')");
    // This first call has to come before the update: it gives the connection the chance to keep
    // the old mask, which the last check would then expose.
    EXPECT_EQ(c.value(call).toString(), QStringLiteral("1234.150324.ØØØØ"));
    RawConnection other(path_);
    // The change is made through a second connection, so the first one can learn of it only by
    // reading the table again.
    other.exec(QStringLiteral("UPDATE \"KORVO_PCP__PARAMETROS_PCP\" SET MASCARA_RASTREABILIDADE = '##/########/####' "
                              "WHERE CODIGO_EMPRESA = 1"));
    // The new mask also has 14 places, 2 + 8 + 4, so it still fits: 12, 34150324 and ØØØØ.
    EXPECT_EQ(c.value(call).toString(), QStringLiteral("12/34150324/ØØØØ"));
}

TEST_F(WritablePlant, InconsistenciesAreRecordedListedAndClearedPerConnection)
{
    // Two users work on the same plant file at the same time, and the steps below alternate
    // between them so that rows leaking from one session to the other would change a count.
    RawConnection korvo(path_, QStringLiteral("KORVO"));
    RawConnection vendedor(path_, QStringLiteral("VENDEDOR"));
    const QString count = QStringLiteral("SELECT count(*) FROM \"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\"");
    const QString grava = QStringLiteral("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    const QString zera = QStringLiteral("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()");
    // The counts below are absolute, so the test is meaningful only if the session starts with an
    // empty list.
    ASSERT_EQ(korvo.value(count).toInt(), 0);

    // The company is session state, so each connection sets it for itself before it records
    // anything.
    korvo.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
    // The call returns the number of rows it recorded, which the counts below confirm.
    EXPECT_EQ(korvo.value(grava).toInt(), 2) << "company 1 rows without a user";
    vendedor.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
    EXPECT_EQ(vendedor.value(grava).toInt(), 3) << "plus the row reserved to VENDEDOR";
    // Each session lists only what it recorded.
    EXPECT_EQ(korvo.value(count).toInt(), 2);
    EXPECT_EQ(vendedor.value(count).toInt(), 3);
    // At least one description must be longer than 250 characters, which shows that long texts are
    // not cut at that width.
    EXPECT_GT(vendedor
                  .value(QStringLiteral("SELECT max(length(DESCRICAO_ERRO)) FROM "
                                        "\"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\""))
                  .toInt(),
              250);

    // Clearing (the package call and the plain DELETE alike) never reaches the other's rows.
    EXPECT_EQ(korvo.value(zera).toInt(), 2);
    EXPECT_EQ(korvo.value(count).toInt(), 0);
    EXPECT_EQ(vendedor.value(count).toInt(), 3) << "VENDEDOR's rows stay";
    korvo.exec(QStringLiteral("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
    // Recording again gives the plain DELETE something to remove. The same 2 rows come back,
    // because clearing does not consume the pending source.
    EXPECT_EQ(korvo.value(grava).toInt(), 2);
    korvo.exec(QStringLiteral("DELETE FROM \"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\""));
    EXPECT_EQ(vendedor.value(count).toInt(), 3);
    // The 3 rows have outlived both ways of clearing in the other session, and now their own
    // session removes them.
    EXPECT_EQ(vendedor.value(zera).toInt(), 3);
    EXPECT_EQ(vendedor.value(count).toInt(), 0);
    EXPECT_EQ(korvo.value(QStringLiteral("SELECT count(*) FROM \"KORVO_FIS__CONTABILIZACAO_PENDENTE\"")).toInt(), 4)
        << "the pending source is left alone";
    // In SQLite, main is the opened file itself, while temporary objects are listed in a schema of
    // their own. A zero here means the name was not created in the file.
    EXPECT_EQ(korvo
                  .value(QStringLiteral("SELECT count(*) FROM main.sqlite_master "
                                        "WHERE name = 'KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO'"))
                  .toInt(),
              0)
        << "nothing of it is in the plant file";
}

TEST_F(WritablePlant, ServerClockFollowsTheSettings)
{
    RawConnection c(path_);
    const QString sysdate = QStringLiteral("SELECT ora_sysdate()");
    // Taken just before the query, so the clock may be slightly ahead of it. The tolerance of two
    // seconds covers the time the query takes and the loss of the fraction of a second.
    double before = localNowDays();
    double clock = c.value(sysdate).toDouble();
    EXPECT_NEAR(clock, before, 2.0 / 86400) << "local clock without settings";
    // A whole number of seconds must survive the conversion from days. The comparison allows for
    // the last few bits, since most seconds have no exact binary fraction of a day.
    EXPECT_DOUBLE_EQ(clock * 86400, std::round(clock * 86400)) << "whole seconds";

    // The connection is already open and has already answered once, so the setting must take
    // effect on the next call. An offset of -1.5 puts the clock 36 hours back.
    c.exec(QStringLiteral("INSERT INTO PLANTDB_SETTINGS (NAME, VALUE) VALUES ('SERVER_CLOCK_OFFSET_DAYS', '-1.5')"));
    before = localNowDays();
    EXPECT_NEAR(c.value(sysdate).toDouble(), before - 1.5, 2.0 / 86400);

    // Half past ten is 10.5 / 24 = 0.4375 of a day. Ten decimals keep the rounding of the stored
    // text well below the tolerance of 1e-9 days, which is about 86 microseconds.
    const double fixed = plantdb::daysOf(2024, 3, 1, 10, 30, 0);
    c.exec(QStringLiteral("INSERT INTO PLANTDB_SETTINGS (NAME, VALUE) VALUES ('SERVER_CLOCK_FIXED_DAYS', '%1')")
               .arg(fixed, 0, 'f', 10));
    // The offset row is still in the table, so this also tests which of the two settings takes
    // precedence.
    EXPECT_NEAR(c.value(sysdate).toDouble(), fixed, 1e-9) << "a fixed value wins over the offset";

    // An unreadable fixed value must raise an error. Falling back to the offset, which is still
    // set, or to the local clock would hide the bad setting behind a plausible date.
    c.exec(QStringLiteral("UPDATE PLANTDB_SETTINGS SET VALUE = 'amanhã' WHERE NAME = 'SERVER_CLOCK_FIXED_DAYS'"));
    EXPECT_THROW(c.value(sysdate), std::runtime_error);
}
