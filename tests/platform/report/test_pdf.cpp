// Reports printed to PDF files and read back with poppler's tools.

#include "platform/format/format.h"
#include "platform/report/generator.h"
#include "platform/report/report.h"

#include "report_test_support.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

// The accounting listing's shape: title, rules, column captions, a growing detail with a
// long text, a footer with print date and page numbers.
TEST_F(PdfTest, ListingReadsBackPageByPage)
{
    MemoryPipeline data({QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ESPECIE"), QStringLiteral("VALOR"),
                         QStringLiteral("DESCRICAO_ERRO")});
    for (int i = 1; i <= 150; ++i)
        data.addRow({i, QStringLiteral("NF-e %1").arg(i), i * 1000.5,
                     i == 7 ? QStringLiteral("Conta contábil não encontrada para o histórico informado; verifique o "
                                             "plano de contas da empresa e a regra de contabilização da espécie.")
                            : QStringLiteral("Sem conta")});
    Report r;
    r.page().setMargins(mm(6.35), mm(6.35), mm(6.35), mm(19.05));
    Band& h = r.pageHeader();
    h.setHeight(mm(20));
    auto* title = h.addLabel(QStringLiteral("Relação Inconsistências Contabilização"), mm(99.748), 0, mm(97.102),
                             mm(6));
    title->setFont(14, true);
    title->setAlignment(Qt::AlignRight);
    h.addLine(0, mm(8), mm(197));
    h.addLabel(QStringLiteral("Empresa"), 0, mm(10), mm(15), mm(4))->setFont(8);
    h.addLabel(QStringLiteral("Espécie"), mm(20), mm(10), mm(30), mm(4))->setFont(8);
    h.addLabel(QStringLiteral("Valor"), mm(50), mm(10), mm(30), mm(4))->setFont(8);
    Band& d = r.detail();
    d.setHeight(mm(3.704));
    d.setDynamic(true);
    auto* code = d.addField(QStringLiteral("CODIGO_EMPRESA"), 0, 0, mm(11.113), mm(3.5));
    code->setFont(8);
    code->setAlignment(Qt::AlignRight);
    d.addField(QStringLiteral("ESPECIE"), mm(20), 0, mm(28), mm(3.5))->setFont(8);
    auto* value = d.addField(QStringLiteral("VALOR"), mm(50), 0, mm(30), mm(3.5));
    value->setFont(8);
    value->setAlignment(Qt::AlignRight);
    value->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    auto* memo = d.add<Memo>();
    memo->setField(QStringLiteral("DESCRICAO_ERRO"));
    memo->setGeometry(mm(107.95), 0, mm(85.461), mm(3.5));
    memo->setFont(8);
    r.summary().setHeight(mm(5));
    r.summary().addLabel(QStringLiteral("Total:"), 0, 0, mm(20), mm(4))->setFont(8, true);
    auto* count = r.summary().add<Calc>();
    count->setFunction(Calc::Function::Count);
    count->setDisplayFormat(QStringLiteral("Total:,0"));
    count->setGeometry(mm(20), 0, mm(30), mm(4));
    Band& f = r.pageFooter();
    f.setHeight(mm(5.027));
    f.addLine(0, 0, mm(197));
    f.addLabel(QStringLiteral("Korvo - Sistemas Corporativos - RB"), 0, mm(0.529), mm(80), mm(4))->setFont(9);
    auto* date = f.add<SystemVariable>();
    date->setVariable(SystemVariable::Variable::PrintDate);
    date->setTextTemplate(QStringLiteral("Emissão: %3"));
    date->setGeometry(mm(138.377), mm(0.529), mm(40), mm(4));
    auto* page = f.add<SystemVariable>();
    page->setVariable(SystemVariable::Variable::PageNofM);
    page->setTextTemplate(QStringLiteral("Pag.: %1 de %2"));
    page->setGeometry(mm(165), mm(0.529), mm(30), mm(4));
    page->setAlignment(Qt::AlignRight);
    r.setPipeline(&data);
    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("listagem.pdf"));
    r.setOutputFileName(file);
    r.print();

    const auto pages = reporttest::pdfPages(file);
    ASSERT_EQ(pages.size(), 3u);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].first(), QStringLiteral("Relação Inconsistências Contabilização"));
        EXPECT_EQ(pages[p][1], QStringLiteral("Empresa Espécie Valor"));
        EXPECT_EQ(pages[p].last(),
                  QStringLiteral("Korvo - Sistemas Corporativos - RB Emissão: %1 Pag.: %2 de 3").arg(today).arg(p + 1));
    }
    EXPECT_EQ(pages[0][2], QStringLiteral("1 NF-e 1 1.000,500 Sem conta"));
    // The long text wraps inside its 85.461 mm column (at 8 pt the first line measures
    // 84.1 mm, with the next word 86.4 mm) and pushes the next row down.
    const qsizetype row7 = pages[0].indexOf(
        QStringLiteral("7 NF-e 7 7.003,500 Conta contábil não encontrada para o histórico informado; verifique"));
    ASSERT_GE(row7, 0) << pages[0].join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pages[0][row7 + 1], QStringLiteral("o plano de contas da empresa e a regra de contabilização da"));
    EXPECT_EQ(pages[0][row7 + 2], QStringLiteral("espécie."));
    EXPECT_EQ(pages[0][row7 + 3], QStringLiteral("8 NF-e 8 8.004,000 Sem conta"));
    const QStringList& last = pages.back();
    EXPECT_EQ(last[last.size() - 2], QStringLiteral("Total: Total:150"));
    EXPECT_EQ(last[last.size() - 3], QStringLiteral("150 NF-e 150 150.075,000 Sem conta"));

    const QString fonts = reporttest::pdfFonts(file);
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("DejaVu"))) << fonts.toStdString();
}

// An image is stretched to its box and embedded once however many pages show it.
TEST_F(PdfTest, ImageStretchedToItsBoxOnEveryPage)
{
    QImage logo(40, 10, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    MemoryPipeline data({QStringLiteral("N")});
    for (int i = 0; i < 100; ++i)
        data.addRow({i});
    Report r;
    r.pageHeader().setHeight(mm(15));
    auto* img = r.pageHeader().add<Image>(QStringLiteral("logo"));
    img->setImage(logo);
    img->setGeometry(0, 0, mm(36.5), mm(13.2));
    r.detail().setHeight(mm(5));
    r.detail().addField(QStringLiteral("N"), 0, 0, mm(20), mm(4));
    r.setPipeline(&data);
    Generator gen(r);
    gen.run();
    ASSERT_EQ(gen.document().pageCount(), 2);
    const auto& ops = gen.document().pages[1].ops;
    auto it = std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.kind == Op::Image; });
    ASSERT_NE(it, ops.end());
    EXPECT_NEAR(it->x, mm(6.35), 0.01);  // at the left margin
    EXPECT_NEAR(it->y, mm(6.35), 0.01);
    EXPECT_NEAR(it->w, mm(36.5), 0.01);
    EXPECT_NEAR(it->h, mm(13.2), 0.01);

    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("logo.pdf"));
    r.setOutputFileName(file);
    r.print();
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    p.waitForFinished();
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2 + 2);  // two heading lines, one image per page
    for (int i = 2; i < rows.size(); ++i) {
        const QStringList cols = rows[i].simplified().split(QLatin1Char(' '));
        EXPECT_EQ(cols[3], QStringLiteral("40"));
        EXPECT_EQ(cols[4], QStringLiteral("10"));
        EXPECT_EQ(cols[11], rows[2].simplified().split(QLatin1Char(' '))[11]) << "same object on every page";
    }
}

TEST_F(PdfTest, UnwritablePathThrows)
{
    MemoryPipeline data({QStringLiteral("N")});
    Report r;
    r.setPipeline(&data);
    r.setDeviceType(DeviceType::PdfFile);
    r.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/x.pdf")));
    EXPECT_THROW(r.print(), std::runtime_error);
}

}  // namespace
