// The numeric edit driven by real key events under a comma-decimal (Brazilian) and a
// point-decimal setting. Expected texts are written with 'D' for the decimal separator
// and 'T' for the thousands separator and translated to the setting under test.

#include "forms/beep.h"
#include "forms/numedit.h"
#include "platform/format/format.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

using forms::TNumEdit;
using platform::format::FormatSettings;

namespace {

// The parameter of the suite: each TEST_P runs once per setting, and the name becomes part of the
// test's name.
struct Locale {
    const char* name;
    FormatSettings settings;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; otherwise it would
// dump the bytes of the structure.
void PrintTo(const Locale& l, std::ostream* os) { *os << l.name; }

Locale brazil() { return {"pt_BR", FormatSettings::brazil()}; }
Locale pointDecimal()
{
    // Starts from the default settings and changes only the two separators, so the two locales
    // under test have them exactly swapped.
    FormatSettings fs;
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    return {"point", fs};
}

class NumEditTest : public ::testing::TestWithParam<Locale> {
protected:
    // The settings are module-wide, so the old ones are saved first and the new ones put in place
    // before the edit is created. The beep handler replaces the sound by a counter and hands back
    // the previous handler for TearDown.
    void SetUp() override
    {
        saved_ = platform::format::moduleSettings();
        platform::format::setModuleSettings(GetParam().settings);
        previousBeep_ = forms::setBeepHandler([this] { ++beeps; });

        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The window owns both boxes through Qt's parent relation, so the raw pointers are valid
        // only as long as window is.
        edit = new TNumEdit(window.get());
        edit->setObjectName(QStringLiteral("nEdit1"));
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("Other"));
        layout->addWidget(edit);
        layout->addWidget(other);
        window->resize(240, 90);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus decides what the edit shows, so a window that does not become active makes every
        // later check meaningless. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // The window goes first: while the edit exists it may still beep or format, and the
        // handler holds a pointer to this fixture. Only then are the previous handler and settings
        // put back.
        window.reset();
        forms::setBeepHandler(previousBeep_);
        platform::format::setModuleSettings(saved_);
    }

    // 'D' -> decimal separator, 'T' -> thousands separator.
    QString loc(const QString& pattern) const
    {
        // "1T234D56" becomes "1.234,56" under the Brazilian setting and "1,234.56" under the
        // other. Every capital D and T is replaced, so patterns cannot use them as plain letters,
        // while a literal comma or point passes through unchanged.
        QString s = pattern;
        s.replace(u'D', GetParam().settings.decimalSeparator.unicode() == u',' ? u'\x1' : u'\x2');
        s.replace(u'T', GetParam().settings.thousandSeparator);
        s.replace(u'\x1', u',');
        s.replace(u'\x2', u'.');
        return s;
    }

    // Focuses the edit by Tab order, as a user would, then lays down a text and a caret.
    void focusWith(const QString& text, int caret)
    {
        // Leaving for the other box first makes sure that the edit is really entered anew. The
        // text is set after that because entry rewrites and selects the text, which would spoil
        // the start state the caller asked for.
        other->setFocus(Qt::TabFocusReason);
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        edit->setText(text);
        edit->setCursorPosition(caret);
    }

    // One character event per character, so non-ASCII letters reach the box unchanged.
    void type(const QString& keys)
    {
        for (QChar c : keys) {
            // Backspace is sent as a key of its own, since a line edit recognises it by key code
            // and not by a character.
            if (c == u'\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // A point of the box that places the caret before character `at` of its text.
    QPoint pointAt(int at) const
    {
        // Tries each pixel of the middle line from the left until the box itself reports the
        // wanted position, so the result does not depend on font or alignment. ADD_FAILURE is used
        // because a fatal assertion cannot stand in a function that returns a value.
        for (int x = 0; x < edit->width(); ++x)
            if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == at)
                return {x, edit->height() / 2};
        ADD_FAILURE() << "no point before character " << at;
        return {};
    }

    std::unique_ptr<QWidget> window;
    TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    // Counts over the whole test; table-driven tests set it back to 0 for each row.
    int beeps = 0;

private:
    FormatSettings saved_;
    std::function<void()> previousBeep_;
};

// One row gives the start state, the keys and the state expected after them. Caret positions count
// characters from 0, separators included.
struct KeyCase {
    const char* name;
    int decimals;
    const char* start;  // text before the keys, in D/T notation
    int caret;
    const char* keys;  // '\b' = backspace
    const char* text;  // expected text
    int caretAfter;
    int beeps;
};

// Some rows traced: "12345" with the caret at 1 and a comma splits into 1 and 2345, and two
// decimals keep "1D23". In "12D34" with the caret before the 4, a 7 overwrites it, while at the
// end of a full decimal part the digit is refused with a beep. A second separator only moves the
// caret behind the first. "a$ ç" beeps four times, as the blank counts too.
const KeyCase kKeyCases[] = {
    {"point_digits", 2, "", 0, "12.5", "12D5", 4, 0},
    {"comma_key_is_the_separator_too", 2, "", 0, "12,5", "12D5", 4, 0},
    {"second_decimal_digit", 2, "", 0, "12.53", "12D53", 5, 0},
    {"decimal_part_full_at_end", 2, "", 0, "12.534", "12D53", 5, 1},
    {"decimal_part_full_caret_inside", 2, "12D34", 4, "7", "12D37", 5, 0},
    {"backspace_in_full_decimal_part", 2, "12D34", 4, "\b", "12D4", 3, 0},
    {"separator_refused_without_decimals", 0, "12", 2, ".,", "12", 2, 2},
    {"second_separator_jumps_after_first", 2, "12D3", 1, ".", "12D3", 3, 0},
    {"separator_cuts_excess_digits", 2, "12345", 1, ",", "1D23", 2, 0},
    {"minus_on_positive_keeps_caret", 0, "15", 1, "-", "-15", 2, 0},
    {"minus_twice_restores", 0, "15", 1, "--", "15", 1, 0},
    {"minus_on_zero_does_nothing", 0, "0", 1, "-", "0", 1, 0},
    {"minus_on_negative_at_end", 2, "-3D5", 4, "-", "3D5", 3, 0},
    {"nothing_in_front_of_minus", 0, "-15", 0, "5", "-15", 0, 1},
    {"minus_allowed_at_caret_zero", 0, "-15", 0, "-", "15", 0, 0},
    {"letters_refused", 2, "1", 1, "a$ ç", "1", 1, 4},
    {"digit_appended", 0, "12", 2, "3", "123", 3, 0},
};

TEST_P(NumEditTest, KeySequences)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        // Set before the text, because changing the decimals reformats what the box holds: "12D5"
        // would otherwise become "12D50" before the keys arrive.
        edit->setDecimals(c.decimals);
        focusWith(loc(QString::fromUtf8(c.start)), c.caret);
        type(QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->text(), loc(QString::fromUtf8(c.text)));
        EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_P(NumEditTest, TabbingInSelectsAllSoMinusReplacesTheText)
{
    // The test relies on the default of two decimals, which turns 42 into "42D00".
    edit->setValue(42);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), loc(QStringLiteral("42D00")));
    // With the caret in a number the minus key switches the sign, but with everything selected it
    // starts a new number. A lone minus is allowed as an intermediate text and reads as 0.
    type(QStringLiteral("-"));
    EXPECT_EQ(edit->text(), QStringLiteral("-"));
    EXPECT_EQ(double(edit->value()), 0.0);
    type(QStringLiteral("7"));
    EXPECT_EQ(edit->text(), QStringLiteral("-7"));
    EXPECT_EQ(double(edit->value()), -7.0);
}

// The clipboard keys of the platform's key bindings, each pressed as a person does.
enum class Clip { CtrlC, CtrlInsert, CtrlX, ShiftDelete, CtrlV, ShiftInsert };

void press(QWidget* w, Clip key)
{
    switch (key) {
    case Clip::CtrlC: QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier); break;
    case Clip::CtrlInsert: QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier); break;
    case Clip::CtrlX: QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier); break;
    case Clip::ShiftDelete: QTest::keyClick(w, Qt::Key_Delete, Qt::ShiftModifier); break;
    case Clip::CtrlV: QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); break;
    case Clip::ShiftInsert: QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier); break;
    }
}

// A selection length above 0 leaves the caret at the end of the selection, so for copies
// caretAfter is start plus length: 1 and 3 give 4.
struct ClipboardCase {
    const char* name;
    int decimals;
    const char* start;  // D/T notation
    int selectionStart;
    int selectionLength;  // 0: only the caret, at selectionStart
    Clip key;
    const char* clipboard;  // before the key
    const char* text;       // expected text
    int caretAfter;
    const char* clipboardAfter;
    int beeps;
};

// Pasted characters pass the same rules as typed ones, but a paste beeps once at most, not once
// per character. "R$ 1T234D56 kg" gives "1234D56" and one beep for the letters and the sign, while
// blanks, line ends and thousands separators are dropped silently. Pasting "3D4" into "12D5" after
// the 1 keeps only the 3, since the second separator and the digits after it are refused together.
const ClipboardCase kClipboardCases[] = {
    // Copy changes nothing, wherever the caret stands.
    {"copy_caret_after_decimal_separator", 2, "12D34", 3, 0, Clip::CtrlC, "x", "12D34", 3, "x", 0},
    {"copy_caret_inside_full_decimals", 2, "12D34", 4, 0, Clip::CtrlInsert, "x", "12D34", 4, "x", 0},
    {"copy_caret_after_thousands_separator", 2, "1T234D56", 2, 0, Clip::CtrlC, "x", "1T234D56", 2, "x", 0},
    {"copy_selection_spanning_separator", 2, "12D34", 1, 3, Clip::CtrlC, "x", "12D34", 4, "2D3", 0},
    {"copy_selection_spanning_both_separators", 2, "1T234D56", 1, 5, Clip::CtrlInsert, "x", "1T234D56", 6, "T234D", 0},
    {"copy_in_front_of_minus", 0, "-15", 0, 0, Clip::CtrlC, "x", "-15", 0, "x", 0},
    {"copy_negative_selection", 2, "-12D50", 0, 3, Clip::CtrlC, "x", "-12D50", 3, "-12", 0},
    // Cut takes the selection away and nothing else.
    {"cut_caret_after_decimal_separator", 2, "12D34", 3, 0, Clip::CtrlX, "x", "12D34", 3, "x", 0},
    {"cut_caret_after_thousands_separator", 0, "1T234", 2, 0, Clip::ShiftDelete, "x", "1T234", 2, "x", 0},
    {"cut_decimal_part", 2, "12D34", 3, 2, Clip::ShiftDelete, "x", "12D", 3, "34", 0},
    {"cut_selection_spanning_separator", 2, "12D34", 1, 3, Clip::CtrlX, "x", "14", 1, "2D3", 0},
    {"cut_thousands_separator_and_digit", 0, "1T234", 1, 2, Clip::CtrlX, "x", "134", 1, "T2", 0},
    {"cut_digits_of_negative", 2, "-12D50", 1, 2, Clip::CtrlX, "x", "-D50", 1, "12", 0},
    {"cut_sign", 0, "-15", 0, 1, Clip::ShiftDelete, "x", "15", 0, "-", 0},
    // Paste goes in as if typed; the clipboard is left as it was.
    {"paste_formatted_figure_over_all", 2, "7", 0, 1, Clip::CtrlV, "R$ 1T234D56 kg", "1234D56", 7, "R$ 1T234D56 kg", 1},
    {"paste_line_from_a_sheet", 2, "", 0, 0, Clip::ShiftInsert, " 1T234D5\n", "1234D5", 6, " 1T234D5\n", 0},
    {"paste_caret_after_decimal_separator", 2, "12D", 3, 0, Clip::CtrlV, "345", "12D34", 5, "345", 1},
    {"paste_caret_inside_full_decimals", 2, "12D34", 3, 0, Clip::ShiftInsert, "98", "12D98", 5, "98", 0},
    {"paste_caret_after_thousands_separator", 0, "1T234", 2, 0, Clip::CtrlV, "5", "1T5234", 3, "5", 0},
    {"paste_over_selection_spanning_separator", 2, "12D34", 1, 3, Clip::CtrlV, "9", "194", 2, "9", 0},
    {"paste_separator_over_selection_spanning_it", 2, "12D34", 1, 3, Clip::CtrlV, "D5", "1D54", 3, "D5", 0},
    {"paste_excess_decimals_dropped", 2, "", 0, 0, Clip::CtrlV, "3D14159", "3D14", 4, "3D14159", 1},
    {"paste_fraction_refused_without_decimals", 0, "", 0, 0, Clip::CtrlV, "1T234D56", "1234", 4, "1T234D56", 1},
    {"paste_second_separator_and_its_digits_refused", 2, "12D5", 1, 0, Clip::CtrlV, "3D4", "132D5", 2, "3D4", 1},
    {"paste_negative_into_empty", 2, "", 0, 0, Clip::CtrlV, "-12D5", "-12D5", 5, "-12D5", 0},
    {"paste_negative_over_negative", 0, "-15", 0, 3, Clip::ShiftInsert, "-7", "-7", 2, "-7", 0},
    {"paste_negative_at_start_of_positive", 0, "15", 0, 0, Clip::CtrlV, "-3", "-315", 2, "-3", 0},
    {"paste_sign_refused_inside_number", 0, "15", 1, 0, Clip::CtrlV, "-2", "125", 2, "-2", 1},
    {"paste_minus_between_digits_refused", 0, "", 0, 0, Clip::CtrlV, "12-3", "123", 3, "12-3", 1},
    {"paste_in_front_of_minus_refused", 0, "-15", 0, 0, Clip::CtrlV, "3", "-15", 0, "3", 1},
    {"paste_nothing_acceptable_keeps_selection", 2, "12D34", 0, 5, Clip::CtrlV, "abc", "12D34", 5, "abc", 1},
};

TEST_P(NumEditTest, ClipboardKeysCopyCutAndPasteThroughTheRules)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const ClipboardCase& c : kClipboardCases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        edit->setDecimals(c.decimals);
        focusWith(loc(QString::fromUtf8(c.start)), c.selectionStart);
        if (c.selectionLength > 0)
            edit->setSelection(c.selectionStart, c.selectionLength);
        const QString selectedBefore = edit->selectedText();
        // The clipboard is filled last, right before the key, so that what is found there
        // afterwards is the work of this key alone. It starts as "x" where a cut or copy might
        // write to it, and an operation without a selection must leave that "x" in place.
        clipboard->setText(loc(QString::fromUtf8(c.clipboard)));
        press(edit, c.key);
        EXPECT_EQ(edit->text(), loc(QString::fromUtf8(c.text)));
        EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
        EXPECT_EQ(clipboard->text(), loc(QString::fromUtf8(c.clipboardAfter)));
        EXPECT_EQ(beeps, c.beeps);
        // Covers copies, cuts without a selection and refused pastes: whatever leaves the text as
        // it was must not drop the selection either.
        if (edit->text() == loc(QString::fromUtf8(c.start))) {
            EXPECT_EQ(edit->selectedText(), selectedBefore) << "what changes nothing keeps the selection";
        }
    }
}

TEST_P(NumEditTest, PastedTextIsCleanedAsTypedAndKeptOnReentry)
{
    QGuiApplication::clipboard()->setText(loc(QStringLiteral("R$ 1T234D56 kg")));
    focusWith(QString(), 0);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // The text the user edits carries no thousands separators even if the pasted figure had them.
    EXPECT_EQ(edit->text(), loc(QStringLiteral("1234D56")));
    EXPECT_DOUBLE_EQ(double(edit->value()), 1234.56);

    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus());
    // Leaving the box does not alter the text being edited; shownText() is what the box displays,
    // and it adds the separators only while the focus is elsewhere.
    EXPECT_EQ(edit->shownText(), loc(QStringLiteral("1T234D56")));

    // Coming back must give the plain text again, all selected, so that leaving and entering does
    // not change the figure.
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), loc(QStringLiteral("1234D56")));
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_P(NumEditTest, APasteWiderThanTheBoxChangesNothing)
{
    // Thirty eights cannot fit in 60 pixels. Typing stops at the character that no longer fits,
    // but a paste is taken whole or not at all, so the 7 stays.
    edit->setFixedWidth(60);
    edit->setDecimals(0);
    focusWith(QStringLiteral("7"), 1);
    QGuiApplication::clipboard()->setText(QString(30, u'8'));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("7")) << "a number cut short would be another number";
    EXPECT_EQ(beeps, 1);
}

TEST_P(NumEditTest, ContextMenuCutAndPasteKeepToTheRules)
{
    // Chooses the entry `action` (Qt's own text) of the edit's context menu once it is open.
    const auto choose = [this](const char* action) {
        bool found = false;
        // The menu runs its own event loop inside the sendEvent call below, so the choice has to
        // be queued beforehand and is carried out once that loop runs.
        QTimer::singleShot(0, edit, [&found, action] {
            QWidget* popup = QApplication::activePopupWidget();
            auto* menu = qobject_cast<QMenu*>(popup);
            if (!menu)
                return;
            // An entry's text may end in a tab and its shortcut, so only the part before the tab
            // is compared. Using QLineEdit::tr keeps the match valid when Qt's texts are
            // translated.
            for (QAction* a : menu->actions())
                if (a->text().section(u'\t', 0, 0) == QLineEdit::tr(action)) {
                    found = true;
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            // Without a matching entry the menu must be closed here, or sendEvent would never
            // return and the test would hang.
            if (!found)
                menu->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        // Returns only when the menu has closed, which is why the queued function may write to the
        // local variable found.
        QApplication::sendEvent(edit, &e);
        return found;
    };

    edit->setDecimals(2);
    focusWith(loc(QStringLiteral("12D")), 3);
    // After "12D" there is room for two decimals, so 3 and 4 go in, and the rest of the text is
    // refused with a single beep.
    QGuiApplication::clipboard()->setText(QStringLiteral("R$ 3456"));
    ASSERT_TRUE(choose("&Paste"));
    EXPECT_EQ(edit->text(), loc(QStringLiteral("12D34")));
    EXPECT_EQ(beeps, 1);

    // The focus is given back after the menu, before the selection is made, so that entering the
    // box cannot replace it. In "12D34" the three characters from position 1 are "2D3", which
    // leaves "14".
    edit->setFocus(Qt::OtherFocusReason);
    edit->setSelection(1, 3);
    ASSERT_TRUE(choose("Cu&t"));
    EXPECT_EQ(edit->text(), QStringLiteral("14"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), loc(QStringLiteral("2D3")));
}

TEST_P(NumEditTest, DroppedTextKeepsToTheRules)
{
    // Plays both halves of a drag by hand: the enter event that offers the text and the drop that
    // delivers it. The position is given as a character index and turned into a point by pointAt.
    const auto drop = [this](const QString& text, int at) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(pointAt(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent dropped(QPointF(pointAt(at)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &dropped);
        return dropped.isAccepted();
    };
    edit->setDecimals(2);
    // The caret stands at 0 while the text is dropped at 3, so the result shows that the drop
    // point decides where the text goes.
    focusWith(loc(QStringLiteral("12D")), 0);
    EXPECT_TRUE(drop(QStringLiteral("R$ 3456"), 3));
    EXPECT_EQ(edit->text(), loc(QStringLiteral("12D34")));
    EXPECT_EQ(beeps, 1);

    beeps = 0;
    // The reverse arrangement: the caret is at the end, where a digit would be welcome, but the
    // drop point lies before the minus sign.
    focusWith(QStringLiteral("-15"), 3);
    drop(QStringLiteral("7"), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("-15")) << "nothing in front of the minus sign";
    EXPECT_EQ(beeps, 1);
}

TEST_P(NumEditTest, MiddleButtonPastesTheSelectionThroughTheRules)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, X11 among them, keep a separate selection for the middle button.
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste";
    edit->setDecimals(0);
    focusWith(QStringLiteral("1"), 1);
    // With no decimals allowed, "2T345D67" contributes 2345 after the existing 1. The separator
    // and the 67 are refused, as is the currency sign, with one beep in total.
    clipboard->setText(loc(QStringLiteral("R$ 2T345D67")), QClipboard::Selection);
    QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, pointAt(1));
    EXPECT_EQ(edit->text(), QStringLiteral("12345"));
    EXPECT_EQ(beeps, 1);
}

TEST_P(NumEditTest, ReadOnlyBoxTakesNoPasteOrCut)
{
    focusWith(loc(QStringLiteral("12D34")), 0);
    edit->setReadOnly(true);
    // Everything is selected so that a paste or a cut getting through would be plain to see: the
    // text would become "5" or empty.
    edit->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), loc(QStringLiteral("12D34")));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), loc(QStringLiteral("12D34"))) << "copying still works";
}

TEST_P(NumEditTest, ParseRule)
{
    // The sign counts only at the start, so "12-3" reads as 123, and a second separator is
    // skipped, so "1D2D3" is 1.23. "-0D5" keeps its sign although the whole part is zero. "nEdit1"
    // equals the object name given in SetUp and must read as 0, where "abc7" reads as 7.
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"1T234D56", 1234.56}, {"D5", 0.5},     {"-", 0.0},    {"", 0.0},       {"12-3", 123.0},
        {"-0D5", -0.5},        {"1D2D3", 1.23}, {"abc7", 7.0}, {"nEdit1", 0.0}, {"-12T000", -12000.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        edit->setText(loc(QString::fromUtf8(r.text)));
        EXPECT_DOUBLE_EQ(double(edit->value()), r.value);
    }
}

// The C library's number conversions follow the process locale, which QApplication takes
// from the environment: in a host started under pt_BR they write and read "1,5".
class ProcessNumericLocale {
public:
    // Passing a null pointer only asks for the current locale. The answer is copied into a string
    // because a later setlocale call may overwrite the storage it points to.
    explicit ProcessNumericLocale(const char* name) : saved_(std::setlocale(LC_NUMERIC, nullptr))
    {
        // setlocale returns null and changes nothing when the locale is unknown; active() then
        // lets the test be skipped.
        active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Restoring in the destructor covers every way out of the test, the early return of GTEST_SKIP
    // included, so the setting does not leak into later tests.
    ~ProcessNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST_P(NumEditTest, ValuesDoNotDependOnTheProcessLocale)
{
    // The object must live until the end of the test, since the process locale falls back when it
    // is destroyed.
    ProcessNumericLocale comma("pt_BR.UTF-8");
    if (!comma.active())
        GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    const struct {
        double value;
        int decimals;
        const char* fixed;
        const char* grouped;
        // Differs from value where rounding takes part: 0.125 is written as "0D13" and so reads
        // back as 0.13.
        double read;  // the value read back from the text
    } rows[] = {
        {15, 0, "15", "15", 15},
        {1234, 0, "1234", "1T234", 1234},
        {-1234.5, 2, "-1234D50", "-1T234D50", -1234.5},
        {0.125, 2, "0D13", "0D13", 0.13},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fixed);
        other->setFocus();
        edit->setDecimals(r.decimals);
        edit->setValue(r.value);
        EXPECT_EQ(edit->text(), loc(QString::fromUtf8(r.fixed)));
        EXPECT_EQ(edit->shownText(), loc(QString::fromUtf8(r.grouped)));
        EXPECT_DOUBLE_EQ(double(edit->value()), r.read);
    }
    edit->setDecimals(2);
    focusWith(QString(), 0);
    type(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(double(edit->value()), 12.5);
}

TEST_P(NumEditTest, UnfocusedShowsSeparatorsFocusedShowsTheEditedText)
{
    // A negative amount that rounds to zero loses its sign: -0.001 shows as "0D00". An emptied box
    // shows zero with its decimals. 999.5 without decimals rounds to 1000 first and is grouped
    // afterwards, giving "1T000".
    const struct {
        double value;
        int decimals;
        bool separators;
        bool clear;  // empty text instead of the value
        const char* unfocused;
        const char* focused;
    } rows[] = {
        {1234567, 0, true, false, "1T234T567", "1234567"},
        {1234567, 0, false, false, "1234567", "1234567"},
        {-1234.5, 2, true, false, "-1T234D50", "-1234D50"},
        {0.125, 2, true, false, "0D13", "0D13"},
        {-0.001, 2, true, false, "0D00", "0D00"},
        {0, 0, true, true, "0", "0"},
        {0, 2, true, true, "0D00", "0D00"},
        {999.5, 0, true, false, "1T000", "1000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.unfocused);
        // Each row begins with the edit out of focus, because the row before ended with the focus
        // in it.
        other->setFocus();
        edit->setDecimals(r.decimals);
        edit->setShowSeparator(r.separators);
        if (r.clear)
            edit->clear();
        else
            edit->setValue(r.value);
        EXPECT_EQ(edit->shownText(), loc(QString::fromUtf8(r.unfocused)));
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->shownText(), loc(QString::fromUtf8(r.focused)));
    }
}

// Columns holding dark pixels, as [first, last].
std::pair<int, int> inkColumns(const QImage& img)
{
    // Both stay at -1 for an image without dark pixels.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles a column, so the search goes on with the next one; last
                // ends up at the rightmost column that had any.
                break;
            }
    return {first, last};
}

int inkWidthOf(const QString& text, const QFont& font)
{
    // Draws the same text on a plain canvas with the same font to learn how wide its ink is. The
    // text starts 10 pixels in, so that a glyph reaching left of its origin is not cut off, and it
    // must fit the 400 pixels.
    QImage img(400, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(10, 30, text);
    p.end();
    const auto [a, b] = inkColumns(img);
    return b - a + 1;
}

TEST_P(NumEditTest, PaintsTheFormattedValueWhenUnfocused)
{
    // Frames and the caret would add dark columns: look at the text only.
    edit->setFrame(false);
    edit->setDecimals(0);
    edit->setValue(1234567);
    other->setFocus();
    const QString grouped = loc(QStringLiteral("1T234T567"));
    // Measures what is really painted, not what text() returns. The separators make the grouped
    // figure wider, so equal widths tell "1T234T567" from the plain digits.
    const auto [left, right] = inkColumns(edit->grab().toImage());
    EXPECT_EQ(right - left + 1, inkWidthOf(grouped, edit->font()));
    EXPECT_GT(right, edit->width() * 3 / 4) << "right aligned";

    edit->setShowSeparator(false);
    const auto [l2, r2] = inkColumns(edit->grab().toImage());
    EXPECT_EQ(r2 - l2 + 1, inkWidthOf(QStringLiteral("1234567"), edit->font()));

    edit->setAlignment(Qt::AlignLeft);
    const auto [l3, r3] = inkColumns(edit->grab().toImage());
    EXPECT_LT(l3, edit->width() / 4) << "left aligned";
    edit->setAlignment(Qt::AlignHCenter);
    const auto [l4, r4] = inkColumns(edit->grab().toImage());
    // A few pixels of play are allowed, since glyphs do not fill their cells evenly on both sides.
    EXPECT_NEAR((l4 + r4) / 2, edit->width() / 2, 3) << "centred";
}

TEST_P(NumEditTest, RangeCheckOnLeaving)
{
    edit->setDecimals(0);
    focusWith(QString(), 0);
    QSignalSpy exits(edit, &TNumEdit::OnExit);
    // The limits are set after the box has been entered. Nothing is checked while typing, so 11
    // can stand in the box until the user tries to leave.
    edit->setMinValue(1);
    edit->setMaxValue(10);
    type(QStringLiteral("11"));
    // Leaving with 11 in a range of 1 to 10 is refused: the focus comes back, the text is selected
    // for retyping, and OnExit is not sent.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("11"));
    EXPECT_EQ(exits.count(), 0);
    EXPECT_EQ(beeps, 1);

    // With a handler the handler is told instead of the beep.
    QSignalSpy outOfRange(edit, &TNumEdit::OnOutOfRange);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(outOfRange.count(), 1);
    EXPECT_EQ(outOfRange.at(0).at(0).value<TNumEdit*>(), edit);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(exits.count(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("11")) << "the value stays as typed";

    type(QStringLiteral("5"));  // replaces the selection
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(outOfRange.count(), 1);
}

TEST_P(NumEditTest, RangeBoundsTable)
{
    // Both limits at 0 mean no check at all, so -99 passes. One limit other than 0 switches on
    // both: with 1 and 0 no value can pass, and 5 is refused. The limits themselves belong to the
    // range.
    const struct {
        double min, max, value;
        bool passes;
    } rows[] = {
        {0, 0, -99, true}, {0, 0, 1e9, true},     {1, 0, 0.5, false}, {1, 0, 5, false},
        {-5, 5, -5, true}, {-5, 5, -5.01, false}, {0, 10, -1, false}, {1, 10, 10, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << " value " << r.value);
        // A refused row leaves the focus in the edit with its limits still active. Clearing them
        // lets focusWith move away from the box before the next row begins.
        edit->setMinValue(0);
        edit->setMaxValue(0);
        focusWith(QString(), 0);
        // Created after focusWith, so that leaving the box there is not counted as an exit of this
        // row.
        QSignalSpy exits(edit, &TNumEdit::OnExit);
        edit->setMinValue(r.min);
        edit->setMaxValue(r.max);
        edit->setValue(r.value);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(other->hasFocus(), r.passes);
        EXPECT_EQ(exits.count(), r.passes ? 1 : 0);
    }
}

TEST_P(NumEditTest, EnterAndExitSignalsAndTextRewriteOnEntry)
{
    other->setFocus();
    QSignalSpy enters(edit, &TNumEdit::OnEnter);
    // Entry reads the value from the text and writes it back with the set decimals: the letters
    // and the thousands separator go, and 15.5 becomes "15D50".
    edit->setText(loc(QStringLiteral("x1T5D5y")));
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(edit->text(), loc(QStringLiteral("15D50")));
    // Leaving the window and coming back is no new entry.
    other->window()->setFocus(Qt::ActiveWindowFocusReason);
    edit->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(enters.count(), 1);
}

TEST_P(NumEditTest, ClickOnUnfocusedBoxSelectsAllClickOnFocusedPlacesCaret)
{
    edit->setValue(123.45);
    other->setFocus();
    // The click falls near the right edge, where the right-aligned digits are. The first one
    // brings the focus, and its usual placing of the caret must not undo the selection; the second
    // finds the box focused and places the caret.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 12, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 12, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_P(NumEditTest, DecimalsAndValueSettersReformat)
{
    // Each setter rewrites the text at once: "12D5" grows to "12D500" with three decimals and
    // becomes "13" with none, as the half is rounded up.
    edit->setText(loc(QStringLiteral("12D5")));
    edit->setDecimals(3);
    EXPECT_EQ(edit->text(), loc(QStringLiteral("12D500")));
    edit->setDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("13"));
    edit->setDecimals(2);
    edit->setValue(3.14159);
    EXPECT_EQ(edit->text(), loc(QStringLiteral("3D14")));
    edit->setFocus(Qt::TabFocusReason);
    // Setting a value while the box has the focus selects the new text, as entering it would.
    edit->setValue(-2);
    EXPECT_EQ(edit->selectedText(), loc(QStringLiteral("-2D00")));
}

TEST_P(NumEditTest, TakesNoMoreThanItsWidthShows)
{
    edit->setFixedWidth(60);
    edit->setDecimals(0);
    focusWith(QString(), 0);
    type(QString(30, u'8'));
    EXPECT_LT(edit->text().size(), 30);
    // The lower bound guards against a box that refuses nearly everything, which would also
    // satisfy the width check at the end.
    EXPECT_GT(edit->text().size(), 3);
    EXPECT_GE(beeps, 1);
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), 60);
}

TEST_P(NumEditTest, KeyPressHandlerSeesAndMayChangeTheKey)
{
    // The handler gets the character by reference before the edit judges it. An x turned into 9 is
    // therefore accepted without a beep, and a null character swallows the key silently, so "x1x"
    // leaves "99".
    QObject::connect(edit, &TNumEdit::OnKeyPress, edit, [](QChar& key) {
        if (key == u'x')
            key = u'9';
        else if (key == u'1')
            key = QChar();
    });
    focusWith(QString(), 0);
    type(QStringLiteral("x1x"));
    EXPECT_EQ(edit->text(), QStringLiteral("99"));
    EXPECT_EQ(beeps, 0);
}

// Runs every test of the fixture under both settings. The suffix comes from the parameter's name,
// which may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, NumEditTest, ::testing::Values(brazil(), pointDecimal()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
