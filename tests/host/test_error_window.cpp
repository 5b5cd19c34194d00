// The error window as the module's exception handler, on the demo plant through the
// module's exports: the server's text for a real database error raised in a window
// handler, the accounting path with its listing, the copied technical information, Enter
// and OK, two errors in a row, and a look-up that itself fails.
#include "tests/shipping/window/window_fixture.h"

#include "forms/erro.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "platform/error/error.h"
#include "platform/ui/guard.h"
#include "printing/processar_contabilizacao_inconsistencia.h"
#include "session/datamodule_library.h"

#include "forms/dbgrid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using platform::ui::MessageKind;
using windowtest::column;
using windowtest::OpenWindow;
using windowtest::q;
using windowtest::scalar;
using windowtest::shown;
using windowtest::whenReady;

// Provokes errors through the open report window or directly through guarded(), then checks what
// the error window, the accounting listing and the database made of them. ErrorWindowTest opens
// the module for each case and records the messages shown; FailingProductTable makes a real
// look-up fail, and StatementLog shows which SQL ran. Windows that open modally block the code
// that raised the error, so the hooks and timers that inspect and close them are set up
// beforehand. Tests share the demo plant, so schema changes are undone and recorded rows cleared
// before a test ends.
platform::db::sqlite::SqliteConnection& sqliteConnection(const testsupport::HostConnection& host)
{
    auto& c = platform::db::Session::defaultSession().connectionOf(host.handle());
    auto* sqlite = dynamic_cast<platform::db::sqlite::SqliteConnection*>(&c);
    if (!sqlite)
        throw std::runtime_error("not a SQLite connection");
    return *sqlite;
}

sqlite3* rawConnection(const testsupport::HostConnection& host) { return sqliteConnection(host).raw(); }

void rawExec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it; SQLite may leave the pointer null,
        // hence the fallback.
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

// For its life, reading KORVO_VEN.PRODUTO fails in the database: the table is missing
// (failure empty), or stands behind a view whose condition raises `failure` as the
// database's own message.
class FailingProductTable {
public:
    FailingProductTable(const testsupport::HostConnection& host, const QString& failure = {})
        : connection_(sqliteConnection(host)), db_(connection_.raw())
    {
        // The rows stay in the renamed table, so the original can be restored intact. With an
        // empty `failure` nothing takes its place and reads fail as on a missing table.
        rawExec(db_, q("ALTER TABLE \"KORVO_VEN__PRODUTO\" RENAME TO \"KORVO_VEN__PRODUTO_GUARDADO\""));
        if (!failure.isEmpty()) {
            QString literal = failure;
            // Doubles the single quotes so the text stays one SQL string literal: d'água becomes
            // d''água.
            literal.replace(u'\'', q("''"));
            // A JSON path has to start with $, which the failure texts used here do not, so SQLite
            // rejects the path when the view is read and quotes the text in its error.
            rawExec(db_, q("CREATE VIEW \"KORVO_VEN__PRODUTO\" AS SELECT * FROM \"KORVO_VEN__PRODUTO_GUARDADO\" "
                           "WHERE json_extract('{}', '%1') IS NULL")
                             .arg(literal));
        }
        invalidate();
    }
    ~FailingProductTable()
    {
        // The view holds the table's original name, so it has to go before the rename. IF EXISTS
        // covers the case in which no view was created.
        rawExec(db_, q("DROP VIEW IF EXISTS \"KORVO_VEN__PRODUTO\""));
        rawExec(db_, q("ALTER TABLE \"KORVO_VEN__PRODUTO_GUARDADO\" RENAME TO \"KORVO_VEN__PRODUTO\""));
        invalidate();
    }

private:
    void invalidate() { connection_.invalidateCatalog(); }
    // Borrowed from the host connection, which must outlive this object because the destructor
    // still runs SQL on it.
    platform::db::sqlite::SqliteConnection& connection_;
    sqlite3* db_;
};

// Statements the connection ran, as SQLite saw them, while the object lives.
class StatementLog {
public:
    explicit StatementLog(const testsupport::HostConnection& host) : db_(rawConnection(host))
    {
        // SQLite keeps one trace callback per connection and is handed `this` as its context, so
        // the destructor must unregister it before the object goes away.
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::traced, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    int count(const QString& part) const
    {
        // Counts statements, not occurrences: one statement that contains `part` twice still adds
        // 1.
        int n = 0;
        for (const QString& s : statements)
            n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    QStringList statements;

private:
    static int traced(unsigned, void* self, void*, void* x)
    {
        // For a statement event SQLite passes the SQL text as the last argument; the text is
        // copied because the pointer belongs to SQLite.
        static_cast<StatementLog*>(self)->statements << QString::fromUtf8(static_cast<const char*>(x));
        return 0;
    }
    sqlite3* db_;
};

// Gives the focus to `w` and takes it away again, as a user leaving the field does.
void leave(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->clearFocus();
    QCoreApplication::processEvents();
}

QString inconsistencyCount() { return scalar(q("SELECT COUNT(*) FROM KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO")); }

class ErrorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        opened = std::make_unique<OpenWindow>(1);
        w = opened->window;
        ASSERT_TRUE(forms::F_Erro) << "created at start-up";
    }
    // Closes the module explicitly while `recorded` still exists; `w` must not be used after this.
    void TearDown() override { opened.reset(); }

    // Leaves the product field with a code, so its name is looked up.
    void lookUpProduct()
    {
        w->cbProduto->setChecked(true);
        w->nEdit3->setValue(88);
        leave(w->nEdit3);
    }

    // Declared before `opened`, so the recorder is in place when the module starts and is
    // destroyed after it.
    testsupport::RecordMessages recorded;
    std::unique_ptr<OpenWindow> opened;
    shipping::TF_RExpedicao* w = nullptr;
};

TEST_F(ErrorWindowTest, ADatabaseErrorInAWindowHandlerShowsTheServersText)
{
    {
        // The inner scope restores the table before the checks, which the second look-up below
        // relies on.
        FailingProductTable missing(opened->host);
        lookUpProduct();
    }
    ASSERT_EQ(recorded.messages().size(), 1u);
    const auto& m = recorded.messages()[0];
    EXPECT_EQ(m.kind, MessageKind::Error);
    EXPECT_EQ(m.caption, q("Mensagem"));
    EXPECT_EQ(m.text, q("Tabela ou visão inexistente."));
    EXPECT_EQ(forms::F_Erro->Memo1->toPlainText(), m.text);
    // The window shows the server's wording, while the technical text keeps the ORA code and the
    // name of the table.
    EXPECT_TRUE(
        forms::F_Erro->mensagemTecnica().startsWith(q("ORA-00942: a tabela ou view não existe: KORVO_VEN.PRODUTO")))
        << forms::F_Erro->mensagemTecnica().toStdString();
    EXPECT_FALSE(printing::F_ProcessarContabilizacaoInconsistencia);
    // The window stays usable: the same look-up works again.
    lookUpProduct();
    // Still one message: the second look-up raised nothing, and the label shows that it found the
    // name.
    EXPECT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(w->Label3->text(), q("SEBO BOVINO"));
}

struct MarkerCase {
    const char* name;
    const char* failure;
    bool accounting;
};

class MarkerTest : public ErrorWindowTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, OnlyTheUpperCaseMarkerTakesTheAccountingPath)
{
    const MarkerCase& c = GetParam();
    // Stays at -1 if the listing never opens, which cannot be mistaken for a listing with no rows.
    int listed = -1;
    QString footer;
    bool modal = false;
    int descriptionRightEdge = -1, gridWidth = 0;
    if (c.accounting) {
        // Armed before the failure because the listing is modal: the look-up below does not return
        // until B_Sair is clicked. The values are copied out here since the window is gone by the
        // time they are checked.
        whenReady([] { return shown(printing::F_ProcessarContabilizacaoInconsistencia); },
                  [&] {
                      auto* l = printing::F_ProcessarContabilizacaoInconsistencia;
                      modal = l->isModal();
                      listed = l->cxGrid1->model()->rowCount();
                      footer = l->cxGrid1DBTableView1Footer->text();
                      const QHeaderView* h = l->cxGrid1->horizontalHeader();
                      // Right edge of the last column, as its start plus its width: a column
                      // starting at 300 and 200 wide ends at 500, which must not exceed the width
                      // of the viewport.
                      descriptionRightEdge = h->sectionViewportPosition(h->count() - 1)
                                             + h->sectionSize(h->count() - 1);
                      gridWidth = l->cxGrid1->viewport()->width();
                      l->B_Sair->click();
                  });
    }
    {
        FailingProductTable failing(opened->host, q(c.failure));
        lookUpProduct();
    }
    QCoreApplication::processEvents();
    if (c.accounting) {
        EXPECT_TRUE(recorded.messages().empty()) << "the error window is not shown";
        EXPECT_TRUE(modal);
        EXPECT_EQ(listed, 2) << "company 1's pending postings of the user";
        EXPECT_EQ(footer, q("Total:2"));
        EXPECT_LE(descriptionRightEdge, gridWidth)
            << "the description takes the rest of the width, its heading in sight";
        EXPECT_EQ(inconsistencyCount(), q("0")) << "cleared afterwards";
        // processEvents leaves deferred deletions pending at this level, so they are sent
        // explicitly; only then can the window's pointer be expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(printing::F_ProcessarContabilizacaoInconsistencia) << "released";
    } else {
        ASSERT_EQ(recorded.messages().size(), 1u);
        EXPECT_EQ(recorded.messages()[0].caption, q("Mensagem"));
        EXPECT_TRUE(forms::F_Erro->mensagemTecnica().contains(q(c.failure)));
        EXPECT_FALSE(printing::F_ProcessarContabilizacaoInconsistencia);
        EXPECT_EQ(inconsistencyCount(), q("0")) << "nothing recorded";
    }
}

// The two texts differ only in the case of the marker, so nothing else can account for the
// different path. The first also places it mid-sentence, showing that it need not start the
// message.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerTest,
    ::testing::Values(MarkerCase{"in_the_middle", "Lançamento 12 recusado: CTB_ONLINE conta 3.1", true},
                      MarkerCase{"lower_case", "Lançamento 12 recusado: ctb_online conta 3.1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorWindowTest, TwoSessionsOnOnePlantListAndClearOnlyTheirOwnInconsistencies)
{
    // Another user's session on the same plant, with its own failed postings recorded.
    testsupport::HostConnection other(windowtest::demoPlant());
    other.exec(q("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(1); END;"));
    other.exec(q("BEGIN  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    const QString count = q("SELECT COUNT(*) FROM KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // Baseline: unless the other session has rows of its own, their survival further down would
    // prove nothing.
    ASSERT_EQ(other.scalar(count), q("2"));

    int listed = -1;
    whenReady([] { return shown(printing::F_ProcessarContabilizacaoInconsistencia); },
              [&] {
                  listed = printing::F_ProcessarContabilizacaoInconsistencia->cxGrid1->model()->rowCount();
                  printing::F_ProcessarContabilizacaoInconsistencia->B_Sair->click();
              });
    // Raised in this test's session, so the handler records, lists and clears there while the
    // other session's two rows already exist.
    platform::ui::guarded([] { throw std::runtime_error("ORA-20010: CTB_ONLINE conta sem saldo"); });
    EXPECT_EQ(listed, 2) << "only this session's rows";
    EXPECT_EQ(inconsistencyCount(), q("0"));
    EXPECT_EQ(other.scalar(count), q("2")) << "the other session's rows survive the clearing";
    // The handler clears only its own session, so the other session's rows are removed by hand to
    // leave none behind on the shared plant.
    other.exec(q(
        "BEGIN  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(other.scalar(count), q("0"));
}

TEST_F(ErrorWindowTest, AnAccountingErrorWithoutRowsShowsNothingYetRecordsAndClears)
{
    // Company 99 has no postings to list, so the accounting path runs its steps with an empty
    // result.
    opened->host.exec(q("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(99); END;"));
    StatementLog log(opened->host);
    bool listingShown = false;
    QTimer watch;
    // Once true the flag stays true, so even a listing that opened and closed again between two
    // checks of the test is noticed. The timer fires only while an event loop runs, which a modal
    // listing would provide.
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { listingShown = listingShown || shown(printing::F_ProcessarContabilizacaoInconsistencia); });
    watch.start(5);
    platform::ui::guarded([] { throw std::runtime_error("ORA-20010: CTB_ONLINE sem conta"); });
    watch.stop();
    EXPECT_FALSE(listingShown);
    EXPECT_TRUE(recorded.messages().empty());
    const std::string all = log.statements.join(u'\n').toStdString();
    EXPECT_EQ(log.count(q("GRAVA_INCONSISTENCIA")), 1) << all;
    EXPECT_EQ(log.count(q("ZERA_INCONSISTENCIA")), 1) << all;
    EXPECT_GE(log.count(q("SUBSTR")), 1) << "the listing's query ran: " << all;
    // The accounting path replaces the error window, so the server must not be asked for a message
    // text.
    EXPECT_EQ(log.count(q("MENSAGEM_ERRO")), 0) << all;
    // Gives the index of the first matching statement, or -1 if there is none. Since -1 would
    // satisfy a less-than comparison, the order checks below mean something only together with the
    // counts above.
    const auto at = [&](const char* part) {
        for (int i = 0; i < log.statements.size(); ++i)
            if (log.statements[i].contains(q(part), Qt::CaseInsensitive))
                return i;
        return -1;
    };
    // The rows must be recorded before the listing reads them and cleared only after it has,
    // otherwise the listing would come up empty.
    EXPECT_LT(at("GRAVA_INCONSISTENCIA"), at("SUBSTR"));
    EXPECT_LT(at("SUBSTR"), at("ZERA_INCONSISTENCIA"));
}

TEST_F(ErrorWindowTest, CopyEnterOkAndTwoErrorsInARow)
{
    forms::TF_Erro* erro = forms::F_Erro;
    QString copied;
    bool closedByEnter = false;
    // A two-line text for the user (the server has none of its own for it).
    recorded.recorder().runWindow = [&](QDialog& window) {
        // The zero timer is queued here but fires once the dialog runs its own event loop, when
        // the window is up and can take the focus and keys.
        QTimer::singleShot(0, &window, [&] {
            erro->Copiarinformaestcnicas1->trigger();
            copied = QGuiApplication::clipboard()->text();
            QApplication::setActiveWindow(&window);
            (void)QTest::qWaitForWindowActive(&window);
            EXPECT_EQ(QApplication::focusWidget(), erro->Memo1) << "the message area has the focus";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            closedByEnter = !window.isVisible();
            // Closes the window when Enter did not, so a failure is reported instead of leaving
            // the modal loop waiting forever.
            if (window.isVisible())
                window.reject();
        });
    };
    platform::ui::guarded([] {
        // The first text is meant for the user and the second is the technical detail; the copy
        // must contain both under their headings.
        throw platform::Error(q("Primeira linha do erro.\nSegunda linha do erro."), q("XYZ-42: engine detail"));
    });
    EXPECT_TRUE(closedByEnter) << "Enter in the message area closes the window";
    const QStringList lines = copied.split(q("\r\n"));
    // The line feed inside the message is also copied as CR LF, so it splits into two entries. Two
    // headings, two message lines, a blank and the detail make six, and the final CR LF leaves an
    // empty seventh.
    ASSERT_EQ(lines.size(), 7) << copied.toStdString();  // six lines, each ended by CR LF
    EXPECT_EQ(lines[0], q("****** Mensagem Exibida ******"));
    EXPECT_EQ(lines[1], q("Primeira linha do erro."));
    EXPECT_EQ(lines[2], q("Segunda linha do erro."));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], q("****** Mensagem Técnica ******"));
    EXPECT_EQ(lines[5], q("XYZ-42: engine detail"));
    EXPECT_EQ(lines[6], QString());

    // The second error replaces the first; OK closes.
    bool closedByOk = false;
    recorded.recorder().runWindow = [&](QDialog& window) {
        QTimer::singleShot(0, &window, [&] {
            erro->SpeedButton1->click();
            closedByOk = !window.isVisible();
            if (window.isVisible())
                window.reject();
        });
    };
    platform::ui::guarded([] { throw std::runtime_error("ORA-20002: Pedido sem itens."); });
    EXPECT_TRUE(closedByOk);
    ASSERT_EQ(recorded.messages().size(), 2u);
    // The shown text drops the "ORA-20002: " prefix, which the technical text keeps.
    EXPECT_EQ(recorded.messages()[1].text, q("Pedido sem itens."));
    EXPECT_EQ(erro->Memo1->toPlainText(), q("Pedido sem itens."));
    EXPECT_EQ(erro->mensagemTecnica(), q("ORA-20002: Pedido sem itens."));
}

// Qt's warnings while the object lives.
class QtWarnings {
public:
    // The handler is swapped first and `current()` set afterwards, so collect() has to cope with a
    // null object for anything logged in between.
    QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::collect)) { current() = this; }
    ~QtWarnings()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList texts;

private:
    // Qt's message handler is a plain function without a context argument, so the live object is
    // reached through this static. It holds one pointer, so only one QtWarnings may exist at a
    // time.
    static QtWarnings*& current()
    {
        static QtWarnings* c = nullptr;
        return c;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages are not passed on to the previous handler, so they appear nowhere else while
        // the object lives.
        if (current() && type != QtDebugMsg && type != QtInfoMsg)
            current()->texts << text;
    }
    QtMessageHandler previous_;
};

TEST_F(ErrorWindowTest, ErrorsRaisedWhileTheWindowIsOpenAreShownInTurnWithTheirOwnTexts)
{
    forms::TF_Erro* erro = forms::F_Erro;
    recorded.recorder().runWindow = [](QDialog&) {};  // the window itself runs, modally
    QtWarnings warnings;

    // Errors that event handlers raise while the window shows the one before them: two
    // during the first, one more during the second.
    const auto raise = [](auto e) { platform::ui::guarded([&] { throw e; }); };
    const std::vector<std::vector<std::function<void()>>> raisedDuring = {
        {[&] { raise(platform::Error(q("Segundo erro, para o usuário."), q("XYZ-2: detalhe do segundo"))); },
         [&] { raise(std::runtime_error("ORA-20002: Pedido sem itens.")); }},
        {[&] { raise(platform::Error(q("Quarto erro."), q("XYZ-4: detalhe do quarto"))); }},
    };

    // The user: reads each message, copies its technical information and presses OK.
    struct Seen {
        QString shown, technical, copied;
    };
    std::vector<Seen> seen;
    // Equal to seen.size() when the display now up has not had its errors raised. First display: 0
    // == 0, two errors are raised and it becomes 1; the next tick reads the message and seen grows
    // to 1. The second display raises one more, and from 2 on the displays are only read.
    size_t raisedFor = 0;  // displays whose errors have been raised
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!erro->isVisible())
            return;
        if (raisedFor == seen.size() && raisedFor < raisedDuring.size()) {
            for (const auto& fail : raisedDuring[raisedFor])
                fail();
            ++raisedFor;
            // Reading waits for a later tick, so the check also shows that the new errors did not
            // overwrite the message already on the screen.
            return;
        }
        erro->Copiarinformaestcnicas1->trigger();
        seen.push_back({erro->Memo1->toPlainText(), erro->mensagemTecnica(), QGuiApplication::clipboard()->text()});
        erro->SpeedButton1->click();
    });
    // Started before the look-up, which blocks in the first error's window until this timer closes
    // it.
    user.start(15);
    {
        FailingProductTable missing(opened->host);
        lookUpProduct();
    }
    user.stop();

    // One error from the look-up, two raised during the first display and one during the second: 1
    // + 2 + 1.
    ASSERT_EQ(seen.size(), 4u) << "each error its own turn";
    EXPECT_EQ(seen[0].shown, q("Tabela ou visão inexistente."));
    EXPECT_TRUE(seen[0].technical.startsWith(q("ORA-00942"))) << seen[0].technical.toStdString();
    EXPECT_EQ(seen[1].shown, q("Segundo erro, para o usuário."));
    EXPECT_EQ(seen[1].technical, q("XYZ-2: detalhe do segundo"));
    EXPECT_EQ(seen[2].shown, q("Pedido sem itens."));
    EXPECT_EQ(seen[2].technical, q("ORA-20002: Pedido sem itens."));
    EXPECT_EQ(seen[3].shown, q("Quarto erro."));
    EXPECT_EQ(seen[3].technical, q("XYZ-4: detalhe do quarto"));
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.technical.toStdString());
        // The copied block must end with the detail of the same error, not that of one still
        // waiting its turn.
        EXPECT_TRUE(s.copied.endsWith(q("****** Mensagem Técnica ******\r\n") + s.technical + q("\r\n")))
            << s.copied.toStdString();
    }
    ASSERT_EQ(recorded.messages().size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(recorded.messages()[i].text, seen[i].shown);
    EXPECT_FALSE(erro->isVisible());
    // Qt warns of a recursive call when exec() is entered on a dialog that is already running;
    // waiting errors must not be shown that way.
    EXPECT_FALSE(warnings.texts.join(u'\n').contains(q("Recursive"))) << warnings.texts.join(u'\n').toStdString();

    // Afterwards a new error is shown at once again.
    recorded.recorder().runWindow = [&](QDialog& window) {
        QTimer::singleShot(0, &window, [&] { erro->SpeedButton1->click(); });
    };
    raise(std::runtime_error("ORA-20002: Pedido sem itens."));
    ASSERT_EQ(recorded.messages().size(), 5u);
    EXPECT_EQ(erro->mensagemTecnica(), q("ORA-20002: Pedido sem itens."));
}

TEST_F(ErrorWindowTest, OurEnginesSpeakPortugueseAndKeepTheirDetail)
{
    // A SQLite text the server has no words for: the engine's Portuguese text is shown.
    {
        // Used as a JSON path, this text makes SQLite raise a path error, for which there is no
        // ORA message.
        FailingProductTable failing(opened->host, q("caminho ruim"));
        lookUpProduct();
    }
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].text, platform::db::serverErrorUserText(q("JSON path error")));
    EXPECT_TRUE(forms::F_Erro->mensagemTecnica().contains(q("JSON path error")));
}

TEST_F(ErrorWindowTest, AFailedLookUpStillShowsTheRawMessage)
{
    // The connection is gone: the message's own look-up cannot reach the server either.
    platform::db::Database& db = DataModule_Library->Database1;
    // Closing only the module's Database1 leaves the host's handle usable, so it can be adopted
    // again at the end.
    db.close();
    platform::ui::guarded([] { throw std::runtime_error("ORA-03113: fim de arquivo no canal de comunicação"); });
    ASSERT_EQ(recorded.messages().size(), 1u);
    const QString text = recorded.messages()[0].text;
    EXPECT_TRUE(text.startsWith(q("ORA-03113: fim de arquivo no canal de comunicação"))) << text.toStdString();
    // The shown text is the raw message followed by a notice that the look-up failed; the cause of
    // that failure goes into the technical text only.
    EXPECT_TRUE(text.contains(q("Não foi possível obter do servidor o texto desta mensagem"))) << text.toStdString();
    EXPECT_TRUE(forms::F_Erro->mensagemTecnica().startsWith(q("ORA-03113")));
    EXPECT_TRUE(forms::F_Erro->mensagemTecnica().contains(q("Falha ao obter o texto da mensagem: ")));
    // Gives the module its session back before TearDown closes the window and unloads it.
    db.adopt(opened->host.handle());
}

}  // namespace
