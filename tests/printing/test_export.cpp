// The spreadsheet and PDF exports of the print form and the export window, every file read
// back.

#include "printing_fixture.h"

#include "platform/automation/automation.h"
#include "platform/files/replace_file.h"
#include "platform/format/format.h"
#include "printing/print_form5.h"
#include "printing/relatorio_exportar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace printingtest;
using printing::TF_Print_Form5;
using printing::TF_RelatorioExportar;

namespace {

const QString kSelect = QStringLiteral(
    "SELECT ID, CAIXA, CODIGO, PESO, DATA, DATA_TXT, NOME FROM KORVO.EXPORTE ORDER BY ID");

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = platform::format::moduleSettings();
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        pathBefore_ = qgetenv("PATH");
        tool(QStringLiteral("unzip"));
        tool(QStringLiteral("pdftotext"));
        tool(QStringLiteral("mount"));
        tool(QStringLiteral("umount"));
        // No desktop programs unless a test provides them.
        qputenv("PATH", data.dir().toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", pathBefore_);
        platform::format::setModuleSettings(saved_);
    }
    ExportData data;
    MessageScope messages;
    platform::format::FormatSettings saved_;
    QByteArray pathBefore_;
};

// In-process export: the data sheet "Relatório" and one empty sheet, typed cells, null cells
// left empty; a second export on the same window writes a fresh workbook (no extra sheet).
TEST_F(ExportTest, InProcessExportWritesTypedCellsAndOneEmptySheet)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    const QString file = data.file(QStringLiteral("dados.xlsx"));
    for (int round = 0; round < 2; ++round) {
        // The second round replaces the first file: the user is asked and says yes.
        if (round == 1)
            messages.service->answers = {platform::ui::Yes};
        form.exportar_excel2(*q, file);
        const XlsxFile x = readXlsx(file);
        ASSERT_EQ(x.sheets, (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")})) << "round " << round;
        EXPECT_TRUE(x.cells[1].isEmpty());
        const auto& c = x.cells[0];
        EXPECT_EQ(c.value(QStringLiteral("A1")).value, QStringLiteral("ID"));
        EXPECT_EQ(c.value(QStringLiteral("G1")).value, QStringLiteral("NOME"));
        EXPECT_EQ(c.value(QStringLiteral("A2")).type, QStringLiteral("n"));  // integer
        EXPECT_EQ(c.value(QStringLiteral("A2")).value, QStringLiteral("1"));
        EXPECT_EQ(c.value(QStringLiteral("B2")).type, QStringLiteral("s"));  // text stays text
        EXPECT_EQ(c.value(QStringLiteral("B2")).value, QStringLiteral("123456789012345678"));
        EXPECT_EQ(c.value(QStringLiteral("C2")).value, QStringLiteral("00123"));
        EXPECT_EQ(c.value(QStringLiteral("D2")).value, QStringLiteral("12.5"));
        EXPECT_EQ(c.value(QStringLiteral("E2")).value, QStringLiteral("45352"));  // a date: serial day
        EXPECT_NE(c.value(QStringLiteral("E2")).style, 0);                        // with a date format
        EXPECT_EQ(c.value(QStringLiteral("E4")).value, QStringLiteral("45353.5"));
        EXPECT_EQ(c.value(QStringLiteral("G2")).value, QStringLiteral("Pão de açúcar"));
        // Row 3 has nulls: no 0, no 30/12/1899, just empty cells.
        EXPECT_FALSE(c.contains(QStringLiteral("C3")));
        EXPECT_FALSE(c.contains(QStringLiteral("D3")));
        EXPECT_FALSE(c.contains(QStringLiteral("E3")));
        EXPECT_EQ(c.value(QStringLiteral("D5")).value, QStringLiteral("1234.5"));
    }
    ASSERT_EQ(messages.service->shown.size(), 3u);
    EXPECT_EQ(messages.service->shown[0].caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(messages.service->shown[0].text,
              QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?\r\nArquivo: ") + file);
    EXPECT_EQ(messages.service->shown[1].text,
              QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    EXPECT_EQ(messages.service->shown[2].caption, QStringLiteral(".:: Processo Concluído ::."));
}

// A failed spreadsheet says what failed on the disk, with the folder or file named; nothing
// is raised.
TEST_F(ExportTest, InProcessExportFailuresSayWhatFailed)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    QFile plain(data.file(QStringLiteral("arquivo.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(data.dir()).mkdir(QStringLiteral("pasta")));
    struct Case {
        const char* name;
        QString path;
        QString text;
    };
    const std::vector<Case> cases = {
        {"missing folder", data.file(QStringLiteral("sem/pasta/dados.xlsx")),
         QStringLiteral("Erro ao Gerar Arquivo! A pasta \"%1\" não existe. Por favor, verifique o caminho informado.")
             .arg(data.file(QStringLiteral("sem/pasta")))},
        {"a file where the folder should be", data.file(QStringLiteral("arquivo.txt/dados.xlsx")),
         QStringLiteral("Erro ao Gerar Arquivo! O caminho \"%1\" passa por um arquivo onde deveria haver uma pasta. "
                        "Por favor, verifique o caminho informado.")
             .arg(data.file(QStringLiteral("arquivo.txt")))},
        // /proc takes no files: neither a full disk nor a missing folder.
        {"a folder of the system", QStringLiteral("/proc/dados.xlsx"),
         QStringLiteral("Erro ao Gerar Arquivo! Não foi possível gravar o arquivo \"/proc/dados.xlsx\": esse local não "
                        "aceita arquivos novos.")},
        {"a name too long", data.file(QString(300, u'a')),
         QStringLiteral(
             "Erro ao Gerar Arquivo! O caminho \"%1\" é longo demais. Por favor, escolha um nome mais curto.")
             .arg(data.file(QString(300, u'a')))},
        {"a folder where the file should be", data.file(QStringLiteral("pasta")),
         QStringLiteral("Erro ao Gerar Arquivo! O caminho \"%1\" é uma pasta. Por favor, informe também o nome do "
                        "arquivo.")
             .arg(data.file(QStringLiteral("pasta")))},
    };
    for (const Case& c : cases) {
        messages.service->shown.clear();
        EXPECT_NO_THROW(form.exportar_excel2(*q, c.path)) << c.name;
        ASSERT_EQ(messages.service->shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.service->shown[0].kind, platform::ui::MessageKind::Information) << c.name;
        EXPECT_EQ(messages.service->shown[0].text, c.text) << c.name;
    }
}

// A folder on a read-only disk, and a full disk, each on a small file system of its own:
// the spreadsheet and the PDF say so in Portuguese.
TEST_F(ExportTest, InProcessExportOnAReadOnlyOrFullDisk)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    SampleReport sample(120);
    const QString folder = data.file(QStringLiteral("disco"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/dados.xlsx");
    const QString pdf = folder + QStringLiteral("/dados.pdf");
    {
        ScratchMount readOnly(folder, QStringLiteral("ro,size=64k"));
        if (!readOnly.mounted())
            GTEST_SKIP() << "no permission to mount a scratch file system here";
        form.exportar_excel2(*q, file);
        form.exportar_pdf(sample.report, pdf);
        ASSERT_EQ(messages.service->shown.size(), 2u);
        for (const Shown& m : messages.service->shown)
            EXPECT_EQ(m.text,
                      QStringLiteral("Erro ao Gerar Arquivo! A pasta \"%1\" está num disco somente para leitura. "
                                     "Por favor, escolha outra pasta.")
                          .arg(folder));
    }
    {
        ScratchMount small(folder, QStringLiteral("size=16k"));
        ASSERT_TRUE(small.mounted());
        // Fill it up.
        QFile filler(folder + QStringLiteral("/cheio"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        messages.service->shown.clear();
        form.exportar_excel2(*q, file);
        form.exportar_pdf(sample.report, pdf);
        ASSERT_EQ(messages.service->shown.size(), 2u);
        EXPECT_EQ(messages.service->shown[0].text,
                  QStringLiteral("Erro ao Gerar Arquivo! Não há espaço livre no disco para gravar o arquivo \"%1\".")
                      .arg(file));
        EXPECT_EQ(messages.service->shown[1].text,
                  QStringLiteral("Erro ao Gerar Arquivo! Não há espaço livre no disco para gravar o arquivo \"%1\".")
                      .arg(pdf));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cheio")});
    }
}

// The text about the spreadsheet programs stays for a failure of the spreadsheet program
// itself, after the file was written.
TEST_F(ExportTest, FailingSpreadsheetProgramKeepsTheProgramsMessage)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    const QString file = data.file(QStringLiteral("escrito.xlsx"));
    platform::automation::setLauncher(
        [](const QString&, const QStringList&) -> bool { throw std::runtime_error("the desktop refused"); });
    messages.service->fallback = platform::ui::Yes;
    EXPECT_NO_THROW(form.exportar_excel2(*q, file));
    platform::automation::setLauncher({});
    EXPECT_EQ(readXlsx(file).sheets.first(), QStringLiteral("Relatório"));
    ASSERT_EQ(messages.service->shown.size(), 2u);
    EXPECT_EQ(messages.service->shown[1].text,
              QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou "
                             "OpenOffice."));
}

// Messages of an export started from the export window appear over that window, not over
// the hidden print form that does the work; Alt+S saves and Alt+R leaves.
TEST_F(ExportTest, ExportWindowMessagesAndAccelerators)
{
    auto q = data.query(kSelect);
    SampleReport sample(10);
    TF_RelatorioExportar w;
    w.Q_Registro = q.get();
    w.ppRelatorio = &sample.report;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QApplication::processEvents();

    struct Case {
        const char* name;
        int format;
        QString path;
    };
    const std::vector<Case> cases = {
        {"xlsx written", 0, data.file(QStringLiteral("ok.xlsx"))},
        {"xlsx failed", 0, data.file(QStringLiteral("nada/ok.xlsx"))},
        {"pdf written", 1, data.file(QStringLiteral("ok"))},
        {"pdf exists", 1, data.file(QStringLiteral("ok"))},
    };
    for (const Case& c : cases) {
        messages.service->shown.clear();
        w.cxComboFormaExportar->setCurrentIndex(c.format);
        w.caminho->setText(c.path);
        // A mnemonic presses its button the way a click does, a moment later.
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        for (int i = 0; i < 100 && messages.service->shown.empty(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(messages.service->shown.empty()) << c.name;
        for (const Shown& m : messages.service->shown)
            EXPECT_EQ(m.parent, &w) << c.name << ": " << m.text.toStdString();
    }
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("ok.pdf"))));
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    for (int i = 0; i < 100 && w.isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(w.isVisible());
}

// A cell the writer refuses (a text beyond the 32,767 characters a cell holds) stops the
// export halfway: the user hears of it, and the file the user agreed to replace is still
// the previous one, with nothing left beside it.
TEST_F(ExportTest, FailedInProcessExportKeepsThePreviousFile)
{
    TF_Print_Form5 form;
    // (one RPAD gives at most 4000 characters, so nine of them are joined)
    auto q = data.query(QStringLiteral("SELECT ID, NOME") + QStringLiteral(" || RPAD('x', 4000, 'x')").repeated(9)
                        + QStringLiteral(" NOME FROM KORVO.EXPORTE ORDER BY ID"));
    const QString file = data.file(QStringLiteral("anterior.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("planilha anterior");
    }
    const QStringList before = QDir(data.dir()).entryList(QDir::Files | QDir::Hidden);
    messages.service->answers = {platform::ui::Yes};
    EXPECT_NO_THROW(form.exportar_excel2(*q, file));
    ASSERT_EQ(messages.service->shown.size(), 2u);
    EXPECT_EQ(messages.service->shown[0].text,
              QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    EXPECT_TRUE(messages.service->shown[1].text.startsWith(QStringLiteral("Erro ao Gerar Arquivo! ")))
        << messages.service->shown[1].text.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("planilha anterior"));
    EXPECT_EQ(QDir(data.dir()).entryList(QDir::Files | QDir::Hidden), before);
}

// "Yes, show it": the spreadsheet program is started with the file; without one on the
// machine the warning appears.
TEST_F(ExportTest, OpeningTheSpreadsheetStartsCalcOrWarns)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    const QString file = data.file(QStringLiteral("abrir.xlsx"));
    messages.service->fallback = platform::ui::Yes;
    form.exportar_excel2(*q, file);
    ASSERT_EQ(messages.service->shown.size(), 2u);
    EXPECT_EQ(messages.service->shown[1].caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(messages.service->shown[1].kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(messages.service->shown[1].text,
              QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes "
                             "softwares estão instalado!"));

    // A "soffice" on the PATH: started with --calc and the file, no warning.
    const QString marker = data.file(QStringLiteral("soffice.args"));
    QFile script(data.file(QStringLiteral("soffice")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    messages.service->shown.clear();
    form.exportar_excel2(*q, file);
    // The file of the first run is there: replacing it is asked first (and agreed to).
    ASSERT_EQ(messages.service->shown.size(), 2u);
    EXPECT_EQ(messages.service->shown[0].text,
              QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    for (int i = 0; i < 250 && QFileInfo(marker).size() == 0; ++i)  // written, not just created
        QThread::msleep(20);
    QFile args(marker);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), QStringLiteral("--calc ") + file);
}

// The spreadsheet program is another program: it gets none of the module's settings (the
// own connection's, the role's and the plant logins' passwords among them) nor the server's
// password; the rest of the environment it does get.
TEST_F(ExportTest, TheSpreadsheetProgramStartsWithoutTheSecrets)
{
    const char* secrets[] = {"KORVO_DB_PASSWORD", "KORVO_ROLE_PASSWORD", "KORVO_PLANT_PASSWORD", "KORVO_DB_USER",
                             "PGPASSWORD"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> before;
    for (const char* name : secrets) {
        before.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, QByteArrayLiteral("Segr3do-") + name);
    }
    const std::optional<QByteArray> passFile = qEnvironmentVariableIsSet("PGPASSFILE")
                                                   ? std::optional(qgetenv("PGPASSFILE"))
                                                   : std::nullopt;
    qputenv("PGPASSFILE", "/home/expedicao/.pgpass");

    const QString dump = data.file(QStringLiteral("soffice.env"));
    QFile script(data.file(QStringLiteral("soffice")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n/usr/bin/env > '%1.part' && /bin/mv '%1.part' '%1'\n").arg(dump).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    messages.service->fallback = platform::ui::Yes;
    form.exportar_excel2(*q, data.file(QStringLiteral("ambiente.xlsx")));

    for (const auto& [name, value] : before)
        value ? qputenv(name, *value) : qunsetenv(name);
    passFile ? qputenv("PGPASSFILE", *passFile) : qunsetenv("PGPASSFILE");

    for (int i = 0; i < 250 && !QFileInfo::exists(dump); ++i)
        QThread::msleep(20);
    QFile env(dump);
    ASSERT_TRUE(env.open(QIODevice::ReadOnly)) << "the spreadsheet program was not started";
    const QString seen = QString::fromUtf8(env.readAll());
    EXPECT_FALSE(seen.contains(QStringLiteral("Segr3do"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("PGPASSFILE=/home/expedicao/.pgpass\n"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("PATH=") + data.dir())) << seen.toStdString();
}

// The automation export applies a spreadsheet's rules to each value's text.
TEST_F(ExportTest, AutomationExportConvertsTextsLikeASpreadsheet)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    const QString file = data.file(QStringLiteral("auto.xlsx"));
    form.exportar_excel(*q, file, 0);
    const XlsxFile x = readXlsx(file);
    ASSERT_EQ(x.sheets.size(), 1);
    const auto& c = x.cells[0];
    struct Expect {
        const char* ref;
        const char* type;
        QString value;
    };
    const std::vector<Expect> table = {
        {"A1", "s", QStringLiteral("ID")},
        {"B1", "s", QStringLiteral("CAIXA")},
        {"A2", "n", QStringLiteral("1")},
        // 18 significant digits: a spreadsheet number would lose the last ones.
        {"B2", "s", QStringLiteral("123456789012345678")},
        {"B3", "n", QStringLiteral("4711")},
        // Leading zeros do not count: 2 significant digits.
        {"B4", "n", QStringLiteral("42")},
        {"B5", "n", QStringLiteral("999999999999999")},
        {"C2", "n", QStringLiteral("123")},  // "00123" becomes the number 123
        {"C4", "s", QStringLiteral("A-7")},
        {"D2", "n", QStringLiteral("12.5")},
        {"D4", "n", QStringLiteral("-3.25")},
        {"E2", "n", QStringLiteral("45352")},
        {"F2", "n", QStringLiteral("45352")},  // a text "01/03/2024" becomes a date
        {"F4", "s", QStringLiteral("x")},
        {"F5", "n", QStringLiteral("45291")},
        {"G2", "s", QStringLiteral("Pão de açúcar")},
    };
    for (const Expect& e : table) {
        const QString ref = QString::fromLatin1(e.ref);
        ASSERT_TRUE(c.contains(ref)) << e.ref;
        EXPECT_EQ(c.value(ref).type, QString::fromLatin1(e.type)) << e.ref;
        EXPECT_EQ(c.value(ref).value, e.value) << e.ref;
    }
    for (const char* empty : {"C3", "D3", "E3", "F3", "G4"})
        EXPECT_FALSE(c.contains(QString::fromLatin1(empty))) << empty;
    // Widths: header length + 3 when wider than the default, value length + 10 when wider.
    EXPECT_NEAR(x.widths[0].value(QStringLiteral("B")), 28.7, 0.05);  // 18 digits + 10, plus the file format's padding
    EXPECT_FALSE(x.widths[0].contains(QStringLiteral("A")));          // "ID" and "4" fit the default width
    ASSERT_EQ(messages.service->shown.size(), 1u);
    EXPECT_EQ(messages.service->shown[0].text, QStringLiteral("Relatório exportado com sucesso\r\nArquivo: ") + file);
}

TEST_F(ExportTest, AutomationExportOfEmptyQueryHasNoHeaderRow)
{
    TF_Print_Form5 form;
    auto q = data.query(QStringLiteral("SELECT A, B FROM KORVO.VAZIO"));
    const QString file = data.file(QStringLiteral("vazio.xlsx"));
    form.exportar_excel(*q, file, 0);
    const XlsxFile x = readXlsx(file);
    ASSERT_EQ(x.sheets.size(), 1);
    EXPECT_TRUE(x.cells[0].isEmpty());
}

TEST_F(ExportTest, DecliningOverwriteLeavesTheFileUntouched)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    SampleReport sample(10);
    for (const QString& name : {QStringLiteral("x.xlsx"), QStringLiteral("x2.xlsx"), QStringLiteral("x.pdf")}) {
        const QString file = data.file(name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
        f.close();
        messages.service->shown.clear();
        messages.service->answers = {platform::ui::No};
        if (name == QStringLiteral("x.xlsx"))
            form.exportar_excel(*q, file, 0);
        else if (name == QStringLiteral("x2.xlsx"))
            form.exportar_excel2(*q, file);
        else
            form.exportar_pdf(sample.report, file);
        ASSERT_EQ(messages.service->shown.size(), 1u) << name.toStdString();
        EXPECT_EQ(messages.service->shown[0].text,
                  QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("antigo"));
        f.close();
    }
}

TEST_F(ExportTest, PdfExportWritesTheReport)
{
    TF_Print_Form5 form;
    SampleReport sample(120);
    const QString file = data.file(QStringLiteral("rel.pdf"));
    form.exportar_pdf(sample.report, file);
    const QStringList lines = pdfLines(file);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Conferência de Expedição - Analítico"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total Geral: 9.075,000")));
    EXPECT_EQ(lines.last(), QStringLiteral("DORVELAN - Software Página 3 de 3"));
    EXPECT_EQ(sample.report.deviceType(), platform::report::DeviceType::PdfFile);
    ASSERT_EQ(messages.service->shown.size(), 1u);
    EXPECT_EQ(messages.service->shown[0].text, QStringLiteral("Relatório exportado com sucesso\r\nArquivo: ") + file);
}

// The export window: path checks, ".pdf" added only when missing, Excel path as typed.
TEST_F(ExportTest, ExportWindowPathsAndFormats)
{
    auto q = data.query(kSelect);
    SampleReport sample(10);
    TF_RelatorioExportar w;
    w.Q_Registro = q.get();
    w.ppRelatorio = &sample.report;
    w.show();
    EXPECT_EQ(w.cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    EXPECT_EQ(w.B_Localiza->text(), QStringLiteral("&Salvar"));

    w.B_Localiza->click();
    ASSERT_EQ(messages.service->shown.size(), 1u);
    EXPECT_EQ(messages.service->shown[0].text,
              QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.caminho);

    struct Case {
        int format;
        QString typed;
        QString written;
    };
    const std::vector<Case> cases = {
        {1, QStringLiteral("relatorio"), QStringLiteral("relatorio.pdf")},
        {1, QStringLiteral("Relatorio.PDF"), QStringLiteral("Relatorio.PDF")},
        {1, QStringLiteral("saida.pdf"), QStringLiteral("saida.pdf")},
        {0, QStringLiteral("planilha"), QStringLiteral("planilha")},
    };
    for (const Case& c : cases) {
        w.cxComboFormaExportar->setCurrentIndex(c.format);
        w.caminho->setText(data.file(c.typed));
        w.B_Localiza->click();
        EXPECT_TRUE(QFile::exists(data.file(c.written))) << c.typed.toStdString();
        if (c.written != c.typed) {
            EXPECT_FALSE(QFile::exists(data.file(c.typed)));
        }
    }
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("Relatorio.PDF.pdf"))));
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("saida.pdf.pdf"))));
    EXPECT_EQ(readXlsx(data.file(QStringLiteral("planilha"))).sheets.first(), QStringLiteral("Relatório"));
}

// The save dialog proposes the chosen format's extension.
TEST_F(ExportTest, SaveDialogOffersTheFormatsExtension)
{
    TF_RelatorioExportar w;
    w.show();
    for (auto [format, suffix] : {std::pair{1, QStringLiteral(".pdf")}, std::pair{0, QStringLiteral(".xlsx")}}) {
        w.cxComboFormaExportar->setCurrentIndex(format);
        w.SaveDialog1->setDirectory(data.dir());
        bool accepted = false;
        QTimer::singleShot(200, &w, [&] {
            // Typed by the user: the name without extension, then Enter.
            auto* name = w.SaveDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            accepted = name != nullptr;
            if (name) {
                name->setText(QStringLiteral("escolhido"));
                QTest::keyClick(name, Qt::Key_Return);
            }
            if (w.SaveDialog1->isVisible())
                w.SaveDialog1->reject();
        });
        w.b_arquivo->click();
        EXPECT_TRUE(accepted);
        EXPECT_EQ(w.caminho->text(), data.file(QStringLiteral("escolhido") + suffix));
    }
}

// --- where an export goes ----------------------------------------------------------------

// The user's home (and so the documents folder) and the host's working folder, each a
// folder of the test's own for the object's lifetime.
class HomeScope {
public:
    HomeScope() : savedHome_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")), savedCwd_(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral(".config"))));
        QDir::setCurrent(cwd_.path());
    }
    ~HomeScope()
    {
        QDir::setCurrent(savedCwd_);
        qputenv("HOME", savedHome_);
        if (savedConfig_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QString documents() const { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
    QString workingFolder() const { return cwd_.path(); }

private:
    QTemporaryDir home_, cwd_;
    QByteArray savedHome_, savedConfig_;
    QString savedCwd_;
};

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes a FIFO, or a device node with the numbers of /dev/null, in the test's folder.
bool makeNode(const QString& path, bool device)
{
    const QByteArray name = QFile::encodeName(path);
    return device ? ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                  : ::mkfifo(name.constData(), 0666) == 0;
}

// The export window as the user drives it: the path typed into "Caminho", the format
// chosen, "Salvar" clicked. Blanks are no path; a relative name goes to the documents
// folder; a folder, a FIFO or a device is refused before anything is written (no
// overwrite question, no hidden ".pdf" in the folder); a system folder is not called a
// full disk; the success message names the file.
TEST_F(ExportTest, ExportWindowTakesTypedPathsWhereTheUserMeansThem)
{
    HomeScope home;
    const QString docs = home.documents();
    const QString folder = data.file(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(makeNode(data.file(QStringLiteral("fila.xlsx")), false));
    ASSERT_TRUE(makeNode(data.file(QStringLiteral("fila.pdf")), false));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(makeNode(data.file(QStringLiteral("nulo.xlsx")), true));
        ASSERT_TRUE(makeNode(data.file(QStringLiteral("nulo.pdf")), true));
    }

    auto q = data.query(kSelect);
    SampleReport sample(10);
    TF_RelatorioExportar w;
    w.Q_Registro = q.get();
    w.ppRelatorio = &sample.report;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    const QString empty = QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
    const QString excelDone = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?\r\nArquivo: ");
    const QString pdfDone = QStringLiteral("Relatório exportado com sucesso\r\nArquivo: ");
    auto isFolder = [](const QString& p) {
        return QStringLiteral(
                   "Erro ao Gerar Arquivo! O caminho \"%1\" é uma pasta. Por favor, informe também o nome do "
                   "arquivo.")
            .arg(p);
    };
    auto special = [](const QString& p, const char16_t* what) {
        return QStringLiteral("Erro ao Gerar Arquivo! Não foi possível gravar em \"%1\": o caminho leva a %2, não a um "
                              "arquivo comum. Nada foi alterado; por favor, informe outro nome.")
            .arg(p, QString::fromUtf16(what));
    };
    struct Case {
        const char* name;
        int format;  // 0 Excel, 1 PDF
        QString typed;
        QString message;
        QString written;  // the file that must exist afterwards, or empty
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"blanks, excel", 0, QStringLiteral("   "), empty, {}},
        {"blanks, pdf", 1, QStringLiteral("   "), empty, {}},
        {"relative name, excel", 0, QStringLiteral("vendas.xlsx"), excelDone + docs + QStringLiteral("/vendas.xlsx"),
         docs + QStringLiteral("/vendas.xlsx")},
        {"relative name, pdf", 1, QStringLiteral("mensal"), pdfDone + docs + QStringLiteral("/mensal.pdf"),
         docs + QStringLiteral("/mensal.pdf")},
        {"blanks around a name", 1, QStringLiteral("  semanal  "), pdfDone + docs + QStringLiteral("/semanal.pdf"),
         docs + QStringLiteral("/semanal.pdf")},
        {"absolute name", 0, data.file(QStringLiteral("abs.xlsx")), excelDone + data.file(QStringLiteral("abs.xlsx")),
         data.file(QStringLiteral("abs.xlsx"))},
        {"folder with slash, pdf", 1, folder + QStringLiteral("/"), isFolder(folder + QStringLiteral("/")), {}},
        {"folder, pdf", 1, folder, isFolder(folder), {}},
        {"folder, excel", 0, folder, isFolder(folder), {}},
        {"fifo, excel",
         0,
         data.file(QStringLiteral("fila.xlsx")),
         special(data.file(QStringLiteral("fila.xlsx")), u"um FIFO (um canal entre programas)"),
         {}},
        {"fifo, pdf",
         1,
         data.file(QStringLiteral("fila")),
         special(data.file(QStringLiteral("fila.pdf")), u"um FIFO (um canal entre programas)"),
         {}},
        {"device, excel",
         0,
         data.file(QStringLiteral("nulo.xlsx")),
         special(data.file(QStringLiteral("nulo.xlsx")), u"um dispositivo do sistema"),
         {},
         true},
        {"device, pdf",
         1,
         data.file(QStringLiteral("nulo.pdf")),
         special(data.file(QStringLiteral("nulo.pdf")), u"um dispositivo do sistema"),
         {},
         true},
        {"system folder, excel",
         0,
         QStringLiteral("/proc/relatorio.xlsx"),
         QStringLiteral("Erro ao Gerar Arquivo! Não foi possível gravar o arquivo \"/proc/relatorio.xlsx\": esse local "
                        "não aceita arquivos novos."),
         {}},
        {"system folder, pdf",
         1,
         QStringLiteral("/proc/relatorio"),
         QStringLiteral("Erro ao Gerar Arquivo! Não foi possível gravar o arquivo \"/proc/relatorio.pdf\": esse local "
                        "não aceita arquivos novos."),
         {}},
    };
    const QStringList dataBefore = everything(data.dir());
    for (const Case& c : cases) {
        if (c.needsRoot && !root)
            continue;
        SCOPED_TRACE(c.name);
        messages.service->shown.clear();
        w.cxComboFormaExportar->setCurrentIndex(c.format);
        w.caminho->setFocus();
        QTest::keyClick(w.caminho, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.caminho, Qt::Key_Delete);
        QTest::keyClicks(w.caminho, c.typed);
        QTest::mouseClick(w.B_Localiza, Qt::LeftButton);
        for (int i = 0; i < 100 && messages.service->shown.empty(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(messages.service->shown.size(), 1u);
        EXPECT_EQ(messages.service->shown[0].text, c.message);
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.written).isFile());
        }
    }
    // Nothing landed in the host's working folder, nothing inside the folder, and the nodes
    // are what they were.
    EXPECT_EQ(everything(home.workingFolder()), QStringList{});
    EXPECT_EQ(everything(folder), QStringList{});
    EXPECT_EQ(everything(docs), (QStringList{QStringLiteral("mensal.pdf"), QStringLiteral("semanal.pdf"),
                                             QStringLiteral("vendas.xlsx")}));
    QStringList expected = dataBefore;
    expected << QStringLiteral("abs.xlsx");
    expected.sort();
    EXPECT_EQ(everything(data.dir()), expected);
    for (const char* fifo : {"fila.xlsx", "fila.pdf"})
        EXPECT_EQ(QFileInfo(data.file(QString::fromLatin1(fifo))).isFile(), false) << fifo;
    if (root) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data.file(QStringLiteral("nulo.pdf"))).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
}

// Each export routine of the print form, called with a FIFO or a device as its path,
// refuses it without asking to overwrite it and leaves it as it was.
TEST_F(ExportTest, ExportRoutinesRefuseSpecialFiles)
{
    TF_Print_Form5 form;
    auto q = data.query(kSelect);
    SampleReport sample(10);
    enum Routine { Automation, InProcess, Pdf };
    for (const bool device : {false, true}) {
        if (device && ::geteuid() != 0)
            continue;
        for (const Routine routine : {Automation, InProcess, Pdf}) {
            const QString path = data.file(QStringLiteral("no-%1-%2").arg(int(device)).arg(int(routine)));
            ASSERT_TRUE(makeNode(path, device));
            SCOPED_TRACE(path.toStdString());
            messages.service->shown.clear();
            messages.service->fallback = platform::ui::Yes;  // would agree to overwrite, were it asked
            if (routine == Automation)
                form.exportar_excel(*q, path, 0);
            else if (routine == InProcess)
                form.exportar_excel2(*q, path);
            else
                form.exportar_pdf(sample.report, path);
            ASSERT_EQ(messages.service->shown.size(), 1u);
            EXPECT_TRUE(messages.service->shown[0].text.startsWith(
                QStringLiteral("Erro ao Gerar Arquivo! Não foi possível gravar em \"%1\": o caminho leva a ")
                    .arg(path)))
                << messages.service->shown[0].text.toStdString();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
        }
    }
    messages.service->fallback = platform::ui::No;
}

// Print to file from the print dialog proposes the documents folder and the report's
// name, and prints there; a device node typed as the file is refused and left alone.
TEST_F(ExportTest, PrintToFileProposesTheDocumentsFolderAndTheReportsName)
{
    HomeScope home;
    TF_Print_Form5 form;  // installs the print dialog
    SampleReport sample(10);
    sample.report.setDocumentName(QStringLiteral("Conferência de Expedição - Analítico"));
    sample.report.setDeviceType(platform::report::DeviceType::Printer);
    sample.report.setShowPrintDialog(true);
    const QString expected = home.documents() + QStringLiteral("/Conferência de Expedição - Analítico.pdf");

    QString proposed;
    QString typed;  // what the user types into the file box before printing, if anything
    bool sawFileEntry = false;
    auto answerDialog = [&] {
        QTimer::singleShot(100, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            if (file && printers) {
                proposed = file->text();
                // Print to file is the last entry of the printer list.
                printers->setCurrentIndex(printers->count() - 1);
                sawFileEntry = printers->currentText().contains(QStringLiteral("PDF"));
                if (!typed.isEmpty())
                    file->setText(typed);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    };
    answerDialog();
    sample.report.print();
    EXPECT_EQ(proposed, expected);
    ASSERT_TRUE(sawFileEntry);
    const QStringList lines = pdfLines(expected);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Conferência de Expedição - Analítico"));

    if (::geteuid() != 0)
        return;
    typed = data.file(QStringLiteral("impressora-nula"));
    ASSERT_TRUE(makeNode(typed, true));
    answerDialog();
    try {
        sample.report.print();
        ADD_FAILURE() << "printed into the device";
    } catch (const platform::files::WriteError& e) {
        EXPECT_EQ(e.failure(), platform::files::WriteFailure::NotARegularFile);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(typed).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
