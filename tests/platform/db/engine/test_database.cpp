// The database component: alias, parameters, own connection and its after-connect event.

#include "engine_fixture.h"

using namespace engine_test;

namespace {

using DatabaseTest = EngineTest;

// Aliases are compared ignoring case both when looked up and when registered. A second Database
// whose alias differs just in case is refused in its constructor with General, so the twin never
// comes to exist.
TEST_F(DatabaseTest, AliasIsFoundWithoutRegardToCaseAndIsUnique)
{
    Session& s = Session::defaultSession();
    EXPECT_EQ(s.findDatabase("DATA_BASE"_q), db_.get());
    EXPECT_EQ(s.findDatabase("data_base"_q), db_.get());
    EXPECT_EQ(s.findDatabase("Outro"_q), nullptr);
    EXPECT_EQ(errorOf([] { Database twin("data_BASE"_q); }), ErrorCode::General);

    Query q("dAtA_bAsE"_q);
    q.setSql("SELECT DUMMY FROM DUAL"_q);
    q.open();
    EXPECT_EQ(q.field(0).asString(), "X"_q);

    // The failure comes at open(), not when the query is built with an alias nobody registered;
    // the message must name that alias.
    Query lost("Sem_Banco"_q);
    lost.setSql("SELECT DUMMY FROM DUAL"_q);
    QString msg;
    EXPECT_EQ(errorOf([&] { lost.open(); }, &msg), ErrorCode::UnknownAlias);
    EXPECT_TRUE(msg.contains("Sem_Banco"_q)) << msg.toStdString();
}

TEST_F(DatabaseTest, OwnConnectionComesFromParamsAndRaisesAfterConnectOnce)
{
    db_->setParams(ParamList::fromText(
        "DRIVER=SQLITE\r\nDATABASE NAME=%1\r\nUSER NAME=vendas\r\nDEFAULT COMPANY=3\r\n"_q.arg(plant_.path())));
    int raised = 0;
    QString companySeen;
    // The handler opens a query on the database that is still inside its own open. The connection
    // must therefore already count as open when the event is raised: otherwise the inner q.open()
    // would connect on demand again and raise the event recursively.
    db_->afterConnect = [&](Database& sender) {
        ++raised;
        companySeen = sender.params().value("default company"_q);
        // The event may already run statements on its own alias.
        Query q;
        q.setSql("SELECT USER FROM DUAL"_q);
        q.open();
        EXPECT_EQ(q.field(0).asString(), "VENDAS"_q);
    };
    EXPECT_EQ(db_->state(), Database::State::NotConnected);

    Query q;
    q.setSql("SELECT COUNT(*) FROM KORVO_VEN.PEDIDO"_q);
    q.open();  // connects on demand
    EXPECT_EQ(db_->state(), Database::State::OwnConnection);
    EXPECT_EQ(q.field(0).asInteger(), 3);
    // Neither reopening the query nor opening an open database connects again, so the counter
    // stays at 1. It reaches 2 below because close() really drops the connection.
    q.open();
    db_->open();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(companySeen, "3"_q);

    db_->close();
    EXPECT_EQ(db_->state(), Database::State::NotConnected);
    db_->open();
    EXPECT_EQ(raised, 2);
}

TEST_F(DatabaseTest, AfterConnectFailurePropagatesAndTheConnectionStaysOpen)
{
    int raised = 0;
    db_->afterConnect = [&](Database&) {
        ++raised;
        Query q;
        q.setSql("SELECT X FROM TABELA_QUE_NAO_EXISTE"_q);
        q.open();
    };
    Query q;
    q.setSql("SELECT DUMMY FROM DUAL"_q);
    // The missing table may surface under either of two codes; what matters is that the handler's
    // error reaches the caller of q.open().
    const ErrorCode code = errorOf([&] { q.open(); });
    EXPECT_TRUE(code == ErrorCode::Server || code == ErrorCode::SqlSyntax) << static_cast<int>(code);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(db_->state(), Database::State::OwnConnection);

    q.open();  // the open connection serves; the event is not raised again
    EXPECT_EQ(q.field(0).asString(), "X"_q);
    EXPECT_EQ(raised, 1);
}

TEST_F(DatabaseTest, ConnectionFailureNamesTheFile)
{
    // The directory does not exist, so the database file cannot be opened there.
    db_->setParams(ParamList::fromText("DRIVER=SQLITE\nDATABASE NAME=%1/nao/existe/plant.db\n"_q.arg(plant_.dir())));
    QString msg;
    EXPECT_EQ(errorOf([&] { db_->open(); }, &msg), ErrorCode::Connection);
    EXPECT_TRUE(msg.contains("nao/existe"_q)) << msg.toStdString();
    EXPECT_EQ(db_->state(), Database::State::NotConnected);
    db_->setParams({});
    EXPECT_EQ(errorOf([&] { db_->open(); }), ErrorCode::Connection);
}

TEST_F(DatabaseTest, CloseClosesEveryDataset)
{
    Query a;
    Query b;
    a.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO"_q);
    b.setSql("SELECT DUMMY FROM DUAL"_q);
    a.open();
    b.open();
    // closeDatasets() ends the queries but keeps the connection, while close() further down ends
    // both.
    db_->closeDatasets();
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    EXPECT_EQ(db_->state(), Database::State::OwnConnection);

    a.open();
    db_->close();
    EXPECT_FALSE(a.active());
    EXPECT_EQ(db_->state(), Database::State::NotConnected);

    // A query that outlives its database neither crashes nor finds it.
    a.open();
    // Destroying the Database closes the query and removes the alias, so the next open reports
    // UnknownAlias instead of connecting on demand.
    db_.reset();
    EXPECT_FALSE(a.active());
    EXPECT_EQ(errorOf([&] { a.open(); }), ErrorCode::UnknownAlias);
}

TEST_F(DatabaseTest, AdoptReplacesAnOwnConnection)
{
    db_->open();
    Query q;
    q.setSql("SELECT DUMMY FROM DUAL"_q);
    q.open();
    // The session opens and owns this handle; the database just borrows it. After db_->close() the
    // session still owns it, so the test must close it itself.
    ConnectionHandle* host = Session::defaultSession().openHandle(plant_.params("HOST"_q));
    db_->adopt(host);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(db_->state(), Database::State::Adopted);
    q.setSql("SELECT USER FROM DUAL"_q);
    q.open();
    EXPECT_EQ(q.field(0).asString(), "HOST"_q);
    db_->close();
    EXPECT_TRUE(Session::defaultSession().owns(host));
    Session::defaultSession().closeHandle(host);
}

}  // namespace
