// The base window hierarchy: toolbar strip and buttons, Esc through Sair1, Enter as Tab
// and its exceptions, B_LocalizaClick ending a pending edit.

#include "forms/beep.h"
#include "forms/consult_form5.h"
#include "forms/dbgrid.h"
#include "forms/numedit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace forms;

namespace {

// Pins down the look and the key handling of the base windows: exact toolbar geometry and button
// properties, then where Enter and Esc lead from each kind of control. Expected buttons are
// written as rows like this one, and expectButtons compares them with the buttons it finds by
// object name. The tests of Enter share a fixture that holds one control of each kind and counts
// beeps through a replaced handler. Tests that send keys make their window active first, because a
// widget has the keyboard focus only in an active window.
struct ButtonRow {
    const char* name;
    const char* caption;
    const char* hint;
    int left;
    bool visible;
};

// Checks only the buttons that have a row; an extra button on the form goes unnoticed. A missing
// button ends this function, not the calling test, so the rows after it are skipped and the test
// goes on.
void expectButtons(QWidget* form, std::initializer_list<ButtonRow> rows)
{
    for (const ButtonRow& r : rows) {
        // Adds the button's name to any failure below, which would otherwise point at the same
        // line for every row.
        SCOPED_TRACE(r.name);
        auto* b = form->findChild<QToolButton*>(QString::fromUtf8(r.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(r.caption));
        // A button whose hint must not pop up has an empty tool tip and keeps the text in its
        // "hint" property, as B_Localiza does.
        const QString hint = b->toolTip().isEmpty() ? b->property("hint").toString() : b->toolTip();
        EXPECT_EQ(hint, QString::fromUtf8(r.hint));
        // Buttons are all 65 by 26 at the top of the bar, so a row gives only the left edge.
        // B_Localiza at 74 ends where b_detalhe begins: 74 + 65 = 139.
        EXPECT_EQ(b->geometry(), QRect(r.left, 0, 65, 26));
        // isVisibleTo tells whether the button would show if the form did, so it works on forms
        // that were not shown; isVisible would be false for every button there.
        EXPECT_EQ(b->isVisibleTo(form), r.visible);
        EXPECT_TRUE(b->autoRaise()) << "flat";
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
}

TEST(BaseForms, GlobalFormStrip)
{
    TF_Global_Form5 f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(f.size(), QSize(398, 210));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "not sizeable";
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.Panel_ToolBar->geometry(), QRect(0, 0, 398, 37));
    EXPECT_EQ(f.Panel_TopToolBar->geometry(), QRect(0, 0, 398, 5));
    EXPECT_EQ(f.ToolBar1->geometry(), QRect(0, 5, 398, 30));
    EXPECT_EQ(f.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    // QRect::bottom() is top + height - 1, so 36 is the last pixel row of a strip 37 high, and the
    // client area begins at 37.
    EXPECT_EQ(f.Bevel_Panel->geometry().bottom(), 36);
    EXPECT_EQ(f.clientArea()->geometry().top(), 37);
    EXPECT_TRUE(f.ToolBar1->findChildren<QToolButton*>().isEmpty());
}

TEST(BaseForms, SingleAndConsultButtons)
{
    TF_Single_Form5 single;
    EXPECT_NE(single.minimumSize(), single.maximumSize()) << "sizeable";
    expectButtons(&single, {{"B_Sair", "&Sair", "Fechar a tela", 1, true}});
    EXPECT_EQ(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(single.Sair1->text(), QStringLiteral("&Sair"));

    TF_Consult_Form5 consult;
    EXPECT_EQ(consult.windowTitle(), QStringLiteral("F_Consult_Form5"));
    EXPECT_TRUE(consult.windowFlags() & Qt::WindowMaximizeButtonHint);
    expectButtons(&consult, {
                                {"B_Sair", "&Sair", "Fechar a janela", 1, true},
                                {"B_Localiza", "&Localizar", "Localiza um registro", 74, true},
                                {"b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado", 139, true},
                                {"b_imprime", "&Imprime", "Imprimir os dados da consulta", 204, true},
                                {"b_grafico", "&Gráfico", "Exibir o gráfico da consulta", 269, false},
                            });
    EXPECT_TRUE(consult.B_Localiza->toolTip().isEmpty()) << "hint not shown";
    // The gap between two buttons: B_Sair covers 1 to 65, this one 66 to 73, and B_Localiza starts
    // at 74.
    EXPECT_EQ(consult.ToolButton1->geometry(), QRect(66, 0, 8, 26));
}

// A window with one control of each kind that Enter treats differently.
class EnterForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is shared by the whole program and this one captures the fixture, so
        // TearDown has to put the previous one back before the fixture is gone.
        previousBeep_ = setBeepHandler([this] { ++beeps; });
        form = std::make_unique<TF_Single_Form5>();
        auto* layout = new QVBoxLayout(form->clientArea());
        // Qt chains the tab order by creation, not by layout, so the order of these lines decides
        // where Enter leads: edit, number, memo, grid, plain, after.
        edit = new QLineEdit(form->clientArea());
        edit->setObjectName(QStringLiteral("Edit1"));
        number = new TNumEdit(form->clientArea());
        number->setObjectName(QStringLiteral("nEdit1"));
        memo = new QPlainTextEdit(form->clientArea());
        grid = new TDBGrid(form->clientArea());
        plain = new QTableView(form->clientArea());
        after = new QLineEdit(form->clientArea());
        after->setObjectName(QStringLiteral("Edit2"));
        // The data-aware grid reads a real model; three columns are enough to wrap.
        auto* items = new QStandardItemModel(2, 3, plain);
        plain->setModel(items);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, number, memo, grid, plain, after})
            layout->addWidget(w);
        form->resize(500, 600);
        form->show();
        QApplication::setActiveWindow(form.get());
        // If the window does not become active, the test body is skipped, but TearDown still runs
        // and restores the beep handler.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The window goes first, so that a beep during its destruction would still reach the
        // counter.
        form.reset();
        setBeepHandler(previousBeep_);
    }

    std::unique_ptr<TF_Single_Form5> form;
    QLineEdit* edit = nullptr;
    TNumEdit* number = nullptr;
    QPlainTextEdit* memo = nullptr;
    TDBGrid* grid = nullptr;
    QTableView* plain = nullptr;
    QLineEdit* after = nullptr;
    int beeps = 0;

private:
    std::function<void()> previousBeep_;
};

TEST_F(EnterForm, EnterMovesOnFromSingleLineControls)
{
    edit->setFocus();
    edit->setText(QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    // The keypad's Enter has a key code of its own, so both keys need a check.
    QTest::keyClick(number, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(beeps, 0);
}

TEST_F(EnterForm, EnterInMultiLineTextBreaksTheLine)
{
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("ab"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("cd"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ab\ncd"));
    EXPECT_TRUE(memo->hasFocus());
}

TEST_F(EnterForm, EnterInOtherGridsMovesTheFocusOut)
{
    plain->setFocus();
    // Starts in the last of the columns 0 to 2. A TDBGrid would wrap to its first column here; a
    // plain table has to give up the focus.
    plain->setCurrentIndex(plain->model()->index(0, 2));
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
}

TEST_F(EnterForm, EscClosesANonModalWindowAndCancelsAModalOne)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    // Made after the first Esc, so that it counts only the end of the modal run.
    QSignalSpy finished(form.get(), &QDialog::finished);
    // open() shows the dialog as modal and returns at once, so the test can send its keys without
    // a nested loop.
    form->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

// Counts the call and does not pass it to the base class, so nothing in the handler closes the
// window.
class CountingForm : public TF_Single_Form5 {
public:
    int clicks = 0;
    void B_SairClick() override { ++clicks; }
};

TEST(BaseForms, EscDoesWhatTheButtonDoes)
{
    CountingForm f;
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    // One call and a window still open show that Esc goes through the virtual B_SairClick alone;
    // QDialog's own answer to Esc would have hidden the window.
    EXPECT_EQ(f.clicks, 1);
    EXPECT_TRUE(f.isVisible());
}

TEST(BaseForms, LocalizaEndsThePendingEdit)
{
    TF_Consult_Form5 f;
    auto* layout = new QVBoxLayout(f.clientArea());
    auto* number = new TNumEdit(f.clientArea());
    auto* other = new QLineEdit(f.clientArea());
    layout->addWidget(number);
    layout->addWidget(other);
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The focus is put elsewhere first, because setFocus on a control that already has it does
    // nothing and number would not be entered anew.
    other->setFocus();
    number->setFocus(Qt::TabFocusReason);
    QSignalSpy exits(number, &TNumEdit::OnExit);
    // A QToolButton does not take the focus on a mouse click by default, so the exit counted below
    // has to come from the click's handler clearing it.
    QTest::mouseClick(f.B_Localiza, Qt::LeftButton);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

}  // namespace
