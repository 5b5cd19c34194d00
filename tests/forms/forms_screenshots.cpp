// Saves a picture of each base window and each lookup dialog on the demo plant, for a
// person to look at (run under a real X server, e.g. xvfb-run). Not a test: it asserts
// nothing and writes PNG files into the folder given as its argument.

#include "forms/consult_form5.h"
#include "forms/dbgrid.h"
#include "forms/numedit.h"
#include "forms/pesquisaglobal.h"
#include "forms/pesquisaglobal2.h"
#include "forms/pesquisaglobal5.h"
#include "forms/pesquisaglobal5report.h"
#include "plantdb/generator.h"
#include "plantdb/server_objects.h"
#include "platform/db/database.h"
#include "platform/format/format.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace forms;

namespace {

QString outDir;

void save(QWidget* w, const QString& name)
{
    QTest::qWait(150);
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Takes the picture from inside the dialog's loop, then cancels it.
void shootModal(QDialog* d, const QString& name, std::function<void()> before = {})
{
    QTimer::singleShot(400, d, [d, name, before] {
        if (before)
            before();
        save(d, name);
        d->reject();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outDir);
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());

    QTemporaryDir dir;
    plantdb::registerServerObjects();
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    plantdb::createDemoDatabase(path);
    platform::db::Database db(QStringLiteral("Data_Base"));
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), path);
    p.set(QStringLiteral("USER NAME"), QStringLiteral("KORVO"));
    db.setParams(p);

    {
        TF_Global_Form5 global;
        global.show();
        save(&global, QStringLiteral("TF_Global_Form5"));
    }
    {
        TF_Single_Form5 single;
        auto* form = new QFormLayout(single.clientArea());
        auto* code = new TNumEdit(single.clientArea());
        code->setDecimals(0);
        code->setValue(1234567);
        form->addRow(QStringLiteral("Romaneio:"), code);
        auto* weight = new TNumEdit(single.clientArea());
        weight->setValue(98765.4);
        form->addRow(QStringLiteral("Peso:"), weight);
        form->addRow(QStringLiteral("Observação:"), new QLineEdit(single.clientArea()));
        single.setWindowTitle(QStringLiteral("Janela simples"));
        single.resize(420, 220);
        single.show();
        save(&single, QStringLiteral("TF_Single_Form5"));
    }
    {
        TF_Consult_Form5 consult;
        auto* layout = new QVBoxLayout(consult.clientArea());
        auto* grid = new TDBGrid(consult.clientArea());
        layout->addWidget(grid);
        platform::db::Query q;
        q.setSql(
            QStringLiteral("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA"));
        q.open();
        grid->setQuery(&q);
        consult.bindTitleClicks(grid);
        consult.resize(520, 300);
        consult.show();
        consult.CliqueTitulo(grid, 1);
        save(&consult, QStringLiteral("TF_Consult_Form5"));
        grid->setQuery(nullptr);
    }
    {
        TF_PesquisaGlobal d;
        d.Query.setSql(
            QStringLiteral("SELECT CODIGO_CLIENTE \"Código\", RAZAO_SOCIAL \"Cliente\" FROM KORVO_FIN.CLIENTE "
                           "WHERE UPPER(RAZAO_SOCIAL) LIKE :WordSearch"));
        shootModal(&d, QStringLiteral("TF_PesquisaGlobal"));
        d.Open();
    }
    {
        TF_PesquisaGlobal2 d;
        shootModal(&d, QStringLiteral("TF_PesquisaGlobal2"));
        d.Open(QStringLiteral("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA"),
               1, 2, 1, pgStyle::pgWordSearch);
    }
    {
        TF_PesquisaGlobal5 d;
        shootModal(&d, QStringLiteral("TF_PesquisaGlobal5"));
        d.Open(QStringLiteral(
                   "SELECT DISTINCT ROM.SEQUENCIAL_ROMANEIO \"Romaneio\", TRUNC(ROM.DATA) \"Data\", "
                   "REG.NOME \"Região Venda\" FROM KORVO_VEN.ROMANEIO ROM, KORVO_FIN.REGIAO_VENDA REG "
                   "WHERE ROM.SEQUENCIAL_REGIAO_VENDA = REG.SEQUENCIAL_REGIAO_VENDA AND ROM.CODIGO_EMPRESA = 1 "
                   "ORDER BY ROM.SEQUENCIAL_ROMANEIO DESC"),
               1, 3, 1, pgStyle::pgWordSearch);
    }
    {
        TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql = QStringLiteral(
            "SELECT 0 SEL, SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\", "
            "DECODE(SEQUENCIAL_REGIAO_VENDA, 2, 0, 1) ATIVO FROM KORVO_FIN.REGIAO_VENDA");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        shootModal(&d, QStringLiteral("TF_PesquisaGlobal5Report"), [&d] {
            d.chkInativos->click();
            QTest::qWait(100);
            QueryModel* m = d.grid->queryModel();
            m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
            m->setData(m->index(3, 0), Qt::Checked, Qt::CheckStateRole);
            d.grid->setCurrentRow(2);
        });
        d.Open();
    }
    return 0;
}
