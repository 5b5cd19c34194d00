// The report window on the PostgreSQL plant when the server goes away under it and comes
// back: the host's connection handed to the module through DBSync, the server stopped and
// started (a cluster of this test's own: the run's shared server serves the tests beside
// it). The action that meets the lost server says so in Portuguese, and once the server is
// back the next print works on the same handle, the session prepared as the host left it.
#include "tests/shipping/window/window_fixture.h"
#include "tests/support/postgres_server.h"

#include "forms/erro.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/report/shipping_report.h"
#include "shipping/window/controls.h"

#include <QToolButton>

using namespace windowtest;
using shipping::TF_RExpedicao;

namespace {

platform::db::ParamList serverParams(const QString& connection)
{
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("POSTGRES"));
    p.set(QStringLiteral("SERVER NAME"), connection);
    return p;
}

struct Attempt {
    int pages = 0;  // of the preview, when one showed
    double peso = 0;
    QStringList messages;  // what the window said instead
    QString technical;     // the error window's technical text, when it spoke
};

// A click on the view button, as the user gives it. A preview not expected is closed all
// the same (after a while), so that the test goes on to say so.
Attempt previewClick(TF_RExpedicao* w, testsupport::RecordMessages& recorded, bool expectPreview)
{
    recorded.messages().clear();
    Attempt a;
    bool previewed = false;
    const auto look = [&] {
        // The viewer lays the pages out as the event loop turns: the count is the report's
        // once it has laid out the last one.
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return printing::F_Preview->executed() && !printing::F_Preview->ppViewer1->generating(); }, 60000));
        previewed = true;
        a.pages = printing::F_Preview->ppViewer1->pageCount();
        printing::F_Preview->close();
    };
    QTimer unexpected;
    if (expectPreview) {
        whenReady([] { return shown(printing::F_Preview); }, look, 60000);
    } else {
        unexpected.setSingleShot(true);
        QObject::connect(&unexpected, &QTimer::timeout, [&] {
            if (shown(printing::F_Preview))
                look();
        });
        unexpected.start(20000);
    }
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    if (!previewed) {
        for (const auto& m : recorded.messages())
            a.messages << m.text;
        if (forms::F_Erro)
            a.technical = forms::F_Erro->mensagemTecnica();
    } else {
        a.peso = w->report().totalGeral().peso;
    }
    return a;
}

TEST(WindowServerGone, TheLostServerIsToldInPortugueseAndTheNextPrintWorks)
{
    korvo_test::OwnCluster cluster;
    KORVO_REQUIRE_OWN_CLUSTER(cluster);
    {
        platform::db::postgres::PostgresConnection admin(serverParams(cluster.uri()));
        admin.executeScript(QStringLiteral("CREATE DATABASE plant TEMPLATE template0 ENCODING 'UTF8'"));
    }
    {
        platform::db::postgres::PostgresConnection admin(serverParams(cluster.uriOf(QStringLiteral("plant"))));
        plantdb::copyPlantToPostgres(demoPlant().path(), admin, cluster.password());
    }

    testsupport::RecordMessages recorded;
    OpenWindow opened(serverParams(cluster.uriOf(QStringLiteral("plant"), QStringLiteral("KORVO"), cluster.password())),
                      1);
    TF_RExpedicao* w = opened.window;
    const QString romaneio = scalar(
        q("SELECT MIN(P.SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
          "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
          "AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = 1"));
    ASSERT_FALSE(romaneio.isEmpty());
    w->nEdit1->setValue(romaneio.toDouble());

    const Attempt before = previewClick(w, recorded, true);
    ASSERT_TRUE(before.messages.isEmpty()) << before.messages.join(u'|').toStdString();
    ASSERT_GE(before.pages, 1);

    cluster.halt();
    // The click that meets the lost connection, then one while the server is still away.
    for (const char* when : {"lost", "still away"}) {
        SCOPED_TRACE(when);
        const Attempt failed = previewClick(w, recorded, false);
        EXPECT_EQ(failed.pages, 0);
        EXPECT_EQ(failed.messages, QStringList{platform::db::unreachableServerText()});
        EXPECT_TRUE(failed.technical.contains(q("PostgreSQL")))
            << "libpq's words stay as the detail: " << failed.technical.toStdString();
        EXPECT_FALSE(failed.technical.contains(cluster.password()));
    }

    cluster.resume();
    const Attempt after = previewClick(w, recorded, true);
    EXPECT_TRUE(after.messages.isEmpty()) << after.messages.join(u'|').toStdString();
    EXPECT_EQ(after.pages, before.pages);
    EXPECT_NEAR(after.peso, before.peso, 1e-6);
    // The session is the host's again: its company, as GET_EMPRESA tells the module.
    EXPECT_EQ(scalar(q("SELECT KORVO.PKG_KORVO.GET_EMPRESA FROM DUAL")), q("1"));
}

}  // namespace
