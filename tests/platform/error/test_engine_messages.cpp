// Every engine's failure reaches the user in Portuguese, and keeps what the engine itself
// said (SQLite, libxlsxwriter, the operating system) as its technical text.
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/error/error.h"
#include "platform/format/format.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "platform/xlsx/workbook.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The expected texts hold accents such as "ã" and "é". They are decoded as UTF-8 here so that they
// compare equal to the QStrings the platform builds, whatever the locale.
QString q(const char* s) { return QString::fromUtf8(s); }

// One failure to provoke. `fail` gets the path of an empty temporary folder and has to throw
// platform::Error or a type derived from it; any other exception passes the catch in the test and
// is reported by gtest as a failure of its own.
struct Case {
    const char* name;
    std::function<void(const QString& dir)> fail;
    const char* userStart;  // the Portuguese text begins so
    const char* technical;  // and the technical one holds this
};

class EngineMessages : public ::testing::TestWithParam<Case> {};

TEST_P(EngineMessages, ArePortugueseWithTheDetailKept)
{
    // Each case runs with its own folder, deleted when the test body ends, so the motor.db of one
    // case is not seen by another.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Case& c = GetParam();
    try {
        c.fail(dir.path());
        // FAIL() records the failure and returns from the test. It does not throw, so the catch
        // below does not take it for the expected error.
        FAIL() << "nothing was thrown";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.userText().startsWith(q(c.userStart))) << e.userText().toStdString();
        EXPECT_TRUE(e.message().contains(q(c.technical))) << e.message().toStdString();
        // The two free functions take any exception. For a platform::Error they have to agree with
        // what the object itself reports.
        EXPECT_EQ(platform::userTextOf(e), e.userText());
        EXPECT_EQ(platform::technicalTextOf(e), e.message()) << "what() is the technical text";
    }
}

// A database file with one row in table T, and a view V that fails in SQLite itself.
void openSqlite(platform::db::Database& db, const QString& dir)
{
    sqlite3* raw = nullptr;
    // CREATE VIEW stores the json_extract call without running it, so the bad path ("caminho ruim"
    // does not begin with $) goes unnoticed until the view is read. When the folder is missing
    // this open fails, the script is skipped, and db.open() below is left to raise the error.
    if (sqlite3_open((dir + q("/motor.db")).toUtf8().constData(), &raw) == SQLITE_OK)
        sqlite3_exec(raw,
                     "CREATE TABLE T (A NUMBER); INSERT INTO T VALUES (1); "
                     "CREATE VIEW V AS SELECT json_extract('{}', 'caminho ruim') X FROM T",
                     nullptr, nullptr, nullptr);
    // sqlite3_open usually hands back a handle even when it fails, so it is closed on both paths;
    // closing a null one does nothing. It also comes before the Database opens the same file.
    sqlite3_close(raw);
    platform::db::ParamList p;
    p.set(q("DRIVER"), q("SQLITE"));
    p.set(q("DATABASE NAME"), dir + q("/motor.db"));
    db.setParams(p);
    db.open();
}

// The last argument turns Case::name into the end of the test's name, as in
// Engines/EngineMessages.ArePortugueseWithTheDetailKept/pdf_in_a_missing_folder. Names must
// therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, EngineMessages,
                         ::testing::Values(Case{"pdf_in_a_missing_folder",
                                                [](const QString& dir) {
                                                    // Constructing the writer is all this case does, so
                                                    // the constructor itself has to report the missing
                                                    // folder.
                                                    platform::report::PdfWriter w(dir + q("/nao/existe/relatorio.pdf"));
                                                },
                                                "Não foi possível gravar o arquivo", "relatorio.pdf"},
                                           Case{"xlsx_in_a_missing_folder",
                                                [](const QString& dir) {
                                                    platform::xlsx::Workbook book(dir + q("/nao/existe/planilha.xlsx"));
                                                    book.addWorksheet();
                                                    // The case does not pin which of the three calls
                                                    // throws, only that the error names the file.
                                                    book.save();
                                                },
                                                "Não foi possível", "planilha"},
                                           Case{"report_without_a_screen",
                                                [](const QString&) {
                                                    // The provider is set through a free function and
                                                    // not on the report, so it outlives this case. An
                                                    // empty one leaves print() with no screen to use.
                                                    platform::report::setScreenProvider({});
                                                    platform::report::Report r;
                                                    r.setDeviceType(platform::report::DeviceType::Screen);
                                                    r.print();
                                                },
                                                "Não há visualização em tela", "No screen device"},
                                           Case{"report_pdf_without_a_file",
                                                [](const QString&) {
                                                    platform::report::Report r;
                                                    r.setDeviceType(platform::report::DeviceType::PdfFile);
                                                    r.print();
                                                },
                                                "Nenhum arquivo foi indicado", "No output file name"},
                                           Case{"sqlite_message_of_the_server",
                                                [](const QString& dir) {
                                                    // The query reaches the database through the shared
                                                    // name, so both strings must match. The database is
                                                    // declared first and is therefore destroyed after
                                                    // the query.
                                                    platform::db::Database db(q("Motor_Mensagens"));
                                                    openSqlite(db, dir);
                                                    platform::db::Query query(q("Motor_Mensagens"));
                                                    query.setSql(q("SELECT X FROM V"));
                                                    query.open();
                                                },
                                                "O banco de dados recusou a operação", "JSON path error"},
                                           Case{"sqlite_file_that_cannot_open",
                                                [](const QString& dir) {
                                                    platform::db::Database db(q("Motor_Mensagens"));
                                                    openSqlite(db, dir + q("/nao/existe"));
                                                },
                                                "Não foi possível abrir o banco de dados", "unable to open"},
                                           Case{"text_that_is_no_number",
                                                [](const QString&) { platform::format::strToFloat(q("abc")); },
                                                "'abc' não é um valor", "'abc'"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMessages, OtherExceptionsKeepTheirOwnText)
{
    // This is not a platform::Error and has no separate user text, so both functions fall back to
    // what().
    const std::runtime_error plain("texto qualquer");
    EXPECT_EQ(platform::userTextOf(plain), q("texto qualquer"));
    EXPECT_EQ(platform::technicalTextOf(plain), q("texto qualquer"));
    // Unlike the SQLite case above, where a Portuguese sentence introduces the failure, the ORA-
    // message comes back from serverErrorUserText unchanged and serves as both texts.
    const platform::db::Error server(platform::db::ErrorCode::Server, q("ORA-20001: Pedido bloqueado."),
                                     platform::db::serverErrorUserText(q("ORA-20001: Pedido bloqueado.")));
    EXPECT_EQ(server.userText(), server.message()) << "a server that speaks Oracle words it itself";
}

}  // namespace
