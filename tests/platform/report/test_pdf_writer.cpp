// The PDF file device, read back with poppler's tools: texts (accents, typographic signs,
// characters outside the Latin-1 set), page variables filled in at the end, page count and
// size, fonts, images, where texts land, and files that poppler reads without a warning.

#include "platform/format/format.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "platform/report/text.h"
#include "platform/report/units.h"

#include "report_test_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::report;
using reporttest::runTool;

namespace {

constexpr double kPt = 72.0 / kDotsPerInch;  // points per dot

class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        ASSERT_TRUE(dir.isValid());
    }

    // Every poppler tool reads the file without a word on stderr.
    static void expectSilentPoppler(const QString& file)
    {
        const std::vector<QStringList> runs = {
            {QStringLiteral("pdfinfo"), file},
            {QStringLiteral("pdffonts"), file},
            {QStringLiteral("pdfimages"), QStringLiteral("-list"), file},
            {QStringLiteral("pdftotext"), file, QStringLiteral("-")},
            {QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("20"), file,
             QFileInfo(file).absolutePath() + QStringLiteral("/render")},
        };
        for (const QStringList& run : runs) {
            const auto r = runTool(run.first(), run.mid(1));
            EXPECT_EQ(r.exitCode, 0) << run.first().toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << run.first().toStdString() << ": " << r.err.toStdString();
        }
    }

    static QString info(const QString& file, const QString& key)
    {
        const QString out = runTool(QStringLiteral("pdfinfo"), {file}).out;
        const QRegularExpression re(QStringLiteral("^%1:\\s+(.*)$").arg(key), QRegularExpression::MultilineOption);
        return re.match(out).captured(1).trimmed();
    }

    QTemporaryDir dir;
};

struct TextCase {
    const char* name;
    const char16_t* text;
    bool bold, italic;
};

const TextCase kTexts[] = {
    {"accents", u"Inconsistências contábeis: ação, função, açúcar, pão, ÂÊÔÃÕÇ à ü", false, false},
    {"windowsSigns", u"Preço “especial” – 10 € … ‘ok’ • Œuvre ™", false, false},
    {"outsideLatin1", u"Letras Ωμέγα Жук łódź ≤ → fim", false, false},
    {"fallbackFace", u"Conferido ✓ ⌘", false, false},                // glyphs the face lacks: Qt picks another
    {"pdfSyntax", u"Parênteses (a) ((b) c\\d) fim)", false, false},  // the string delimiters of the format
    {"bold", u"Negrito: Expedição", true, false},
    {"italic", u"Itálico: observação", false, true},
    {"boldItalic", u"Negrito itálico: conferência", true, true},
};

// Texts of every kind read back as written, on pages of their own size, with the page
// variables filled in on every page, the last one saying it is the last.
TEST_F(PdfWriterTest, TextsAndPageVariablesReadBack)
{
    MemoryPipeline data({QStringLiteral("N")});
    for (int i = 1; i <= 60; ++i)
        data.addRow({QStringLiteral("linha %1").arg(i)});
    Report r;
    r.page().paperWidth = mm(148);
    r.page().paperHeight = mm(105);
    r.page().setMargins(mm(8), mm(8), mm(8), mm(8));
    Band& title = r.title();
    title.setHeight(mm(6) * std::size(kTexts));
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        auto* l = title.addLabel(QString::fromUtf16(kTexts[i].text), 0, mm(6) * i, mm(130), mm(5));
        l->setFont(9, kTexts[i].bold, kTexts[i].italic);
    }
    r.detail().setHeight(mm(5));
    r.detail().addField(QStringLiteral("N"), 0, 0, mm(40), mm(4));
    Band& footer = r.pageFooter();
    footer.setHeight(mm(5));
    auto* of = footer.add<SystemVariable>();
    of->setVariable(SystemVariable::Variable::PageNofM);
    of->setTextTemplate(QStringLiteral("Página %1 de %2"));
    of->setGeometry(mm(90), 0, mm(40), mm(4));
    of->setAlignment(Qt::AlignRight);
    auto* sheet = footer.add<SystemVariable>();
    sheet->setVariable(SystemVariable::Variable::PageNumber);
    sheet->setTextTemplate(QStringLiteral("Folha %1"));
    sheet->setGeometry(0, 0, mm(40), mm(4));
    r.setPipeline(&data);
    r.setDocumentName(QStringLiteral("Relação de Expedição"));
    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("textos.pdf"));
    r.setOutputFileName(file);
    r.print();

    expectSilentPoppler(file);
    const auto pages = reporttest::pdfPages(file);
    const int count = static_cast<int>(pages.size());
    ASSERT_GE(count, 3);
    EXPECT_EQ(info(file, QStringLiteral("Pages")), QString::number(count));
    EXPECT_EQ(info(file, QStringLiteral("Title")), QStringLiteral("Relação de Expedição"));
    EXPECT_TRUE(info(file, QStringLiteral("Page size")).startsWith(QStringLiteral("419.528 x 297.638 pts")))
        << info(file, QStringLiteral("Page size")).toStdString();
    for (const TextCase& c : kTexts)
        EXPECT_TRUE(pages[0].contains(QString::fromUtf16(c.text))) << c.name << "\n"
                                                                   << pages[0].join(QLatin1Char('\n')).toStdString();
    for (int p = 0; p < count; ++p)
        EXPECT_EQ(pages[p].last(), QStringLiteral("Folha %1 Página %1 de %2").arg(p + 1).arg(count));
    EXPECT_EQ(pages.back().last(), QStringLiteral("Folha %1 Página %1 de %1").arg(count));

    // Regular, bold, italic and bold italic are files of their own, embedded as subsets;
    // the characters outside Latin-1 come from glyph-indexed fonts, of the same face or
    // of the one Qt fell back on.
    const QString fonts = reporttest::pdfFonts(file);
    for (const char* face :
         {"LiberationSans ", "LiberationSans-Bold ", "LiberationSans-Italic ", "LiberationSans-BoldItalic "})
        EXPECT_TRUE(fonts.contains(QLatin1String(face))) << face << "\n" << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("CID TrueType"))) << fonts.toStdString();
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes yes\\b")))) << line.toStdString();
        }
    }
}

struct PlaceCase {
    const char* name;
    Qt::Alignment align;
    const char* text;  // one word (pdftotext boxes words)
};

// Texts start, end or centre where the layout put them, kerned pairs included: the widths
// in the file are the advances the layout measured.
class PdfPlacementTest : public PdfWriterTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PdfPlacementTest, WordBoxesMatchTheDisplayList)
{
    const PlaceCase& c = GetParam();
    Report r;
    r.page().setMargins(mm(10), mm(10), mm(10), mm(10));
    MemoryPipeline data({QStringLiteral("X")});
    r.setPipeline(&data);
    r.title().setHeight(mm(30));
    const double sizes[] = {7, 9, 14};
    for (int i = 0; i < 3; ++i) {
        auto* l = r.title().addLabel(QString::fromUtf8(c.text), mm(20), mm(8) * i, mm(120), mm(7));
        l->setFont(sizes[i], i == 1);
        l->setAlignment(c.align);
    }
    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    const QString file = dir.filePath(QStringLiteral("place.pdf"));
    writePdf(doc, file);
    expectSilentPoppler(file);

    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).out;
    const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<std::array<double, 4>> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(5), QString::fromUtf8(c.text));
        boxes.push_back(
            {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    const auto& ops = doc.pages[0].ops;
    ASSERT_EQ(boxes.size(), ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        const auto& b = boxes[i];
        SCOPED_TRACE(i);
        if (c.align & Qt::AlignRight)
            EXPECT_NEAR(b[2], (op.x + op.w) * kPt, 0.05);
        else if (c.align & Qt::AlignHCenter)
            EXPECT_NEAR((b[0] + b[2]) / 2, (op.x + op.w / 2) * kPt, 0.05);
        else
            EXPECT_NEAR(b[0], op.x * kPt, 0.05);
        // The word box spans the font's ascent above the baseline: its top is the op's top.
        EXPECT_NEAR(b[1], op.y * kPt, 0.1);
        // Its width is the layout's own measure of the text.
        QFont f = doc.fonts[op.font];
        EXPECT_NEAR(b[2] - b[0], QFontMetricsF(f, referenceDevice()).horizontalAdvance(QString::fromUtf8(c.text)) * kPt,
                    0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, PdfPlacementTest,
                         ::testing::Values(PlaceCase{"left", Qt::AlignLeft, "AVAWAToTe"},
                                           PlaceCase{"right", Qt::AlignRight, "Távola.WAV"},
                                           PlaceCase{"centre", Qt::AlignHCenter, "LTAYVAyo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Images are image objects written once: opaque ones as RGB, translucent ones with their
// alpha as a soft mask, each at its own pixel size.
TEST_F(PdfWriterTest, ImagesWithAndWithoutAlpha)
{
    QImage opaque(30, 12, QImage::Format_RGB32);
    opaque.fill(QColor(200, 30, 30));
    QImage translucent(16, 8, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            translucent.setPixelColor(x, y, QColor(0, 0, 255, 128));
    MemoryPipeline data({QStringLiteral("N")});
    for (int i = 0; i < 3; ++i)
        data.addRow({i});
    Report r;
    r.pageHeader().setHeight(mm(20));
    auto* logo = r.pageHeader().add<Image>();
    logo->setImage(opaque);
    logo->setGeometry(0, 0, mm(30), mm(12));
    r.detail().setHeight(mm(10));
    auto* mark = r.detail().add<Image>();
    mark->setImage(translucent);
    mark->setGeometry(0, 0, mm(16), mm(8));
    r.setPipeline(&data);
    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("imagens.pdf"));
    r.setOutputFileName(file);
    r.print();
    expectSilentPoppler(file);

    const QStringList rows = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file})
                                 .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList seen;
    for (const QString& row : rows.mid(2)) {
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        seen.push_back(cols.mid(2, 4).join(QLatin1Char(' ')));
    }
    // One header image and three marks on the single page; the mark's object is shared.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("image 30 12 rgb"), QStringLiteral("image 16 8 rgb"),
                                 QStringLiteral("smask 16 8 gray"), QStringLiteral("image 16 8 rgb"),
                                 QStringLiteral("smask 16 8 gray"), QStringLiteral("image 16 8 rgb"),
                                 QStringLiteral("smask 16 8 gray")}));
}

// Pages may be handed over and dropped one by one: the page count reaches the first page
// only at the end, and an unfinished file does not stay behind.
TEST_F(PdfWriterTest, PagesStreamedAndDroppedOneByOne)
{
    Document doc;
    doc.pageSize = QSizeF(mm(100), mm(50));
    doc.fontIndex(QFont(QStringLiteral("Arial"), 10));
    const QString file = dir.filePath(QStringLiteral("fluxo.pdf"));
    {
        PdfWriter pdf(file);
        for (int i = 0; i < 4; ++i) {
            Page& page = doc.pages.emplace_back();
            page.text = QStringLiteral("Fl. %1/%2");
            Op op;
            op.kind = Op::PageVariable;
            op.x = static_cast<float>(mm(5));
            op.y = static_cast<float>(mm(5));
            op.w = static_cast<float>(mm(50));
            op.h = static_cast<float>(mm(5));
            op.length = static_cast<std::uint32_t>(page.text.size());
            page.ops.push_back(op);
            pdf.writePage(doc, i);
            doc.releasePage(i);
            EXPECT_TRUE(doc.pages[i].ops.empty());
        }
        EXPECT_EQ(pdf.pagesWritten(), 4);
        pdf.finish(doc);
    }
    expectSilentPoppler(file);
    const auto pages = reporttest::pdfPages(file);
    ASSERT_EQ(pages.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages[i], QStringList{QStringLiteral("Fl. %1/4").arg(i + 1)});

    const QString broken = dir.filePath(QStringLiteral("interrompido.pdf"));
    {
        PdfWriter pdf(broken);
        Document one;
        one.pageSize = doc.pageSize;
        one.pages.emplace_back();
        pdf.writePage(one, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(broken));
}

// The file says what it is: title, author, subject and creation time in the document
// information, the same in an XMP packet, and the language in the catalogue; qpdf finds
// nothing wrong with it.
TEST_F(PdfWriterTest, PropertiesMetadataAndLanguage)
{
    MemoryPipeline data({QStringLiteral("N")});
    data.addRow({QStringLiteral("linha")});
    Report r;
    r.detail().setHeight(mm(5));
    r.detail().addField(QStringLiteral("N"), 0, 0, mm(40), mm(4));
    r.setPipeline(&data);
    r.setDocumentName(QStringLiteral("Romaneio <1> & \"conferência\""));
    r.setAuthor(QStringLiteral("SUPERVISOR"));
    r.setSubject(QStringLiteral("Conferência de Expedição"));
    r.setLanguage(QStringLiteral("pt-BR"));
    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("propriedades.pdf"));
    r.setOutputFileName(file);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    r.print();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    expectSilentPoppler(file);
    EXPECT_EQ(info(file, QStringLiteral("Title")), r.documentName());
    EXPECT_EQ(info(file, QStringLiteral("Author")), QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(info(file, QStringLiteral("Subject")), QStringLiteral("Conferência de Expedição"));
    const QString iso = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), file})
                            .out.section(QStringLiteral("CreationDate:"), 1)
                            .section(u'\n', 0, 0)
                            .trimmed();
    QDateTime created = QDateTime::fromString(iso, Qt::ISODate);
    if (!created.isValid())  // poppler writes the offset as "+00", which Qt does not read
        created = QDateTime::fromString(iso + QStringLiteral(":00"), Qt::ISODate);
    ASSERT_TRUE(created.isValid()) << iso.toStdString();
    EXPECT_GE(created, before) << iso.toStdString();
    EXPECT_LE(created, after) << iso.toStdString();

    const QString xmp = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file}).out;
    for (
        const QString& piece :
        {QStringLiteral(
             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Romaneio &lt;1&gt; &amp; &quot;conferência&quot;</rdf:li>"),
         QStringLiteral("<dc:creator><rdf:Seq><rdf:li>SUPERVISOR</rdf:li>"),
         QStringLiteral("<rdf:li xml:lang=\"x-default\">Conferência de Expedição</rdf:li>"),
         QStringLiteral("<dc:language><rdf:Bag><rdf:li>pt-BR</rdf:li>"), QStringLiteral("<xmp:CreateDate>")})
        EXPECT_TRUE(xmp.contains(piece)) << piece.toStdString() << "\n" << xmp.toStdString();

    const auto json = runTool(QStringLiteral("qpdf"),
                              {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), file});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"/Lang\": \"u:pt-BR\""))) << json.out.left(2000).toStdString();
    const auto check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("No syntax or stream encoding errors found")))
        << check.out.toStdString();
}

// Text is read in the order of the page, not of the band's items: each row from the left
// (pdftotext without -layout keeps the file's order), and a number right-aligned against
// the next field's start reads as a word of its own, not glued to it.
TEST_F(PdfWriterTest, RowsReadLeftToRightWithNeighboursApart)
{
    MemoryPipeline data(
        {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("PECAS"), QStringLiteral("ETIQUETA")});
    data.addRow({QStringLiteral("1001"), QStringLiteral("PICANHA BOVINA"), QStringLiteral("6"),
                 QStringLiteral("24030110010000023002")});
    data.addRow({QStringLiteral("1002"), QStringLiteral("ALCATRA"), QStringLiteral("12"),
                 QStringLiteral("24030210010000011002")});
    Report r;
    r.detail().setHeight(mm(5));
    // Laid out from the right, as a layout may well add its items.
    r.detail().addField(QStringLiteral("ETIQUETA"), mm(60), 0, mm(40), mm(4));
    r.detail().addField(QStringLiteral("PECAS"), mm(50), 0, mm(10), mm(4))->setAlignment(Qt::AlignRight);
    r.detail().addField(QStringLiteral("DESCRICAO"), mm(15), 0, mm(30), mm(4));
    r.detail().addField(QStringLiteral("CODIGO"), 0, 0, mm(12), mm(4));
    r.setPipeline(&data);
    r.setDeviceType(DeviceType::PdfFile);
    const QString file = dir.filePath(QStringLiteral("linhas.pdf"));
    r.setOutputFileName(file);
    r.print();

    expectSilentPoppler(file);
    const auto raw = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    ASSERT_EQ(raw.exitCode, 0);
    QStringList lines = raw.out.split(u'\n');
    for (QString& l : lines)
        l = l.simplified();
    lines.removeAll(QString());
    EXPECT_EQ(lines.join(u'|').toStdString(),
              "1001 PICANHA BOVINA 6 24030110010000023002|1002 ALCATRA 12 24030210010000011002");
}

}  // namespace
