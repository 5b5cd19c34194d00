// The print form base: guard against a second click, Enter handling, toolbar languages.

#include "printing_fixture.h"

#include "platform/i18n/dispatcher.h"
#include "printing/preview.h"
#include "printing/print_form5.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace printingtest;
using printing::TF_Print_Form5;

namespace {

// A report window: one handler for both buttons, told apart by the sender.
class ReportWindow : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    void B_VisualizaClick(QObject* sender) override { handle(sender); }
    void B_ImprimeClick(QObject* sender) override
    {
        TF_Print_Form5::B_ImprimeClick(sender);
        handle(sender);
    }
    std::function<void(QObject*)> onClick;
    std::vector<QObject*> senders;

private:
    void handle(QObject* sender)
    {
        senders.push_back(sender);
        if (onClick)
            onClick(sender);
    }
};

TEST(PrintForm, ToolbarFollowsTheDispatchersLanguage)
{
    platform::i18n::Dispatcher dispatcher;
    TF_Print_Form5 form(nullptr, &dispatcher);
    struct Row {
        int language;
        const char16_t *title, *view, *viewHint, *print, *exit, *exitHint;
    };
    const Row rows[] = {
        {2, u"Reporte", u"&Ver", u"Vea el informe en video", u"&Imprime", u"&Salir", u"Cierre la ventana"},
        {3, u"Report", u"&View", u"View the report on video", u"&Print", u"E&xit", u"Close the window"},
        {1, u"Relatorio", u"&Visualiza", u"Exibir o relatório em vídeo", u"&Imprime", u"&Sair", u"Fechar a janela"},
    };
    for (const Row& r : rows) {
        dispatcher.setActiveLanguage(r.language);
        EXPECT_EQ(form.windowTitle(), QString::fromUtf16(r.title));
        EXPECT_EQ(form.B_Visualiza->text(), QString::fromUtf16(r.view));
        EXPECT_EQ(form.B_Visualiza->toolTip(), QString::fromUtf16(r.viewHint));
        EXPECT_EQ(form.B_Imprime->text(), QString::fromUtf16(r.print));
        EXPECT_EQ(form.B_Sair->text(), QString::fromUtf16(r.exit));
        EXPECT_EQ(form.B_Sair->toolTip(), QString::fromUtf16(r.exitHint));
    }
    EXPECT_FALSE(form.B_Envia->isVisibleTo(&form));
    EXPECT_FALSE(form.B_Exportar->isVisibleTo(&form));
}

// A click on print while the preview opened by visualize is still running does nothing and
// shows nothing; once the preview is closed the buttons work again.
TEST(PrintForm, SecondClickWhileThePreviewRunsIsIgnored)
{
    MessageScope messages;
    SampleReport sample(30);
    ReportWindow form;
    form.show();
    bool previewSeen = false;
    form.onClick = [&](QObject* sender) {
        if (sender != form.B_Visualiza)
            return;
        QTimer::singleShot(100, [&] {
            previewSeen = printing::F_Preview && printing::F_Preview->isVisible();
            form.B_Imprime->click();  // ignored: the first handler still runs
            form.B_Visualiza->click();
            EXPECT_TRUE(form.botaoClicado());
            printing::F_Preview->B_Sair->click();
        });
        form.Preview(sender, sample.report);
    };
    form.B_Visualiza->click();
    EXPECT_TRUE(previewSeen);
    ASSERT_EQ(form.senders.size(), 1u);
    EXPECT_EQ(form.senders[0], form.B_Visualiza);
    EXPECT_TRUE(messages.service->shown.empty());
    EXPECT_FALSE(form.botaoClicado());
    EXPECT_TRUE(printing::F_Preview.isNull());  // released after the call

    form.onClick = nullptr;
    form.B_Imprime->click();
    ASSERT_EQ(form.senders.size(), 2u);
    EXPECT_EQ(form.senders[1], form.B_Imprime);
}

// The guard is released when the handler fails; the failure reaches the exception handler.
TEST(PrintForm, GuardReleasedWhenTheHandlerThrows)
{
    MessageScope messages;
    ReportWindow form;
    form.onClick = [](QObject*) { throw std::runtime_error("falhou"); };
    form.B_Imprime->click();
    EXPECT_FALSE(form.botaoClicado());
    ASSERT_EQ(messages.service->shown.size(), 1u);
    EXPECT_TRUE(messages.service->shown[0].text.contains(QStringLiteral("falhou")));
    form.onClick = nullptr;
    form.B_Imprime->click();
    EXPECT_EQ(form.senders.size(), 2u);
}

// Enter: next control in an edit (key swallowed), next column in a grid (first after the
// last), a line break in a multi-line box.
TEST(PrintForm, EnterMovesOnExceptInGridsAndMemos)
{
    TF_Print_Form5 form;
    auto* layout = new QVBoxLayout(form.clientArea());
    auto* first = new QLineEdit(form.clientArea());
    auto* second = new QLineEdit(form.clientArea());
    auto* memo = new QPlainTextEdit(form.clientArea());
    auto* grid = new QTableView(form.clientArea());
    QStandardItemModel model(2, 3);
    grid->setModel(&model);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(memo),
                       static_cast<QWidget*>(grid)})
        layout->addWidget(w);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), second);

    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), memo);

    grid->setFocus();
    grid->setCurrentIndex(model.index(1, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

}  // namespace
