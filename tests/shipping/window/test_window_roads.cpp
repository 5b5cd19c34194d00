// The window's road and the batch's print the same report. Through the real module (dlopen,
// the exports, the module's own number settings: nothing here sets them), for a load list of
// a company in team mode and of one in region mode, the preview's pages and the printer's
// output (the print dialog sent to a PDF file) read, page by page, the text of korvo-report's
// PDF for the same filters, all but the print time; the figures read with the separators of
// the locale the program runs under. Both roads refuse the same filters with the same text.

#include "server_plant.h"

#include "platform/report/document.h"
#include "platform/report/units.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/window/controls.h"
#include "tests/platform/report/report_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using platform::ui::MessageKind;
using shipping::TF_RExpedicao;
using windowtest::demoPlant;
using windowtest::OpenWindow;
using windowtest::q;
using windowtest::shown;
using windowtest::whenReady;

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// korvo-report as a user starts it, under the same locale as this program.
ToolRun korvoReport(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-report"), args);
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "korvo-report did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A figure as a reader of this machine must see it, from the test's own table of locales:
// the Brazilian form under C.UTF-8 (no locale named) and pt_BR, the point form under en_US.
QString asPrintedHere(const char* brazilian)
{
    const QByteArray locale = qgetenv("LC_ALL");
    QString s = QString::fromUtf8(brazilian);
    if (locale == "en_US.UTF-8") {
        for (QChar& c : s)
            c = c == u'.' ? u',' : c == u',' ? u'.' : c;
    } else if (locale != "C.UTF-8" && locale != "pt_BR.UTF-8") {
        ADD_FAILURE() << "no expectation for LC_ALL=" << locale.constData();
    }
    return s;
}

// The lines of every page (pdftotext -layout, blanks squeezed), the print time of the page
// footer masked: it is the one text the roads may print differently.
std::vector<QStringList> pagesOf(const QString& pdf)
{
    static const QRegularExpression printTime(
        QStringLiteral("\\d{1,2}\\D\\d{1,2}\\D\\d{4} \\d{1,2}\\D\\d{2}(\\D\\d{2})?( ?[AaPp]\\.? ?[Mm]\\.?)?"));
    std::vector<QStringList> pages = reporttest::pdfPages(pdf);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        int masked = 0;
        for (QString& line : pages[p]) {
            if (!line.contains(QStringLiteral("Usuário:")))
                continue;
            const QString before = line;
            line.replace(printTime, QStringLiteral("<hora>"));
            masked += before != line;
        }
        EXPECT_EQ(masked, 1) << pdf.toStdString() << " page " << p + 1 << ": the footer's print time";
    }
    return pages;
}

void expectSamePages(const std::vector<QStringList>& road, const std::vector<QStringList>& batch, const char* what)
{
    ASSERT_EQ(road.size(), batch.size()) << what << ": pages";
    for (std::size_t p = 0; p < batch.size(); ++p) {
        const qsizetype n = std::max(road[p].size(), batch[p].size());
        for (qsizetype i = 0; i < n; ++i) {
            const QString a = road[p].value(i), b = batch[p].value(i);
            if (!reporttest::sameLineAsWritten(a, b)) {
                ADD_FAILURE() << what << " page " << p + 1 << " line " << i + 1 << ":\n  " << a.toStdString()
                              << "\nbatch:\n  " << b.toStdString();
                break;
            }
        }
    }
}

// The preview's pages as the screen paints them (the viewer's display lists), on a PDF page
// of the same size so they read back as the other roads do.
void writeAsPdf(const platform::report::Document& doc, const QString& path)
{
    using platform::report::kDotsPerInch;
    QPdfWriter pdf(path);
    pdf.setResolution(int(kDotsPerInch));
    pdf.setPageSize(QPageSize(doc.pageSize * (72.0 / kDotsPerInch), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            pdf.newPage();
        platform::report::paintPage(painter, doc, i);
    }
}

QString lineWith(const std::vector<QStringList>& pages, const QString& text)
{
    for (const QStringList& page : pages)
        for (const QString& line : page)
            if (line.contains(text))
                return line;
    return {};
}

// Typed into a code field as a person does: a click into it (which selects its text), the
// digits, Tab to leave (which shows the code's name).
void typeCode(QWidget* field, const QString& digits)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, digits);
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// A click where a person clicks: on a check box's or radio button's mark, on a button's middle.
void click(QAbstractButton* b)
{
    const bool marked = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, marked ? QPoint(b->height() / 2, b->height() / 2) : b->rect().center());
}

struct RoadCase {
    const char* name;
    int empresa;
    int romaneio;
    const char* modeCaption;                     // how the header names the region / team filter
    const char* totalWeight;                     // "Total Geral:" weight, Brazilian form
    std::function<void(TF_RExpedicao*)> choose;  // the print options, clicked
    QStringList batchOptions;                    // the same options for korvo-report
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

// The plant the host and korvo-report open: the embedded file, or its copy on the test
// PostgreSQL server.
enum class Engine { Embedded, Server };

class RoadsTest : public ::testing::TestWithParam<std::tuple<RoadCase, Engine>> {
protected:
    static void SetUpTestSuite() { server_ = windowtest::demoPlantOnServer(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override
    {
        if (std::get<Engine>(GetParam()) == Engine::Server)
            KORVO_REQUIRE_POSTGRES();
    }
    static platform::db::ParamList hostPlant()
    {
        if (std::get<Engine>(GetParam()) == Engine::Embedded)
            return demoPlant().params();
        return server_->paramsAs(QStringLiteral("KORVO"), server_->runPassword());
    }
    static QString batchPlant()
    {
        if (std::get<Engine>(GetParam()) == Engine::Embedded)
            return demoPlant().path();
        return server_->urlAs(QStringLiteral("KORVO"), server_->runPassword());
    }

    testsupport::RecordMessages recorded;
    static std::unique_ptr<korvo_test::PostgresDatabase> server_;
};

std::unique_ptr<korvo_test::PostgresDatabase> RoadsTest::server_;

TEST_P(RoadsTest, PreviewAndPrinterReadAsTheBatchPdf)
{
    const RoadCase& c = std::get<RoadCase>(GetParam());
    QTemporaryDir dir;
    const QString previewPdf = dir.filePath(QStringLiteral("tela.pdf"));
    const QString printedPdf = dir.filePath(QStringLiteral("impressora.pdf"));
    const QString batchPdf = dir.filePath(QStringLiteral("lote.pdf"));

    OpenWindow opened(hostPlant(), c.empresa);
    TF_RExpedicao* w = opened.window;
    typeCode(w->nEdit1, QString::number(c.romaneio));
    ASSERT_FALSE(w->Label1->text().isEmpty()) << "the load list's name shows after Tab";
    c.choose(w);

    bool previewed = false;
    whenReady([] { return shown(printing::F_Preview); },
              [&] {
                  platform::report::ReportViewer* viewer = printing::F_Preview->ppViewer1;
                  viewer->finishGeneration();
                  writeAsPdf(*viewer->document(), previewPdf);
                  previewed = true;
                  printing::F_Preview->close();
              });
    click(w->B_Visualiza);
    ASSERT_TRUE(previewed);

    bool printed = false;
    whenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                  auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                  auto* buttons = dialog->findChild<QDialogButtonBox*>();
                  if (!printers || !fileName || !buttons) {
                      ADD_FAILURE() << "the print dialog has no printer list, file name or buttons";
                      dialog->reject();
                      return;
                  }
                  // Qt's own last entry: "Print to File (PDF)".
                  printers->setCurrentIndex(printers->count() - 1);
                  fileName->setText(printedPdf);
                  printed = true;
                  buttons->button(QDialogButtonBox::Ok)->click();
              });
    click(w->B_Imprime);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(recorded.messages().empty()) << recorded.messages().front().text.toStdString();

    const ToolRun batch = korvoReport(QStringList{QStringLiteral("--db"), batchPlant(), QStringLiteral("--empresa"),
                                                  QString::number(c.empresa), QStringLiteral("--romaneio"),
                                                  QString::number(c.romaneio), QStringLiteral("--pdf"), batchPdf}
                                      + c.batchOptions);
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();

    const std::vector<QStringList> batchPages = pagesOf(batchPdf);
    ASSERT_GT(batchPages.size(), 1u);
    const std::vector<QStringList> previewPages = pagesOf(previewPdf);
    expectSamePages(previewPages, batchPages, "preview");
    expectSamePages(pagesOf(printedPdf), batchPages, "printer");

    EXPECT_TRUE(lineWith(previewPages, QStringLiteral("Total Geral:")).contains(asPrintedHere(c.totalWeight)))
        << lineWith(previewPages, QStringLiteral("Total Geral:")).toStdString();
    EXPECT_TRUE(lineWith(previewPages, q(c.modeCaption)).contains(QStringLiteral("<Todas>")));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RoadsTest,
    ::testing::Combine(
        ::testing::Values(RoadCase{"team_analytic", 2, 3, "Equipe:", "7.582,043", [](TF_RExpedicao*) {}, {}},
                          RoadCase{"region_summary_by_order",
                                   1,
                                   1,
                                   "Região:",
                                   "10.379,403",
                                   [](TF_RExpedicao* w) {
                                       click(w->rgTipoImpressaoNovo->button(1));
                                       click(w->rdgQuebra->button(1));
                                       click(w->cbCodRastreabilidade);
                                       click(w->CheckBox1);
                                   },
                                   {QStringLiteral("--tipo"), QStringLiteral("sintetico"), QStringLiteral("--quebra"),
                                    QStringLiteral("pedido"), QStringLiteral("--rastreabilidade"),
                                    QStringLiteral("--observacao")}}),
        ::testing::Values(Engine::Embedded, Engine::Server)),
    [](const auto& info) {
        return std::string(std::get<RoadCase>(info.param).name)
               + (std::get<Engine>(info.param) == Engine::Embedded ? "_embedded" : "_server");
    });

// --- refusals ------------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    const char* user;
    int empresa;
    std::function<void(TF_RExpedicao*)> setUp;
    QStringList batchOptions;
    const char* message;
    MessageKind kind;
    const char* focus;  // nullptr: no control is named
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Fails, and closes, what a print that went on shows: the print dialog or the preview.
class NoOutput {
public:
    NoOutput()
    {
        timer_.callOnTimeout([this] { check(); });
        timer_.start(10);
    }
    ~NoOutput() { check(); }

private:
    void check()
    {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the print dialog opened";
            dialog->reject();
        }
        if (shown(printing::F_Preview)) {
            ADD_FAILURE() << "the preview opened";
            printing::F_Preview->close();
        }
    }
    QTimer timer_;
};

TEST_P(RefusalTest, BothRoadsRefuseWithTheSameText)
{
    const RefusalCase& c = GetParam();
    const QString message = q(c.message);
    QTemporaryDir dir;
    const ToolRun batch = korvoReport(QStringList{QStringLiteral("--db"), demoPlant().path(),
                                                  QStringLiteral("--usuario"), q(c.user), QStringLiteral("--empresa"),
                                                  QString::number(c.empresa), QStringLiteral("--pdf"),
                                                  dir.filePath(QStringLiteral("r.pdf"))}
                                      + c.batchOptions);
    EXPECT_EQ(batch.exitCode, 2);
    EXPECT_TRUE(batch.err.contains(QString(message).replace(u'\r', u'\n') + u'\n')) << batch.err.toStdString();

    OpenWindow opened(demoPlant().params(q(c.user)), c.empresa);
    TF_RExpedicao* w = opened.window;
    c.setUp(w);
    for (QToolButton* button : {w->B_Visualiza, w->B_Imprime}) {
        testsupport::RecordMessages recorded;
        {
            const NoOutput none;
            click(button);
        }
        ASSERT_EQ(recorded.messages().size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(recorded.messages().front().text, message);
        EXPECT_EQ(recorded.messages().front().kind, c.kind);
        if (c.focus) {
            ASSERT_TRUE(w->focusWidget());
            EXPECT_EQ(w->focusWidget()->objectName(), q(c.focus));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"a_company_the_user_may_not_see",
                    "SUPERVISOR",
                    3,
                    [](TF_RExpedicao* w) {
                        // The session's company is not in the user's list, which shows none.
                        EXPECT_EQ(w->DBLookupComboBox1->currentIndex(), -1);
                        EXPECT_TRUE(w->DBLookupComboBox1->currentText().isEmpty());
                        w->nEdit1->setValue(7);
                    },
                    {QStringLiteral("--romaneio"), QStringLiteral("7")},
                    "Empresa 3 não encontrada ou sem permissão para o usuário SUPERVISOR.",
                    MessageKind::Information,
                    "DBLookupComboBox1"},
        RefusalCase{"region_alone",
                    "KORVO",
                    1,
                    [](TF_RExpedicao* w) {
                        click(w->cbRomaneio);
                        click(w->cbRegiao);
                    },
                    {QStringLiteral("--regiao"), QStringLiteral("1")},
                    "É Necessário escolher uma das opções!!!",
                    MessageKind::Information,
                    "cbRomaneio"},
        RefusalCase{"production_order_alone_without_number",
                    "KORVO",
                    1,
                    [](TF_RExpedicao* w) {
                        click(w->cbRomaneio);
                        click(w->cbOp);
                    },
                    {QStringLiteral("--op"), QStringLiteral("0")},
                    "É Necessário escolher mais uma das opções ou informar um número de Ordem de Produção!!!",
                    MessageKind::Information,
                    "cbOp"},
        RefusalCase{"load_list_without_shipped_items",
                    "KORVO",
                    1,
                    [](TF_RExpedicao* w) { w->nEdit1->setValue(999999); },
                    {QStringLiteral("--romaneio"), QStringLiteral("999999")},
                    "Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!",
                    MessageKind::Error,
                    nullptr},
        RefusalCase{"nothing_to_print",
                    "KORVO",
                    1,
                    [](TF_RExpedicao*) {},
                    {QStringLiteral("--romaneio"), QStringLiteral("0")},
                    "Não há nada para Imprimir ou Usuário sem permissões!\rPor favor verifique se seu usuário pode "
                    "visualizar todas as regiões de venda ou se tem permissão em pelo menos uma!",
                    MessageKind::Information,
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
