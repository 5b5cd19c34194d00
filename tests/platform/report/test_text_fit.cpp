// Single-line texts wider than their box: printed smaller so they stay inside it (and out
// of the next column), cut at the box's edge below the smallest size; memos still wrap.
// Checked on the display lists and on a written PDF read back with pdftotext.

#include "platform/format/format.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/report.h"
#include "platform/report/text.h"
#include "platform/report/units.h"

#include "report_test_support.h"

#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace platform::report;

namespace {

const QString kWeight = QStringLiteral("#,0.000;-#,0.000");

// A text op as drawn: its box, font and where its glyphs start and end.
struct Drawn {
    QString text;
    QFont font;
    double boxLeft, boxRight, left, right, baseline;
};

std::vector<Drawn> drawnTexts(const Document& doc, int page)
{
    std::vector<Drawn> out;
    const Page& p = doc.pages.at(page);
    for (const Op& op : p.ops) {
        if (op.kind != Op::Text)
            continue;
        const QFont& font = doc.fonts.at(op.font);
        const QFontMetricsF fm(font, referenceDevice());
        const QString text = p.textOf(op).toString();
        const double advance = fm.horizontalAdvance(text);
        double x = op.x;
        if (op.flags & Qt::AlignRight)
            x = op.x + op.w - advance;
        else if (op.flags & Qt::AlignHCenter)
            x = op.x + (op.w - advance) / 2;
        out.push_back({text, font, op.x, op.x + op.w, x, x + advance, op.y + fm.ascent()});
    }
    return out;
}

const Drawn* find(const std::vector<Drawn>& texts, const QString& text)
{
    for (const Drawn& d : texts)
        if (d.text == text)
            return &d;
    return nullptr;
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        installFontSubstitutions();
    }

    // The grand-total line of a shipping listing: three right-aligned sums in neighbouring
    // columns, boxes sized for thousands, fed totals in the millions.
    void totalsReport(Report& r, MemoryPipeline& data, bool shrink)
    {
        r.page().setMargins(mm(6.35), mm(6.35), mm(6.35), mm(6.35));
        r.setPipeline(&data);
        r.detail().setHeight(0);
        Band& s = r.summary();
        s.setHeight(mm(5));
        s.addLabel(QStringLiteral("Total Geral:"), mm(9.5), mm(2), mm(40), mm(3))->setFont(7, true);
        const struct {
            const char* field;
            double left, width;
            bool weight;
        } cols[] = {{"PESO", 60.9, 11.1, true}, {"PESO_BRUTO", 72.8, 14.0, true}, {"QTDE", 87.6, 7.1, false}};
        for (const auto& c : cols) {
            Calc* sum = s.addSum(QString::fromLatin1(c.field), nullptr, mm(c.left), mm(2), mm(c.width), mm(3));
            sum->setFont(7, true);
            sum->setShrinkToFit(shrink);
            if (c.weight)
                sum->setDisplayFormat(kWeight);
        }
        data.addRow({1199000.0, 1249000.0, 399999});
    }

    static MemoryPipeline totalsData()
    {
        return MemoryPipeline({QStringLiteral("PESO"), QStringLiteral("PESO_BRUTO"), QStringLiteral("QTDE")});
    }
};

TEST_F(TextFitTest, WideTotalsShrinkIntoTheirBoxesOnTheLabelsBaseline)
{
    MemoryPipeline data = totalsData();
    Report r;
    totalsReport(r, data, true);
    Generator gen(r);
    gen.run();
    const auto texts = drawnTexts(gen.document(), 0);
    const Drawn* label = find(texts, QStringLiteral("Total Geral:"));
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->font.pointSizeF(), 7.0);

    const QString figures[] = {QStringLiteral("1.199.000,000"), QStringLiteral("1.249.000,000"),
                               QStringLiteral("399999")};
    double previousRight = label->right;
    for (const QString& figure : figures) {
        SCOPED_TRACE(figure.toStdString());
        const Drawn* d = find(texts, figure);
        ASSERT_NE(d, nullptr) << "the whole figure is printed";
        const double size = d->font.pointSizeF();
        EXPECT_LT(size, 7.0);
        EXPECT_GE(size, 4.0);
        EXPECT_EQ(size * 4, std::floor(size * 4)) << size << " pt is not a quarter-point step";
        EXPECT_TRUE(d->font.bold());
        // Right-aligned, ending at its box's right edge and starting inside the box.
        EXPECT_NEAR(d->right, d->boxRight, 0.01);
        EXPECT_GE(d->left, d->boxLeft);
        EXPECT_GT(d->left, previousRight) << "runs into the column on its left";
        // Largest step that fits: a quarter point more would overflow.
        QFont bigger = d->font;
        bigger.setPointSizeF(size + 0.25);
        EXPECT_GT(QFontMetricsF(bigger, referenceDevice()).horizontalAdvance(figure), d->boxRight - d->boxLeft);
        EXPECT_NEAR(d->baseline, label->baseline, 0.5);
        previousRight = d->right;
    }
}

// Left, right and centred texts keep their anchor; the size only shrinks when needed.
TEST_F(TextFitTest, AlignmentIsKeptAndFittingTextsKeepTheirFont)
{
    const struct {
        const char* name;
        Qt::Alignment align;
    } aligns[] = {{"left", Qt::AlignLeft}, {"right", Qt::AlignRight}, {"centre", Qt::AlignHCenter}};
    const QString wide = QStringLiteral("Frigorífico Central de Distribuição");
    const QString narrow = QStringLiteral("Doca 3");
    for (const auto& a : aligns) {
        SCOPED_TRACE(a.name);
        Report r;
        r.title().setHeight(mm(10));
        for (const QString& text : {wide, narrow}) {
            Label* l = r.title().addLabel(text, mm(20), text == wide ? 0 : mm(5), mm(30), mm(4));
            l->setFont(9);
            l->setAlignment(a.align);
        }
        Generator gen(r);
        gen.run();
        const auto texts = drawnTexts(gen.document(), 0);
        const Drawn* w = find(texts, wide);
        const Drawn* n = find(texts, narrow);
        ASSERT_TRUE(w && n);
        EXPECT_LT(w->font.pointSizeF(), 9.0);
        EXPECT_GE(w->left, w->boxLeft);
        EXPECT_LE(w->right, w->boxRight + 0.01);
        if (a.align & Qt::AlignLeft) {
            EXPECT_DOUBLE_EQ(w->left, w->boxLeft);
        } else if (a.align & Qt::AlignRight) {
            EXPECT_NEAR(w->right, w->boxRight, 0.01);
        } else {
            EXPECT_NEAR((w->left + w->right) / 2, (w->boxLeft + w->boxRight) / 2, 0.01);
        }
        EXPECT_DOUBLE_EQ(n->font.pointSizeF(), 9.0);
        EXPECT_EQ(gen.document().fonts.size(), 2u);
    }
}

// Below the smallest size the text is cut at the box's edge: the side it is aligned to
// stays, and no further character would fit.
TEST_F(TextFitTest, BelowTheSmallestSizeTheTextIsCutAtTheBox)
{
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const struct {
        const char* name;
        Qt::Alignment align;
        bool keepsStart;
    } cases[] = {{"left keeps the start", Qt::AlignLeft, true}, {"right keeps the end", Qt::AlignRight, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.title().setHeight(mm(5));
        Label* l = r.title().addLabel(text, 0, 0, mm(15), mm(4));
        l->setFont(10);
        l->setAlignment(c.align);
        Generator gen(r);
        gen.run();
        const auto texts = drawnTexts(gen.document(), 0);
        ASSERT_EQ(texts.size(), 1u);
        const Drawn& d = texts[0];
        EXPECT_DOUBLE_EQ(d.font.pointSizeF(), 4.0);
        ASSERT_FALSE(d.text.isEmpty());
        ASSERT_LT(d.text.size(), text.size());
        EXPECT_TRUE(c.keepsStart ? text.startsWith(d.text) : text.endsWith(d.text)) << d.text.toStdString();
        EXPECT_LE(d.right - d.left, d.boxRight - d.boxLeft);
        const QString oneMore = c.keepsStart ? text.left(d.text.size() + 1) : text.right(d.text.size() + 1);
        EXPECT_GT(QFontMetricsF(d.font, referenceDevice()).horizontalAdvance(oneMore), d.boxRight - d.boxLeft);
    }
}

// Turned off, the text keeps its size and overflows; memos wrap instead of shrinking.
TEST_F(TextFitTest, OptOutAndMemosKeepTheirSize)
{
    Report r;
    r.title().setHeight(mm(20));
    const QString text = QStringLiteral("Observação longa demais para a caixa");
    Label* l = r.title().addLabel(text, 0, 0, mm(20), mm(4));
    l->setFont(9);
    l->setShrinkToFit(false);
    Memo* m = r.title().add<Memo>();
    m->setText(text);
    m->setGeometry(0, mm(5), mm(20), mm(4));
    m->setFont(9);
    Generator gen(r);
    gen.run();
    const auto texts = drawnTexts(gen.document(), 0);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, text);
    EXPECT_GT(texts[0].right, texts[0].boxRight);
    for (const Drawn& d : texts)
        EXPECT_DOUBLE_EQ(d.font.pointSizeF(), 9.0) << d.text.toStdString();
    EXPECT_EQ(gen.document().fonts.size(), 1u);
}

// Names and descriptions may ask to be cut instead: same font, whole characters up to the
// box's edge on the side the text is aligned to.
TEST_F(TextFitTest, CutKeepsTheFontAndTheAlignedEnd)
{
    const QString text = QStringLiteral("PICANHA BOVINA RESFRIADA EMBALADA A VÁCUO");
    for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight}) {
        Report r;
        r.title().setHeight(mm(10));
        Label* l = r.title().addLabel(text, mm(10), 0, mm(25), mm(4));
        l->setFont(7);
        l->setAlignment(align);
        l->setShrinkToFit(false);
        l->setCutToFit(true);
        Generator gen(r);
        gen.run();
        const auto texts = drawnTexts(gen.document(), 0);
        ASSERT_EQ(texts.size(), 1u);
        const Drawn& d = texts[0];
        SCOPED_TRACE(d.text.toStdString());
        EXPECT_DOUBLE_EQ(d.font.pointSizeF(), 7.0);
        EXPECT_GT(d.text.size(), 5);
        EXPECT_LT(d.text.size(), text.size());
        EXPECT_TRUE(align == Qt::AlignLeft ? text.startsWith(d.text) : text.endsWith(d.text));
        EXPECT_GE(d.left, d.boxLeft - 0.5);
        EXPECT_LE(d.right, d.boxRight + 0.5);
        // One more character would not have fitted.
        const QFontMetricsF fm(d.font, referenceDevice());
        const QString longer = align == Qt::AlignLeft ? text.left(d.text.size() + 1) : text.right(d.text.size() + 1);
        EXPECT_GT(fm.horizontalAdvance(longer), d.boxRight - d.boxLeft);
    }
}

// Long titles and texts outside Latin-1 (measured whole, a character of two UTF-16 units
// among them) are cut at the same place a character-by-character cut stops: whole
// characters, the aligned end kept, centred texts cut evenly from both ends.
TEST_F(TextFitTest, CutOfLongAndWideTexts)
{
    // Numbered so that every piece of a dozen characters occurs once.
    QString title;
    for (int i = 0; title.size() < 50000; ++i)
        title += QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0'));
    const QString emoji = QStringLiteral("Lote 🐄 🐂 Boi gordo 🐄 abatido 🐂 no frigorífico");
    const struct {
        const char* name;
        QString text;
        Qt::Alignment align;
    } cases[] = {
        {"long, left", title, Qt::AlignLeft},         {"long, right", title, Qt::AlignRight},
        {"long, centred", title, Qt::AlignHCenter},   {"surrogates, left", emoji, Qt::AlignLeft},
        {"surrogates, right", emoji, Qt::AlignRight}, {"surrogates, centred", emoji, Qt::AlignHCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        r.title().setHeight(mm(10));
        Label* l = r.title().addLabel(c.text, mm(10), 0, mm(20), mm(4));
        l->setFont(7);
        l->setAlignment(c.align);
        l->setShrinkToFit(false);
        l->setCutToFit(true);
        Generator gen(r);
        gen.run();
        const auto texts = drawnTexts(gen.document(), 0);
        ASSERT_EQ(texts.size(), 1u);
        const Drawn& d = texts[0];
        const double box = d.boxRight - d.boxLeft;
        const QFontMetricsF fm(d.font, referenceDevice());
        EXPECT_LE(fm.horizontalAdvance(d.text), box + 0.5);
        ASSERT_GT(d.text.size(), 3);
        EXPECT_FALSE(d.text.front().isLowSurrogate());
        EXPECT_FALSE(d.text.back().isHighSurrogate());
        if (c.align == Qt::AlignLeft) {
            EXPECT_TRUE(c.text.startsWith(d.text));
            EXPECT_GT(fm.horizontalAdvance(c.text.left(d.text.size() + 1)), box);
        } else if (c.align == Qt::AlignRight) {
            EXPECT_TRUE(c.text.endsWith(d.text));
            EXPECT_GT(fm.horizontalAdvance(c.text.right(d.text.size() + 1)), box);
        } else {
            const qsizetype before = c.text.indexOf(d.text);
            ASSERT_GE(before, 0);
            const qsizetype after = c.text.size() - before - d.text.size();
            EXPECT_LE(std::abs(before - after), 2) << before << " " << after;
        }
    }
}

// Widths and cuts are remembered per text for the rows to come: the same names coming back
// row after row, in columns of other widths, alignments and fonts, and among texts that
// fit, are cut where a report printing each once cuts them.
TEST_F(TextFitTest, RepeatedTextsAreCutAsWhenMetFirst)
{
    const QStringList names = {QStringLiteral("PICANHA BOVINA RESFRIADA EMBALADA A VÁCUO"), QStringLiteral("ACÉM"),
                               QStringLiteral("FRALDINHA BOVINA CONGELADA EM PEÇAS"),
                               QStringLiteral("PICANHA BOVINA RESFRIADA EMBALADA A VÁCUO 2"),
                               QStringLiteral("PICANHA")};
    struct Column {
        double left, width;
        Qt::Alignment align;
        bool bold;
        bool shrink;
    };
    // Each column differs from the one before it in one thing only.
    const Column columns[] = {{5, 20, Qt::AlignLeft, false, false},     {30, 24, Qt::AlignLeft, false, false},
                              {60, 24, Qt::AlignLeft, true, false},     {90, 24, Qt::AlignRight, true, false},
                              {120, 24, Qt::AlignHCenter, true, false}, {150, 18, Qt::AlignLeft, false, true}};
    auto addColumn = [](Report& r, const Column& c) {
        DataField* f = r.detail().addField(QStringLiteral("NOME"), mm(c.left), 0, mm(c.width), mm(4));
        f->setFont(7, c.bold);
        f->setAlignment(c.align);
        f->setShrinkToFit(c.shrink);
        f->setCutToFit(true);
    };
    // Each name alone in each column alone: what a first meeting gives.
    std::map<QString, std::vector<QString>> alone;
    for (const QString& name : names) {
        for (const Column& c : columns) {
            Report r;
            MemoryPipeline data({QStringLiteral("NOME")});
            data.addRow({name});
            r.setPipeline(&data);
            r.detail().setHeight(mm(4));
            addColumn(r, c);
            Generator gen(r);
            gen.run();
            const auto texts = drawnTexts(gen.document(), 0);
            ASSERT_EQ(texts.size(), 1u) << name.toStdString();
            alone[name].push_back(texts[0].text);
        }
    }
    Report r;
    MemoryPipeline data({QStringLiteral("NOME")});
    std::vector<QString> order;
    for (int row = 0; row < 40; ++row) {
        order.push_back(names[(row * 3 + row / 5) % names.size()]);
        data.addRow({order.back()});
    }
    r.setPipeline(&data);
    r.detail().setHeight(mm(4));
    for (const Column& c : columns)
        addColumn(r, c);
    Generator gen(r);
    gen.run();
    std::size_t row = 0;
    for (int page = 0; page < gen.document().pageCount(); ++page) {
        const auto texts = drawnTexts(gen.document(), page);
        ASSERT_EQ(texts.size() % std::size(columns), 0u);
        for (std::size_t i = 0; i < texts.size(); ++i, row += i % std::size(columns) == 0) {
            ASSERT_LT(row, order.size());
            EXPECT_EQ(texts[i].text, alone[order[row]][i % std::size(columns)])
                << "row " << row << ", column " << i % std::size(columns);
        }
    }
    EXPECT_EQ(row, order.size());
}

// Texts of many different widths in one column add only a font per quarter point, not
// one per text.
TEST_F(TextFitTest, ShrunkSizesShareFonts)
{
    MemoryPipeline data({QStringLiteral("NOME")});
    for (int i = 0; i < 60; ++i)
        data.addRow({QStringLiteral("Frigorífico ") + QString(i, QLatin1Char('i'))});
    Report r;
    r.setPipeline(&data);
    r.detail().setHeight(mm(4));
    r.detail().addField(QStringLiteral("NOME"), 0, 0, mm(30), mm(3))->setFont(10);
    Generator gen(r);
    gen.run();
    const Document& doc = gen.document();
    int shrunk = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        for (const Drawn& d : drawnTexts(doc, p)) {
            EXPECT_LE(d.right - d.left, d.boxRight - d.boxLeft + 0.01) << d.text.toStdString();
            const double size = d.font.pointSizeF();
            EXPECT_EQ(size * 4, std::floor(size * 4)) << size;
            shrunk += size < 10.0 ? 1 : 0;
        }
    }
    EXPECT_GT(shrunk, 30);
    // 10 pt down to 4 pt in quarter points, and the item's own font.
    EXPECT_LE(doc.fonts.size(), static_cast<std::size_t>(1 + (10 - 4) * 4));
}

// In the file the three totals read back as three numbers; with shrinking off the same
// fixture prints them over each other, which is what the check must tell apart.
TEST_F(TextFitTest, PdfReadsNeighbouringTotalsAsSeparateNumbers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        bool shrink;
        bool separate;
    } cases[] = {{"shrunk", true, true}, {"overflowing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPipeline data = totalsData();
        Report r;
        totalsReport(r, data, c.shrink);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        writeReportPdf(r, file);
        const auto pages = reporttest::pdfPages(file);
        ASSERT_EQ(pages.size(), 1u);
        const QString line = pages[0].filter(QStringLiteral("Total Geral")).value(0);
        const bool separate = line.contains(QStringLiteral("1.199.000,000 1.249.000,000 399999"))
                              && line.endsWith(QStringLiteral("399999"));
        EXPECT_EQ(separate, c.separate) << line.toStdString();
    }
}

}  // namespace
