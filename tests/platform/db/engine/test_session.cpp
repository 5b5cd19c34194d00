// Sessions and connection handles: what crosses the module boundary.

#include "engine_fixture.h"

using namespace engine_test;

namespace {

QString singleText(Database& db, const QString& sql)
{
    Query q(db.alias(), &db.session());
    q.setSql(sql);
    q.open();
    return q.field(0).asString();
}

TEST(Session, DefaultSessionIsNamedDefault)
{
    EXPECT_EQ(Session::defaultSession().name(), "Default"_q);
    EXPECT_EQ(&Session::defaultSession(), &Session::defaultSession());
}

TEST(Session, OpenHandlePicksTheDriverByParameter)
{
    PlantFile plant;
    Session s("Host"_q);
    ParamList params = plant.params("gerente"_q);
    params.set("DRIVER"_q, "sqlite"_q);
    ConnectionHandle* h = s.openHandle(params);
    EXPECT_TRUE(s.owns(h));
    EXPECT_EQ(s.connectionOf(h).userName(), "GERENTE"_q);
    EXPECT_EQ(s.connectionOf(h).dialect(), sql::Dialect::SQLite);
    s.closeHandle(h);

    params.set("DRIVER"_q, "NAO_EXISTE"_q);
    QString msg;
    EXPECT_EQ(errorOf([&] { s.openHandle(params); }, &msg), ErrorCode::Connection);
    EXPECT_TRUE(msg.contains("NAO_EXISTE"_q)) << msg.toStdString();

    // Without DRIVER the embedded driver serves.
    ParamList bare;
    bare.set("DATABASE NAME"_q, plant.path());
    h = s.openHandle(bare);
    EXPECT_EQ(s.connectionOf(h).userName(), "KORVO"_q);
    s.closeHandle(h);
}

TEST(Session, ForgedOrStalePointersAreRefusedWithoutBeingFollowed)
{
    PlantFile plant;
    Session& s = Session::defaultSession();
    // Memory that is no handle at all: the registry must refuse it before any read.
    alignas(64) unsigned char garbage[256];
    std::fill(std::begin(garbage), std::end(garbage), 0xA5);
    auto* forged = reinterpret_cast<ConnectionHandle*>(garbage);

    ConnectionHandle* stale = s.openHandle(plant.params());
    s.closeHandle(stale);

    for (ConnectionHandle* h : {forged, stale, static_cast<ConnectionHandle*>(nullptr)}) {
        QString msg;
        EXPECT_EQ(errorOf([&] { s.connectionOf(h); }, &msg), ErrorCode::Connection);
        EXPECT_EQ(msg, "Handle de conexão inválido."_q);
        EXPECT_FALSE(s.owns(h));
        Database db("Data_Base"_q);
        EXPECT_EQ(errorOf([&] { db.adopt(h); }), ErrorCode::Connection);
        EXPECT_EQ(db.state(), Database::State::NotConnected);
    }
    EXPECT_EQ(errorOf([&] { s.closeHandle(forged); }), ErrorCode::Connection);
}

TEST(Session, AdoptedHandleIsDroppedNeverClosed)
{
    PlantFile plant;
    Session& s = Session::defaultSession();
    ConnectionHandle* host = s.openHandle(plant.params("HOST"_q));
    {
        Database db("Data_Base"_q);
        bool connected = false;
        db.afterConnect = [&](Database&) { connected = true; };
        db.adopt(host);
        EXPECT_EQ(db.state(), Database::State::Adopted);
        EXPECT_EQ(db.adoptedHandle(), host);
        EXPECT_EQ(singleText(db, "SELECT USER FROM DUAL"_q), "HOST"_q);

        db.close();  // drops
        EXPECT_EQ(db.state(), Database::State::NotConnected);
        EXPECT_TRUE(s.owns(host));

        db.adopt(host);
        EXPECT_FALSE(connected) << "adopting must not raise afterConnect";
    }  // the destructor drops as well
    ASSERT_TRUE(s.owns(host));
    Database again("Data_Base"_q);
    again.adopt(host);
    EXPECT_EQ(singleText(again, "SELECT DUMMY FROM DUAL"_q), "X"_q);
    again.close();
    s.closeHandle(host);
}

TEST(Session, ForeignHandleIsRefusedAndNothingChanges)
{
    PlantFile plant;
    Session other("Outra"_q);
    ConnectionHandle* foreign = other.openHandle(plant.params("ALHEIO"_q));
    ConnectionHandle* mine = Session::defaultSession().openHandle(plant.params("PROPRIO"_q));

    Database db("Data_Base"_q);
    db.adopt(mine);
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    q.open();
    q.next();

    QString msg;
    EXPECT_EQ(errorOf([&] { db.adopt(foreign); }, &msg), ErrorCode::ForeignHandle);
    EXPECT_TRUE(msg.contains("outra sessão"_q)) << msg.toStdString();
    EXPECT_EQ(db.adoptedHandle(), mine);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(errorOf([&] { Session::defaultSession().connectionOf(foreign); }), ErrorCode::ForeignHandle);
    EXPECT_EQ(errorOf([&] { Session::defaultSession().closeHandle(foreign); }), ErrorCode::ForeignHandle);
    EXPECT_TRUE(other.owns(foreign));

    q.close();
    db.close();
    Session::defaultSession().closeHandle(mine);
    other.closeHandle(foreign);
}

TEST(Session, HandleClosedByItsOwnerUnderAnOpenQueryFailsCleanly)
{
    PlantFile plant;
    ConnectionHandle* host = Session::defaultSession().openHandle(plant.params());
    Database db("Data_Base"_q);
    db.adopt(host);
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO"_q);
    q.open();
    Session::defaultSession().closeHandle(host);
    EXPECT_EQ(errorOf([&] { q.next(); }), ErrorCode::Connection);
    EXPECT_EQ(errorOf([&] { q.open(); }), ErrorCode::Connection);
}

}  // namespace
