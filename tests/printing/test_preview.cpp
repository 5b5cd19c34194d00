// The preview window driven headless: generation once, page box and its keys, zoom list,
// printing from the preview.

#include "printing_fixture.h"

#include "forms/numedit.h"
#include "platform/report/devices.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace printingtest;
using platform::report::ReportViewer;
using printing::TF_Preview;

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preview.resize(1000, 700);
        preview.open(&sample.report);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        preview.activateWindow();
        QApplication::processEvents();
        // Let the background layout finish.
        for (int i = 0; i < 200 && viewer()->generating(); ++i)
            QTest::qWait(10);
    }
    ReportViewer* viewer() { return preview.ppViewer1; }
    QScrollBar* vbar() { return viewer()->verticalScrollBar(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(preview.NumEdit1, k, m); }
    void chooseZoom(const QString& item)
    {
        preview.AdrockComboBox1->setCurrentText(item);
        emit preview.AdrockComboBox1->activated(preview.AdrockComboBox1->currentIndex());
    }

    SampleReport sample{300};  // 6 pages
    TF_Preview preview;
};

TEST_F(PreviewTest, OpeningGeneratesOnceAndFocusesThePageBox)
{
    EXPECT_EQ(QApplication::focusWidget(), preview.NumEdit1);
    EXPECT_TRUE(preview.executed());
    EXPECT_EQ(viewer()->generationCount(), 1);
    EXPECT_EQ(viewer()->pageCount(), 6);
    EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 1 de 6"));
    EXPECT_EQ(preview.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(viewer()->zoomSetting(), ReportViewer::ZoomSetting::PageWidth);

    // Focus leaves and comes back, a zoom is chosen (which focuses the box): no new layout.
    preview.AdrockComboBox1->setFocus();
    preview.NumEdit1->setFocus();
    chooseZoom(QStringLiteral("50%"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), preview.NumEdit1);
    EXPECT_EQ(viewer()->generationCount(), 1);
}

TEST_F(PreviewTest, ZoomItems)
{
    chooseZoom(QStringLiteral("Tamanho Normal"));
    const double normal = viewer()->scale();
    chooseZoom(QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(viewer()->scale(), normal);
    EXPECT_EQ(viewer()->zoomPercentage(), 100);
    chooseZoom(QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(viewer()->scale(), normal / 2);
    chooseZoom(QStringLiteral("Página Inteira"));
    EXPECT_EQ(viewer()->zoomSetting(), ReportViewer::ZoomSetting::WholePage);
    // The whole page fits: nothing to scroll.
    EXPECT_EQ(vbar()->maximum(), 0);
    chooseZoom(QStringLiteral("Largura da Página"));
    EXPECT_EQ(viewer()->zoomSetting(), ReportViewer::ZoomSetting::PageWidth);
    EXPECT_GT(vbar()->maximum(), 0);
}

// A page typed over the box's text, from the page shown before, and Enter: the page the
// viewer shows, and the box and the status line telling that page whatever was typed.
struct TypedPage {
    const char* name;
    int from;
    const char* typed;
    int shown;
};

class TypedPageTest : public PreviewTest, public ::testing::WithParamInterface<TypedPage> {};

TEST_P(TypedPageTest, EnterGoesThereAndTheBoxTellsThePageShown)
{
    const TypedPage& c = GetParam();
    viewer()->gotoPage(c.from);
    preview.NumEdit1->selectAll();
    QTest::keyClicks(preview.NumEdit1, QString::fromUtf8(c.typed));
    key(Qt::Key_Return);
    EXPECT_EQ(viewer()->absolutePageNo(), c.shown);
    EXPECT_EQ(QApplication::focusWidget(), preview.NumEdit1);
    EXPECT_EQ(preview.NumEdit1->text(), QString::number(c.shown));
    EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página %1 de 6").arg(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Pages, TypedPageTest,
                         ::testing::Values(TypedPage{"a_page_of_the_report", 1, "5", 5},
                                           TypedPage{"past_the_last_page", 2, "99", 6},
                                           TypedPage{"past_the_last_page_from_the_last", 6, "99", 6},
                                           TypedPage{"page_zero_on_the_first", 1, "0", 1},
                                           TypedPage{"a_negative_page", 3, "-4", 1},
                                           TypedPage{"a_negative_page_on_the_first", 1, "-4", 1},
                                           TypedPage{"more_digits_than_the_box_holds", 2, "99999999999", 6},
                                           TypedPage{"emptied", 4, "\b", 1}),
                         [](const ::testing::TestParamInfo<TypedPage>& i) { return std::string(i.param.name); });

TEST_F(PreviewTest, PageKeysCrossPageBoundaries)
{
    viewer()->gotoPage(2);
    vbar()->setValue(vbar()->maximum());
    key(Qt::Key_PageDown);
    EXPECT_EQ(viewer()->absolutePageNo(), 3);
    EXPECT_EQ(vbar()->value(), 0);
    EXPECT_EQ(static_cast<int>(preview.NumEdit1->value()), 3);
    key(Qt::Key_PageUp);
    EXPECT_EQ(viewer()->absolutePageNo(), 2);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    // Inside a page: ten steps.
    const int before = vbar()->value();
    key(Qt::Key_PageUp);
    EXPECT_EQ(viewer()->absolutePageNo(), 2);
    EXPECT_EQ(vbar()->value(), std::max(0, before - 10 * vbar()->singleStep()));
    key(Qt::Key_Down);
    EXPECT_EQ(vbar()->value(), std::max(0, before - 10 * vbar()->singleStep()) + vbar()->singleStep());
}

TEST_F(PreviewTest, HomeAndEndWithAndWithoutCtrl)
{
    viewer()->gotoPage(3);
    vbar()->setValue(0);
    key(Qt::Key_End);
    EXPECT_EQ(viewer()->absolutePageNo(), 3);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(viewer()->absolutePageNo(), 3);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer()->absolutePageNo(), 6);
    key(Qt::Key_Home);
    EXPECT_EQ(viewer()->absolutePageNo(), 6);
    EXPECT_EQ(vbar()->value(), 0);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer()->absolutePageNo(), 1);
}

TEST_F(PreviewTest, ButtonsAndShortcuts)
{
    preview.SpeedButton6->click();
    EXPECT_EQ(viewer()->absolutePageNo(), 6);
    preview.SpeedButton4->click();
    EXPECT_EQ(viewer()->absolutePageNo(), 5);
    preview.SpeedButton3->click();
    EXPECT_EQ(viewer()->absolutePageNo(), 1);
    preview.SpeedButton5->click();
    EXPECT_EQ(viewer()->absolutePageNo(), 2);
    EXPECT_EQ(static_cast<int>(preview.NumEdit1->value()), 2);

    // Typed while the page box has the focus (where an edit would take Ctrl+Z as undo).
    ASSERT_EQ(QApplication::focusWidget(), preview.NumEdit1);
    QTest::keyClick(preview.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), preview.AdrockComboBox1);
    QTest::keyClick(preview.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), preview.NumEdit1);
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

// Whatever road leads to another page, it is shown from its top: the scroll position of the
// page before (its bottom, after End) is not carried over.
TEST_F(PreviewTest, ANewPageStartsAtItsTop)
{
    struct Road {
        const char* name;
        std::function<void()> go;
        int page;
    };
    const std::vector<Road> roads = {
        {"next button", [&] { preview.SpeedButton5->click(); }, 3},
        {"previous button", [&] { preview.SpeedButton4->click(); }, 2},
        {"last button", [&] { preview.SpeedButton6->click(); }, 6},
        {"first button", [&] { preview.SpeedButton3->click(); }, 1},
        {"ctrl+end", [&] { key(Qt::Key_End, Qt::ControlModifier); }, 6},
        {"ctrl+home", [&] { key(Qt::Key_Home, Qt::ControlModifier); }, 1},
        {"typed page",
         [&] {
             preview.NumEdit1->selectAll();
             QTest::keyClicks(preview.NumEdit1, QStringLiteral("4"));
             key(Qt::Key_Return);
         },
         4},
    };
    viewer()->gotoPage(2);
    for (const Road& road : roads) {
        key(Qt::Key_End);  // the bottom of the current page
        ASSERT_GT(vbar()->value(), 0) << road.name;
        road.go();
        EXPECT_EQ(viewer()->absolutePageNo(), road.page) << road.name;
        EXPECT_EQ(vbar()->value(), 0) << road.name;
    }
    // Staying on the page keeps the position.
    key(Qt::Key_End);
    const int bottom = vbar()->value();
    key(Qt::Key_Return);
    EXPECT_EQ(viewer()->absolutePageNo(), 4);
    EXPECT_EQ(vbar()->value(), bottom);
}

// Esc while the zoom list is open closes the list only; the next Esc closes the preview.
TEST_F(PreviewTest, EscOnAnOpenZoomListClosesOnlyTheList)
{
    QComboBox* zoom = preview.AdrockComboBox1;
    for (int round = 0; round < 3; ++round) {
        zoom->setFocus();
        zoom->showPopup();
        QWidget* list = zoom->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window())) << round;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(list->window()->isVisible()) << round;
        EXPECT_TRUE(preview.isVisible()) << round;
    }
    QTest::keyClick(zoom, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

// Printing from the preview prints the pages already laid out, through the print dialog.
TEST_F(PreviewTest, PrintFromThePreview)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("impresso.pdf"));
    int dialogs = 0;
    platform::report::setPrintDialogProvider([&](QPrinter& printer, int pages) {
        ++dialogs;
        EXPECT_EQ(pages, 6);
        printer.setOutputFormat(QPrinter::PdfFormat);  // the dialog's "print to file"
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    platform::report::setPrintDialogProvider(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(viewer()->generationCount(), 1);
    const QStringList lines = pdfLines(file);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.filter(QStringLiteral("Página ")),
              (QStringList{QStringLiteral("DORVELAN - Software Página 2 de 6"),
                           QStringLiteral("DORVELAN - Software Página 3 de 6")}));
}

// The print dialog's copies, collation and page order reach the file: Qt leaves them to
// the application when the printer (here its PDF engine) makes no copies of its own.
TEST_F(PreviewTest, PrintHonoursCopiesCollationAndOrder)
{
    struct Case {
        int copies;
        bool collate;
        bool lastFirst;
        std::vector<int> pages;
    };
    const std::vector<Case> cases = {
        {1, false, false, {2, 3}},       {1, false, true, {3, 2}},      {2, true, false, {2, 3, 2, 3}},
        {2, false, false, {2, 2, 3, 3}}, {2, true, true, {3, 2, 3, 2}}, {3, false, true, {3, 3, 3, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("copias.pdf"));
        platform::report::setPrintDialogProvider([&](QPrinter& printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(c.collate);
            printer.setPageOrder(c.lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
            return true;
        });
        QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        platform::report::setPrintDialogProvider(nullptr);
        QStringList expected;
        for (int page : c.pages)
            expected << QStringLiteral("DORVELAN - Software Página %1 de 6").arg(page);
        EXPECT_EQ(pdfLines(file).filter(QStringLiteral("Página ")), expected)
            << c.copies << " cópias, agrupar " << c.collate << ", inverter " << c.lastFirst;
    }
}

// Qt keeps each pixmap painted from an icon in its pixmap cache under the icon's key, so a
// preview per print must paint with the icons the previews before it used: icons of their
// own leave one more set of cache entries behind with every print.
TEST(PreviewIcons, EveryPreviewPaintsWithTheSameIcons)
{
    const std::vector<QToolButton* TF_Preview::*> buttons = {&TF_Preview::B_Sair,       &TF_Preview::B_Imprime,
                                                             &TF_Preview::SpeedButton3, &TF_Preview::SpeedButton4,
                                                             &TF_Preview::SpeedButton5, &TF_Preview::SpeedButton6};
    TF_Preview first;
    for (QToolButton* TF_Preview::*button : buttons) {
        const QIcon icon = (first.*button)->icon();
        ASSERT_FALSE(icon.isNull()) << (first.*button)->objectName().toStdString();
        TF_Preview next;
        EXPECT_EQ((next.*button)->icon().cacheKey(), icon.cacheKey()) << (first.*button)->objectName().toStdString();
    }
}

}  // namespace
