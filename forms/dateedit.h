#pragma once
// TDateEdit: a masked edit box for a date ("dd/mm/yyyy") or a date and time
// ("dd/mm/yyyy hh:nn:ss"), written with the module's date and time separators.
//
// The text always keeps the mask's shape: digit places and separators, an empty place shown
// as '_'. A typed digit overwrites the place at the caret, stepping over a separator; a typed
// separator ('/', '.', '-', ':', a blank or the module's own) moves past the next separator,
// so "23/02/2024" and "23022024" both give 23/02/2024, and a section of one freshly typed
// digit gets its leading zero ("1/2/2024" gives 01/02/2024). What is selected is emptied by
// what replaces it (Tab selects the whole text, a click only places the caret). Backspace and
// Delete empty one place; a paste is typed character by character. Keys that would break the
// shape are refused with the framework's beep.
//
// The value is the text's while the text is a possible date (and time); empty time sections
// count as 00. Any other text (an empty place, 31/02/2024, 25 hours) is shown in red and the
// value is the one the box had when it was entered; leaving the box then beeps, puts that
// value's text back and fires OnInvalidDate, so what a caller reads is always a date the user
// saw whole.
//
// Alt+Down, F4 or the button at the right end open a calendar; the day picked there (a click or
// Enter) becomes the date, a date-time edit keeping its time.

#include <QDateTime>
#include <QLineEdit>

#include <vector>

class QContextMenuEvent;
class QFocusEvent;
class QKeyEvent;
class QPaintEvent;

namespace forms {

class TDateEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QDate Date READ date WRITE setDate)
    Q_PROPERTY(QDateTime DateTime READ dateTime WRITE setDateTime)

public:
    enum class Kind { Date, DateTime };

    explicit TDateEdit(Kind kind, QWidget* parent = nullptr);
    ~TDateEdit() override;

    Kind kind() const { return kind_; }

    // A date edit holds midnight; a date-time edit keeps its time when only the date is set.
    QDate date() const { return date_; }
    void setDate(const QDate& date);
    QDateTime dateTime() const { return QDateTime(date_, time_); }
    void setDateTime(const QDateTime& dateTime);

    // Whether the text is a possible date (and time) right now.
    bool acceptableText() const { return !invalid_; }

    // Opens the calendar (object name "Calendario") under the box.
    void showCalendar();

    static constexpr char16_t kBlank = u'_';

signals:
    // Leaving the box with a text that is no possible date (the text is already put back).
    void OnInvalidDate(forms::TDateEdit* sender);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Section {
        int start;
        int length;
    };

    bool isDigitPlace(int i) const { return shape_.at(i) == u'0'; }
    void setValue(const QDate& date, const QTime& time);
    int sectionAt(int caret) const;
    QString textOf(const QDate& date, const QTime& time) const;
    bool fitsShape(const QString& text) const;
    bool read(const QString& text, QDate& date, QTime& time) const;

    void typeCharacter(QChar c, bool quiet);
    void pasteText(const QString& text);
    void cutSelection();
    void blankSelection(QString& text, int& caret) const;
    void backspace();
    void deleteForward();
    void apply(const QString& text, int caret);
    void textEdited();
    void showValidity();

    Kind kind_;
    QString shape_;  // '0' for a digit place, otherwise the separator itself
    std::vector<Section> sections_;
    QDate date_;
    QTime time_{0, 0};
    // The value as the box was entered (or last set): what a refused text gives way to.
    QDate committedDate_;
    QTime committedTime_{0, 0};
    QString shaped_;         // the last text with the mask's shape
    int freshSection_ = -1;  // the section whose first place was just typed, alone
    bool invalid_ = false;
    bool applying_ = false;
};

}  // namespace forms
