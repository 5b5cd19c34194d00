// Typing dates into the report window's eight date fields as a person does: the field reached
// by Tab from the control before it or by a mouse click, keys sent to the focused widget, the
// field left with Tab. Each case gives the date (and time) the field holds afterwards, what the
// filter the print action reads carries, and how often the window beeped.

#include "window_fixture.h"

#include "forms/beep.h"
#include "forms/dateedit.h"
#include "platform/db/value.h"
#include "printing/preview.h"
#include "shipping/report/print_action.h"
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_filter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QProgressDialog>
#include <QToolButton>

#include <functional>
#include <variant>

namespace {

using forms::TDateEdit;
using shipping::TF_RExpedicao;
using windowtest::OpenWindow;
using windowtest::q;

// --- the fields -------------------------------------------------------------------------------

struct Field {
    // Goes only into the generated test name; the widget itself is reached through `edit`.
    const char* name;
    // Pointers to members let one constant table serve the fresh window that each test opens:
    // `w->*f.edit` is the field and `w->*f.box` the check box that enables it.
    TDateEdit* TF_RExpedicao::*edit;
    QCheckBox* TF_RExpedicao::*box;
    const char* previous;  // the control Tab comes from
    // The two fields of a pair name the same range, and `start` tells which end of it this field
    // fills.
    shipping::DateRange shipping::ShippingFilter::*range;
    bool start;
};

// The rows come in pairs, in the window's Tab order. The first field of a pair is reached from its
// check box, the second from the first field, so `previous` has to follow any change of that
// order. The two `movimento` rows are the ones that entries() gives the cases with a time.
const Field kFields[] = {
    {"AdrockDateTimeEdit1", &TF_RExpedicao::AdrockDateTimeEdit1, &TF_RExpedicao::cbProducao, "cbProducao",
     &shipping::ShippingFilter::producao, true},
    {"AdrockDateTimeEdit2", &TF_RExpedicao::AdrockDateTimeEdit2, &TF_RExpedicao::cbProducao, "AdrockDateTimeEdit1",
     &shipping::ShippingFilter::producao, false},
    {"cxDateEtiquetaInicial", &TF_RExpedicao::cxDateEtiquetaInicial, &TF_RExpedicao::CbEtiqueta, "CbEtiqueta",
     &shipping::ShippingFilter::embalagem, true},
    {"cxDateEtiquetaFinal", &TF_RExpedicao::cxDateEtiquetaFinal, &TF_RExpedicao::CbEtiqueta, "cxDateEtiquetaInicial",
     &shipping::ShippingFilter::embalagem, false},
    {"AdrockDateTimeEdit3", &TF_RExpedicao::AdrockDateTimeEdit3, &TF_RExpedicao::cbMovimento, "cbMovimento",
     &shipping::ShippingFilter::movimento, true},
    {"AdrockDateTimeEdit4", &TF_RExpedicao::AdrockDateTimeEdit4, &TF_RExpedicao::cbMovimento, "AdrockDateTimeEdit3",
     &shipping::ShippingFilter::movimento, false},
    {"AdrockDateTimeEdit5", &TF_RExpedicao::AdrockDateTimeEdit5, &TF_RExpedicao::cbFaturamento, "cbFaturamento",
     &shipping::ShippingFilter::faturamento, true},
    {"AdrockDateTimeEdit6", &TF_RExpedicao::AdrockDateTimeEdit6, &TF_RExpedicao::cbFaturamento, "AdrockDateTimeEdit5",
     &shipping::ShippingFilter::faturamento, false},
};

// --- what the person does ----------------------------------------------------------------------

struct Tab {};  // Tab from the control before the field
struct Click {
    int caret;
};  // a click that puts the caret before character `caret`
// Sent one key at a time, so the field handles each character, separators included, as it arrives.
struct Type {
    const char* text;
};
// Pressed `times` times in a row, with the same modifiers each time.
struct Key {
    Qt::Key key;
    int times = 1;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
struct Paste {
    const char* text;
};  // the clipboard holds the text, Ctrl+V
using Step = std::variant<Tab, Click, Type, Key, Paste>;

// Steps send their keys here and not straight to the field under test, so a key that moved the
// focus away shows up as a failure instead of being hidden. Null when no widget has the focus.
QWidget* focused() { return QApplication::focusWidget(); }

// A point of the field a click at which leaves the caret before character `caret`.
QPoint pointForCaret(TDateEdit* e, int caret)
{
    // Searches pixel by pixel along the middle of the field, so the result does not depend on the
    // font or the margins. The first x that maps to the wanted caret wins.
    for (int x = 0; x < e->width(); ++x)
        if (e->cursorPositionAt(QPoint(x, e->height() / 2)) == caret)
            return QPoint(x, e->height() / 2);
    // This failure is not fatal: a point near the left edge is still returned, the click takes
    // place, and the caret check in perform() then shows where it landed.
    ADD_FAILURE() << "no point of " << e->objectName().toStdString() << " puts the caret at " << caret;
    return QPoint(2, e->height() / 2);
}

// Carries out one step of a case. An ASSERT in here leaves only this function, so the caller has
// to look at HasFatalFailure() before it goes on to the next step.
void perform(TF_RExpedicao* w, TDateEdit* e, const char* previous, const Step& step)
{
    if (std::holds_alternative<Tab>(step)) {
        auto* before = w->findChild<QWidget*>(q(previous));
        ASSERT_TRUE(before);
        // Focus is put on the preceding control directly, but the move into the field is a real
        // Tab key, because arriving by Tab is what selects the text.
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), e) << "Tab from " << previous;
        // The selection is what makes the first typed character replace the whole text, time
        // included. The Tab cases that expect 00:00:00 rest on it.
        EXPECT_EQ(e->selectedText(), e->text()) << "Tab selects the whole date";
    } else if (const auto* click = std::get_if<Click>(&step)) {
        QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, pointForCaret(e, click->caret));
        ASSERT_EQ(focused(), e);
        // Without a selection, typing overwrites from the caret onwards and leaves the rest: a
        // caret at 3 and "02" turn 05/11/2026 into 05/02/2026.
        EXPECT_FALSE(e->hasSelectedText()) << "a click only places the caret";
        EXPECT_EQ(e->cursorPosition(), click->caret);
    } else if (const auto* type = std::get_if<Type>(&step)) {
        QTest::keyClicks(focused(), q(type->text));
    } else if (const auto* key = std::get_if<Key>(&step)) {
        for (int i = 0; i < key->times; ++i)
            QTest::keyClick(focused(), key->key, key->modifiers);
    } else if (const auto* paste = std::get_if<Paste>(&step)) {
        // The clipboard has to be filled before Ctrl+V, since the field reads it when the key
        // arrives.
        QGuiApplication::clipboard()->setText(q(paste->text));
        QTest::keyClick(focused(), Qt::Key_V, Qt::ControlModifier);
    }
}

// --- the cases -------------------------------------------------------------------------------

enum class Kinds { All, DateOnly, WithTime };

// One row of the table: the steps to take and the state expected once the field has been left. The
// trailing members have defaults, so a plain case stops after the date.
struct Case {
    const char* name;
    Kinds kinds;
    std::vector<Step> steps;
    const char* date;            // what the field holds after it is left
    // Give "00:00:00" where the steps replace the whole text with a bare date; leave it out where
    // they overtype part of the text and the old time stays. Fields without time ignore it and
    // expect midnight.
    const char* time = nullptr;  // fields with time; nullptr: the time it had
    // Total for the case, counted after the field has been left.
    int beeps = 0;
    bool refused = false;  // the text is no date: red while typed, put back on leaving
};

// Every field starts at 05/11/2026 (07:08:09 in the fields with time).
const QDate kStartDate(2026, 11, 5);
// Hour, minute and second all differ, so a result shows which parts were typed and which were
// kept: "1530" typed at the hours gives 15:30:09, where the 09 is still the old second.
const QTime kStartTime(7, 8, 9);

// Builds a case whose text never becomes a date. The expected date is the starting one, with the
// starting time, because leaving the field puts the old value back; one beep goes with it. If
// kStartDate changes, the literal here has to change too.
Case refused(const char* name, Kinds kinds, std::vector<Step> steps)
{
    return Case{name, kinds, std::move(steps), "05/11/2026", nullptr, 1, true};
}

// The table is a function's static object: entries() hands out pointers into it, so it must
// outlive the call and must not be modified afterwards.
const std::vector<Case>& cases()
{
    using K = Kinds;
    // Time parts left wholly empty count as zero, but a half-filled part is refused: "04/03/2024
    // 10" gives 10:00:00, while "04/03/2024 10:3" is no date. A character refused while typing
    // beeps and the rest goes on, so "23/0x2/2024" still ends as 23/02/2024 with one beep.
    static const std::vector<Case> all = {
        {"tab_with_separators", K::All, {Tab{}, Type{"23/02/2024"}}, "23/02/2024", "00:00:00"},
        {"tab_digits_only", K::All, {Tab{}, Type{"23022024"}}, "23/02/2024", "00:00:00"},
        {"click_at_the_start_with_separators", K::All, {Click{0}, Type{"23/02/2024"}}, "23/02/2024"},
        {"click_at_the_start_digits_only", K::All, {Click{0}, Type{"23022024"}}, "23/02/2024"},
        {"click_into_the_month", K::All, {Click{3}, Type{"02"}}, "05/02/2026"},
        {"click_into_the_year", K::All, {Click{6}, Type{"2024"}}, "05/11/2024"},
        {"click_before_a_separator_and_type_it", K::All, {Click{2}, Type{"/03"}}, "05/03/2026"},
        {"click_after_a_separator_and_type_it", K::All, {Click{3}, Type{"/02"}}, "05/02/2026"},
        {"click_between_the_day_digits", K::All, {Click{1}, Type{"7"}}, "07/11/2026"},
        {"ctrl_a_then_type",
         K::All,
         {Click{4}, Key{Qt::Key_A, 1, Qt::ControlModifier}, Type{"23/02/2024"}},
         "23/02/2024",
         "00:00:00"},
        {"one_digit_day_and_month", K::All, {Tab{}, Type{"1/2/2024"}}, "01/02/2024", "00:00:00"},
        {"backspace_the_year_and_type_it", K::All, {Click{10}, Key{Qt::Key_Backspace, 4}, Type{"2025"}}, "05/11/2025"},
        {"backspace_steps_over_a_separator", K::All, {Click{3}, Key{Qt::Key_Backspace}, Type{"4"}}, "04/11/2026"},
        {"delete_then_home_and_type",
         K::All,
         {Click{0}, Key{Qt::Key_Delete, 2}, Key{Qt::Key_Home}, Type{"17"}},
         "17/11/2026"},
        {"home_then_type", K::All, {Click{7}, Key{Qt::Key_Home}, Type{"2302"}}, "23/02/2026"},
        {"typing_after_the_end_beeps", K::All, {Click{0}, Key{Qt::Key_End}, Type{"1"}}, "05/11/2026", nullptr, 1},
        {"letters_are_refused", K::All, {Tab{}, Type{"23/0x2/2024"}}, "23/02/2024", "00:00:00", 1},
        {"leap_day", K::All, {Tab{}, Type{"29022024"}}, "29/02/2024", "00:00:00"},
        refused("delete_leaves_a_place_empty", K::All, {Click{0}, Key{Qt::Key_Delete}}),
        refused("thirty_first_of_february", K::All, {Tab{}, Type{"31/02/2024"}}),
        refused("twenty_ninth_of_february_2023", K::All, {Tab{}, Type{"29022023"}}),
        refused("month_thirteen", K::All, {Tab{}, Type{"01/13/2024"}}),
        refused("day_zero", K::All, {Tab{}, Type{"00/02/2024"}}),
        refused("two_digit_year", K::All, {Tab{}, Type{"23/02/24"}}),
        refused("impossible_overtyped_from_a_click", K::All, {Click{0}, Type{"31/02"}}),
        {"paste_with_separators", K::All, {Tab{}, Paste{"23/02/2024"}}, "23/02/2024", "00:00:00"},
        {"paste_digits_only", K::All, {Tab{}, Paste{"23022024"}}, "23/02/2024", "00:00:00"},
        {"paste_at_the_caret", K::All, {Click{0}, Paste{" 23/02/2024 "}}, "23/02/2024"},
        {"paste_of_no_date_beeps", K::All, {Tab{}, Paste{"amanhã"}}, "05/11/2026", nullptr, 1},
        refused("paste_of_an_impossible_date", K::All, {Tab{}, Paste{"31/02/2024"}}),
        {"paste_of_a_date_and_time", K::DateOnly, {Tab{}, Paste{"23/02/2024 10:00:00"}}, "23/02/2024"},

        {"tab_date_and_time", K::WithTime, {Tab{}, Type{"04/03/2024 10:00:00"}}, "04/03/2024", "10:00:00"},
        {"tab_date_and_time_digits_only", K::WithTime, {Tab{}, Type{"04032024100000"}}, "04/03/2024", "10:00:00"},
        {"paste_date_and_time", K::WithTime, {Tab{}, Paste{"04/03/2024 10:00:00"}}, "04/03/2024", "10:00:00"},
        {"click_into_the_hours", K::WithTime, {Click{11}, Type{"1530"}}, "05/11/2026", "15:30:09"},
        {"end_and_backspace_the_seconds",
         K::WithTime,
         {Click{0}, Key{Qt::Key_End}, Key{Qt::Key_Backspace, 2}, Type{"27"}},
         "05/11/2026",
         "07:08:27"},
        {"hours_only_leave_minutes_and_seconds_at_zero",
         K::WithTime,
         {Tab{}, Type{"04/03/2024 10"}},
         "04/03/2024",
         "10:00:00"},
        refused("twenty_five_hours", K::WithTime, {Tab{}, Type{"04/03/2024 25:00:00"}}),
        refused("sixty_minutes", K::WithTime, {Tab{}, Type{"04/03/2024 10:60:00"}}),
        refused("one_digit_of_the_minutes", K::WithTime, {Tab{}, Type{"04/03/2024 10:3"}}),
    };
    return all;
}

// Holds pointers only; both targets have static storage, so the parameters stay valid for the
// whole run.
struct Entry {
    const Field* field;
    const Case* entry;
};

std::vector<Entry> entries()
{
    std::vector<Entry> out;
    for (const Field& f : kFields) {
        // Pointers to members can be compared, so the range alone picks out the fields with time.
        const bool withTime = f.range == &shipping::ShippingFilter::movimento;
        // A case for all kinds always matches. Otherwise the two sides must agree: DateOnly gives
        // false, which equals `withTime` only for a date field. That makes 31 cases for each of
        // the six date fields and 39 for each of the two with time, 264 in all.
        for (const Case& c : cases())
            if (c.kinds == Kinds::All || (c.kinds == Kinds::WithTime) == withTime)
                out.push_back({&f, &c});
    }
    return out;
}

class DateEntryTest : public ::testing::TestWithParam<Entry> {
protected:
    void SetUp() override
    {
        // Installed before the window opens, so beeps during opening are counted too.
        previousBeep = forms::setBeepHandler([this] { ++beeps; });
        opened = std::make_unique<OpenWindow>(1);
        w = opened->window;
    }
    void TearDown() override
    {
        // The window goes first, while the counting handler and the counter it writes to still
        // exist. The handler captures `this`, so the previous one must be back before the fixture
        // is destroyed.
        opened.reset();
        forms::setBeepHandler(previousBeep);
    }

    // Built with the fixture, so it is in place before SetUp opens the window; the tests expect it
    // to stay empty.
    testsupport::RecordMessages recorded;
    std::unique_ptr<OpenWindow> opened;
    TF_RExpedicao* w = nullptr;
    int beeps = 0;
    std::function<void()> previousBeep;
};

TEST_P(DateEntryTest, TheFieldHoldsWhatWasTyped)
{
    const Field& f = *GetParam().field;
    const Case& c = *GetParam().entry;
    TDateEdit* e = w->*f.edit;
    (w->*f.box)->setChecked(true);
    // Ticking the box is what enables the field; a disabled one could not take the focus and every
    // step would fail.
    ASSERT_TRUE(e->isEnabled());
    e->setDateTime(QDateTime(kStartDate, kStartTime));
    // Asked of the field itself, whereas entries() decides by range. If the two ever disagreed,
    // the expected times below would not match.
    const bool withTime = e->kind() == TDateEdit::Kind::DateTime;

    for (const Step& step : c.steps) {
        perform(w, e, f.previous, step);
        if (HasFatalFailure())
            return;
    }
    // The checks up to the next Tab concern the text while it is being edited, so the field must
    // still have the focus.
    ASSERT_EQ(focused(), e);
    EXPECT_EQ(e->acceptableText(), !c.refused) << e->text().toStdString();
    EXPECT_EQ(e->palette().color(QPalette::Text) == QColor(Qt::red), c.refused) << "red only while no date";
    if (c.refused) {
        // While the text is wrong, the value read from the field is still the one set before
        // typing.
        EXPECT_EQ(e->dateTime(), QDateTime(kStartDate, withTime ? kStartTime : QTime(0, 0)))
            << "a text that is no date is no value";
    }

    // Leaving the field settles the text: a good one is completed, a refused one gives way to the
    // old value.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_NE(focused(), e);

    const QDate date = QDate::fromString(q(c.date), q("dd/MM/yyyy"));
    // A date field expects midnight, a case with its own time expects that, and the others expect
    // the starting time to have survived.
    const QTime time = !withTime ? QTime(0, 0) : c.time ? QTime::fromString(q(c.time), q("HH:mm:ss")) : kStartTime;
    ASSERT_TRUE(date.isValid() && time.isValid());
    EXPECT_EQ(e->dateTime(), QDateTime(date, time));
    // The text must be in full form too: "1/2/2024" typed reads 01/02/2024 after leaving.
    EXPECT_EQ(e->text(), withTime ? QDateTime(date, time).toString(q("dd/MM/yyyy HH:mm:ss")) : q(c.date));
    EXPECT_TRUE(e->acceptableText());
    EXPECT_NE(e->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(beeps, c.beeps);

    // Only the end that this field fills is compared; the other end belongs to the neighbouring
    // field, which the case does not touch.
    const shipping::DateRange range = w->filtro().*f.range;
    EXPECT_TRUE(range.checked);
    EXPECT_DOUBLE_EQ(f.start ? range.start : range.end, platform::db::toDays(QDateTime(date, time)));
    EXPECT_TRUE(recorded.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Typed, DateEntryTest, ::testing::ValuesIn(entries()), [](const auto& info) {
    // Gives names such as AdrockDateTimeEdit1_leap_day. GoogleTest accepts only letters, digits
    // and underscores here and wants each name unique, so case names must keep to that.
    return std::string(info.param.field->name) + "_" + info.param.entry->name;
});

// --- whole ranges and the print action ---------------------------------------------------------

class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBeep = forms::setBeepHandler([this] { ++beeps; });
        opened = std::make_unique<OpenWindow>(1);
        w = opened->window;
    }
    void TearDown() override
    {
        opened.reset();
        forms::setBeepHandler(previousBeep);
    }

    testsupport::RecordMessages recorded;
    std::unique_ptr<OpenWindow> opened;
    TF_RExpedicao* w = nullptr;
    int beeps = 0;
    std::function<void()> previousBeep;
};

// Expected value in the filter's own unit, days with the time as a fraction; the time defaults to
// midnight, as in the date fields.
double days(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return platform::db::toDays(QDateTime(QDate(y, m, d), QTime(hh, mi, ss)));
}

// Each range typed in one go, as a person goes down the window: Space switches the filter on,
// Tab goes to its first field, then to the second, then to the next filter.
TEST_F(DateRangeTest, TypedRangesReachTheFilterAndThePrintRequest)
{
    // The only focus set by hand. Every later move is a Tab, so the test also pins the Tab order
    // from this box to cbUnidadeFabril.
    w->cbProducao->setFocus(Qt::OtherFocusReason);
    const char* typed[][2] = {{"01/02/2024", "29/02/2024"},
                              {"05022024", "06022024"},
                              {"04/03/2024 10:00:00", "04032024183015"},
                              {"1/3/2024", "31/3/2024"}};
    QCheckBox* boxes[] = {w->cbProducao, w->CbEtiqueta, w->cbMovimento, w->cbFaturamento};
    for (int row = 0; row < 4; ++row) {
        ASSERT_EQ(focused(), boxes[row]);
        // Space toggles, so this relies on the boxes being unticked when the window opens; the
        // next line catches the opposite.
        QTest::keyClick(focused(), Qt::Key_Space);
        ASSERT_TRUE(boxes[row]->isChecked());
        for (const char* text : typed[row]) {
            // The first Tab goes from the box to the start field; the second leaves that field,
            // settling its text, and enters the end field with its text selected.
            QTest::keyClick(focused(), Qt::Key_Tab);
            QTest::keyClicks(focused(), q(text));
        }
        // Leaves the end field and must land on the next row's box, which the next pass asserts.
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    EXPECT_EQ(focused(), w->cbUnidadeFabril);

    // The window's own filter and the copy handed to the print are held to the same values, so a
    // loss between the two would show.
    for (const shipping::ShippingFilter& f : {w->filtro(), w->printInput().filter}) {
        EXPECT_TRUE(f.producao.checked && f.embalagem.checked && f.movimento.checked && f.faturamento.checked);
        EXPECT_DOUBLE_EQ(f.producao.start, days(2024, 2, 1));
        EXPECT_DOUBLE_EQ(f.producao.end, days(2024, 2, 29));
        EXPECT_DOUBLE_EQ(f.embalagem.start, days(2024, 2, 5));
        EXPECT_DOUBLE_EQ(f.embalagem.end, days(2024, 2, 6));
        EXPECT_DOUBLE_EQ(f.movimento.start, days(2024, 3, 4, 10));
        EXPECT_DOUBLE_EQ(f.movimento.end, days(2024, 3, 4, 18, 30, 15));
        EXPECT_DOUBLE_EQ(f.faturamento.start, days(2024, 3, 1));
        EXPECT_DOUBLE_EQ(f.faturamento.end, days(2024, 3, 31));
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(recorded.messages().empty());
}

// Brazil's daylight-saving springs skipped a midnight (04/11/2018 began at 01:00 in São
// Paulo, where the suite runs these cases once more): a date typed for such a day is that
// day, not day zero.
TEST_F(DateRangeTest, ADayWhoseMidnightTheClockSkippedIsThatDay)
{
    w->cbProducao->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focused(), Qt::Key_Space);
    for (const char* text : {"04/11/2018", "05/11/2018"}) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), q(text));
    }
    QTest::keyClick(focused(), Qt::Key_Tab);
    // Ticked and focused directly, which jumps over the packing filter that this test does not
    // use.
    w->cbMovimento->setChecked(true);
    w->cbMovimento->setFocus(Qt::OtherFocusReason);
    for (const char* text : {"04/11/2018 00:30:00", "04/11/2018 01:30:00"}) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), q(text));
    }
    // The last field has to be left as well, so that its text is settled before the filter is
    // read.
    QTest::keyClick(focused(), Qt::Key_Tab);

    const shipping::ShippingFilter f = w->printInput().filter;
    // Written as plain numbers and not through days(), which builds a local QDateTime and would
    // itself be subject to the skipped hour. 43408 is 04/11/2018 counted from 30/12/1899 as day 0.
    EXPECT_DOUBLE_EQ(f.producao.start, 43408.0);
    EXPECT_DOUBLE_EQ(f.producao.end, 43409.0);
    // 00:30 did not exist on that day in São Paulo, yet it must come through as half an hour past
    // midnight, not moved on to 01:30.
    EXPECT_DOUBLE_EQ(f.movimento.start, 43408.0 + 0.5 / 24);
    EXPECT_DOUBLE_EQ(f.movimento.end, 43408.0 + 1.5 / 24);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(recorded.messages().empty());
}

// The print takes the focus away first: a date refused then is put back, and the report does
// not run on the date put back in its place.
TEST_F(DateRangeTest, ARefusedDateStopsThePrintThatLeftIt)
{
    w->cbProducao->setChecked(true);
    // A good value set beforehand, different from the typed one, so that the date put back can be
    // recognised.
    w->AdrockDateTimeEdit1->setDate(QDate(2024, 2, 1));
    // The Tab reason makes the field select its text, so the typed date replaces all of it.
    w->AdrockDateTimeEdit1->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(focused(), q("31/02/2024"));
    ASSERT_FALSE(w->AdrockDateTimeEdit1->acceptableText());

    // click() does not move the focus by itself, so it is the print action that makes the field
    // give up its text.
    w->B_Visualiza->click();
    EXPECT_EQ(w->AdrockDateTimeEdit1->text(), q("01/02/2024"));
    EXPECT_EQ(w->AdrockDateTimeEdit1->date(), QDate(2024, 2, 1));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(recorded.messages().empty()) << "the beep and the date put back say it";
    // Neither the preview nor the progress window may have appeared, which shows that the print
    // stopped before the report started.
    EXPECT_FALSE(printing::F_Preview);
    EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")));
    EXPECT_FALSE(w->botaoClicado());
}

}  // namespace
