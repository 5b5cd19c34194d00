// The masked date edit on the roads beside the keyboard the window tests type on: its context
// menu, text written into it by other means, a pop-up taking the focus for a while, and the
// separators of the module's settings, and the calendar.

#include "forms/beep.h"
#include "forms/dateedit.h"
#include "platform/format/format.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using forms::TDateEdit;

namespace {

// Drives the date edit through its menu, direct writes to its text, focus events and the calendar,
// and compares the text, the value and the number of beeps after each step. A test calls open(),
// which builds a window with the edit and a second field, so that moving the focus to the latter
// is a real leaving. The module settings and the beep handler belong to the whole program; the
// fixture saves them before each test and restores them after it. This helper only makes a QString
// of a UTF-8 literal.
QString q(const char* s) { return QString::fromUtf8(s); }

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = platform::format::moduleSettings();
        previousBeep = forms::setBeepHandler([this] { ++beeps; });
    }
    void TearDown() override
    {
        // Deletes the edit and the other field too, as its children, while the counting handler is
        // still in place.
        window.reset();
        forms::setBeepHandler(previousBeep);
        platform::format::setModuleSettings(saved);
    }
    // A window with the edit (made after any change of the settings) and a field after it.
    void open(TDateEdit::Kind kind = TDateEdit::Kind::Date)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TDateEdit(kind, window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
        // A failure here returns from open() only: the date below is not set, yet the calling test
        // goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Tests that set no value of their own start from 05/11/2026, the date the edit goes back
        // to when an entry is given up.
        edit->setDate(QDate(2026, 11, 5));
    }
    // Opens the edit's context menu and triggers the item with `text`.
    void fromMenu(const char* text)
    {
        bool found = false;
        // Armed before the event is sent, because the menu has to run its own loop inside
        // sendEvent for the timer to fire in time. The captured references and the check of found
        // after sendEvent both rest on that.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // A disabled item counts as not found, so the test fails instead of triggering what a
            // user could not choose.
            for (QAction* a : menu->actions())
                if (a->text() == q(text) && a->isEnabled()) {
                    found = true;
                    menu->close();
                    a->trigger();
                    return;
                }
            // Reached when no item matched; a menu left open would keep its loop running and the
            // test would hang.
            menu->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &e);
        EXPECT_TRUE(found) << "no enabled item " << text;
    }

    platform::format::FormatSettings saved;
    std::function<void()> previousBeep;
    int beeps = 0;
    std::unique_ptr<QWidget> window;
    TDateEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DateEditTest, TheContextMenuPastesAndCutsThroughTheMask)
{
    open();
    edit->setFocus(Qt::TabFocusReason);
    // Eight digits without separators: the mask spreads 23022024 out as 23/02/2024.
    QGuiApplication::clipboard()->setText(q("23022024"));
    fromMenu("Colar");
    EXPECT_EQ(edit->text(), q("23/02/2024"));
    EXPECT_EQ(edit->date(), QDate(2024, 2, 23));

    // Counted from 0, positions 3 and 4 hold the month. Cutting blanks them with underscores and
    // keeps the text's length, so the year stays in its place.
    edit->setSelection(3, 2);
    fromMenu("Recortar");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), q("02"));
    EXPECT_EQ(edit->text(), q("23/__/2024"));
    EXPECT_FALSE(edit->acceptableText());
    // The pasted 23/02/2024 was a full date, but the focus has not left since, so it did not
    // become the value to fall back on.
    EXPECT_EQ(edit->date(), QDate(2026, 11, 5)) << "the value as the box was entered";
    // The cursor stands at the blanked month after the cut, so two digits complete 23/03/2024.
    QTest::keyClicks(edit, q("03"));
    EXPECT_EQ(edit->date(), QDate(2024, 3, 23));
    EXPECT_EQ(beeps, 0);
}

TEST_F(DateEditTest, TextWrittenPastTheMaskIsUndone)
{
    open();
    edit->setFocus(Qt::TabFocusReason);
    edit->setCursorPosition(3);
    // Would give 05/1211/2026, twelve characters where the mask has ten.
    edit->insert(q("12"));  // what a middle-click paste or a drop would do
    EXPECT_EQ(edit->text(), q("05/11/2026"));
    // Without leading zeros the text has eight characters and does not fit the mask either, though
    // it could be read as a date.
    edit->setText(q("1/2/2024"));
    EXPECT_EQ(edit->text(), q("05/11/2026"));
    EXPECT_EQ(edit->date(), QDate(2026, 11, 5));
    // A text of the mask's shape is taken as if typed.
    edit->setText(q("07/11/2026"));
    EXPECT_EQ(edit->date(), QDate(2026, 11, 7));
}

TEST_F(DateEditTest, APopupTakingTheFocusIsNoLeaving)
{
    open();
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit, q("31/02"));
    ASSERT_FALSE(edit->acceptableText());
    // The event Qt sends when a menu opens over the edit. Taken for a real leaving, it would
    // discard the half-typed text and beep.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), q("31/02/____"));
    EXPECT_EQ(beeps, 0);
    // Completes a day that does not exist. The text stands until the focus really leaves; then the
    // old date returns with a single beep.
    QTest::keyClicks(edit, q("2023"));
    EXPECT_EQ(edit->text(), q("31/02/2023"));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), q("05/11/2026"));
    EXPECT_EQ(beeps, 1);
}

TEST_F(DateEditTest, TheSeparatorsAreTheSettingsOnesAndAnySeparatorMayBeTyped)
{
    auto fs = platform::format::moduleSettings();
    fs.dateSeparator = u'.';
    fs.timeSeparator = u'h';
    platform::format::setModuleSettings(fs);
    open(TDateEdit::Kind::DateTime);
    edit->setDateTime(QDateTime(QDate(2026, 11, 5), QTime(7, 8, 9)));
    EXPECT_EQ(edit->text(), q("05.11.2026 07h08h09"));
    edit->setFocus(Qt::TabFocusReason);
    // Typed with the usual separators although the mask shows a point and an h: each one is
    // accepted at its place and the mask's own character stays.
    QTest::keyClicks(edit, q("23/02/2024 10:30:15"));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), q("23.02.2024 10h30h15"));
    EXPECT_EQ(edit->dateTime(), QDateTime(QDate(2024, 2, 23), QTime(10, 30, 15)));
    EXPECT_EQ(beeps, 0);
}

TEST_F(DateEditTest, TheCalendarSetsTheDayAndKeepsTheTime)
{
    open(TDateEdit::Kind::DateTime);
    edit->setDateTime(QDateTime(QDate(2026, 11, 5), QTime(7, 8, 9)));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    auto* calendar = edit->findChild<QCalendarWidget*>(q("Calendario"));
    ASSERT_TRUE(calendar && calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 5));
    // The keys go to the focus widget because the calendar hands its focus to an inner view. Right
    // moves from day 5 to 6 and Return takes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit->dateTime(), QDateTime(QDate(2026, 11, 6), QTime(7, 8, 9)));
    EXPECT_EQ(edit->text(), q("06/11/2026 07:08:09"));

    // The button at the right end opens it too (the calendar closed is gone first).
    QTest::qWait(1);
    // If the old calendar were still there, the search after the click could find it instead of a
    // new one.
    ASSERT_FALSE(edit->findChild<QCalendarWidget*>());
    QToolButton* button = edit->findChild<QToolButton*>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    calendar = edit->findChild<QCalendarWidget*>(q("Calendario"));
    ASSERT_TRUE(calendar && calendar->isVisible());
    // Esc closes the calendar without taking a day, so the text below is unchanged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit->text(), q("06/11/2026 07:08:09"));
    EXPECT_EQ(beeps, 0);
}

}  // namespace
