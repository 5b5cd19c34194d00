// The statement trace: each statement as sent, its binds, its first row and its end (rows
// read to the end, closed early, rows changed, an error), numbered so that statements open
// at once can be told apart; passwords never written; nothing at all while it is off.

#include "engine_fixture.h"

#include "platform/db/trace.h"

#include <QRegularExpression>

#include <cstdio>
#include <set>

using namespace engine_test;

namespace {

// Sends the trace to an anonymous temporary file, which tests read back through written() while
// the trace is still on. Statements run through ordinary queries, and numberOf() ties each to the
// lines that carry its number.
class TraceTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it runs while setting up lands in the file.
        EngineTest::SetUp();
        file_ = std::tmpfile();
        ASSERT_NE(file_, nullptr);
        setStatementTrace(file_);
    }
    void TearDown() override
    {
        // The trace must let go of the file before it is closed, or a later statement would write
        // to a closed stream.
        setStatementTrace(nullptr);
        std::fclose(file_);
        EngineTest::TearDown();
    }
    QString written() const
    {
        // Flushing is also what C requires between writing to a stream and reading from it.
        std::fflush(file_);
        // The position serves as the size, which holds only while the stream stands at its end;
        // hence the seek back to the end after reading.
        const long size = std::ftell(file_);
        QByteArray bytes(size, '\0');
        std::rewind(file_);
        const std::size_t n = std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file_);
        std::fseek(file_, 0, SEEK_END);
        return QString::fromUtf8(bytes.left(static_cast<qsizetype>(n)));
    }
    // The number the trace gave the statement whose text contains `piece`.
    int numberOf(const QString& trace, const QString& piece) const
    {
        // The piece must lie on the first line of the statement, right under its number. The first
        // match in the trace wins, and no match gives 0, which the caller checks for.
        const QRegularExpression re(QStringLiteral("-- #(\\d+) \\(SQLite\\)\\n[^\\n]*")
                                    + QRegularExpression::escape(piece));
        return re.match(trace).captured(1).toInt();
    }
    std::FILE* file_ = nullptr;
};

TEST_F(TraceTest, StatementsBindsRowsAndTimes)
{
    // Two statements are kept open at once: the second opens and closes while the first is still
    // in use, so their lines mix in the trace.
    Query all(QStringLiteral("Data_Base"));
    all.setSql("SELECT SEQUENCIAL_PEDIDO, OBSERVACAO FROM KORVO_VEN.PEDIDO WHERE CODIGO_CLIENTE = :CLIENTE "
               "AND OBSERVACAO <> :TEXTO ORDER BY 1"_q);
    all.paramByName("CLIENTE"_q).setFloat(10);
    all.paramByName("TEXTO"_q).setString("d'água"_q);
    all.open();
    Query early(QStringLiteral("Data_Base"));
    early.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    early.open();
    while (!all.eof())
        all.next();
    // Opening has already read one row, hence "1 linha lida" although the test never moves on.
    early.close();
    Query change(QStringLiteral("Data_Base"));
    change.setSql("UPDATE KORVO_VEN.PEDIDO SET PESO = PESO + 1 WHERE SEQUENCIAL_PEDIDO <= :ATE"_q);
    change.paramByName("ATE"_q).setFloat(2);
    change.execSql();
    Query wrong(QStringLiteral("Data_Base"));
    wrong.setSql("SELECT 1 FROM DUAL WHERE TO_NUMBER(:CODIGO) = 1"_q);  // fails on the server
    wrong.paramByName("CODIGO"_q).setString("doze"_q);
    EXPECT_THROW(wrong.open(), Error);

    const QString trace = written();
    // The pieces come from the SQL as sent to SQLite, with its quoted names. The query closed
    // early has no WHERE, so it is found by its ORDER BY directly after the table.
    const int a = numberOf(trace, "WHERE"_q), e = numberOf(trace, "AS \"PEDIDO\" ORDER BY"_q),
              c = numberOf(trace, "UPDATE"_q), w = numberOf(trace, "\"DUAL\""_q);
    ASSERT_TRUE(a && e && c && w) << trace.toStdString();
    EXPECT_EQ(std::set<int>({a, e, c, w}).size(), 4u);
    const struct {
        const char* name;
        int statement;
        // A regular expression for what follows the number; times vary, so only their form, one
        // decimal after a comma, is fixed.
        const char* pattern;
    } lines[] = {
        {"binds", a, "parâmetros: :CLIENTE = 10, :TEXTO = 'd''água'"},
        {"firstRow", a, "executada em \\d+,\\d ms \\(primeira linha lida\\)"},
        {"readToTheEnd", a, "1 linha lida em \\d+,\\d ms"},
        {"closedEarly", e, "fechada após 1 linha lida, em \\d+,\\d ms"},
        {"changed", c, "2 linhas alteradas em \\d+,\\d ms"},
        {"changeBinds", c, "parâmetros: :ATE = 2"},
        {"error", w, "erro após \\d+,\\d ms: .+"},
    };
    for (const auto& l : lines) {
        // In multiline mode ^ and $ match at each line, so one whole line must fit, under the
        // right statement number.
        const QRegularExpression re(QStringLiteral("^-- #%1 %2$").arg(l.statement).arg(QString::fromUtf8(l.pattern)),
                                    QRegularExpression::MultilineOption);
        EXPECT_TRUE(re.match(trace).hasMatch()) << l.name << "\n" << trace.toStdString();
    }
}

TEST_F(TraceTest, NeverWritesAPassword)
{
    // The password stands in double quotes, bare and in single quotes, after IDENTIFIED BY as well
    // as after PASSWORD.
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"roleDoubleQuoted", "SET ROLE KORVO_USER IDENTIFIED BY \"Segredo42\""},
        {"roleBare", "SET ROLE KORVO_USER IDENTIFIED BY Segredo42"},
        {"alterUser", "ALTER USER VENDEDOR IDENTIFIED BY \"Segredo42\" ACCOUNT UNLOCK"},
        {"createRole", "CREATE ROLE VENDEDOR LOGIN PASSWORD 'Segredo42'"},
    };
    for (const auto& c : cases) {
        Query q(QStringLiteral("Data_Base"));
        q.setSql(QString::fromUtf8(c.sql));
        try {
            q.execSql();
        } catch (const Error&) {
            // SQLite has no roles; the statement is traced all the same.
        }
        const QString shown = traceText(QString::fromUtf8(c.sql));
        EXPECT_FALSE(shown.contains("Segredo42"_q)) << c.name << ": " << shown.toStdString();
        // The mask must be present too: dropping the statement altogether would also hide the
        // password.
        EXPECT_TRUE(shown.contains("***"_q)) << c.name << ": " << shown.toStdString();
    }
    Query bound(QStringLiteral("Data_Base"));
    // Both values are plain strings here, so only the parameter's name can tell which one to hide.
    bound.setSql("SELECT COUNT(*) FROM DUAL WHERE :SENHA_PAPEL IS NOT NULL AND :USUARIO IS NOT NULL"_q);
    bound.paramByName("SENHA_PAPEL"_q).setString("Segredo42"_q);
    bound.paramByName("USUARIO"_q).setString("VENDEDOR"_q);
    bound.open();
    const QString trace = written();
    // This reads the whole file, so it covers the four statements run in the loop as well.
    EXPECT_FALSE(trace.contains("Segredo42"_q)) << trace.toStdString();
    EXPECT_TRUE(trace.contains(":SENHA_PAPEL = ***, :USUARIO = 'VENDEDOR'"_q)) << trace.toStdString();
}

TEST_F(TraceTest, NothingWhileOff)
{
    // SetUp turned the trace on; the file stays open, so written() can show that it received
    // nothing.
    setStatementTrace(nullptr);
    Query q(QStringLiteral("Data_Base"));
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO"_q);
    q.open();
    q.close();
    EXPECT_FALSE(statementTraceOn());
    EXPECT_TRUE(written().isEmpty());
}

}  // namespace
