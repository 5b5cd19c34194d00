#include "forms/dateedit.h"

#include "forms/beep.h"
#include "platform/format/format.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace forms {
namespace {

constexpr char16_t kDigitPlace = u'0';

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A separator of the settings, unless it could be mistaken for a digit or an empty place.
QChar usableSeparator(QChar fromSettings, QChar fallback)
{
    if (fromSettings.isNull() || isAsciiDigit(fromSettings) || fromSettings == TDateEdit::kBlank
        || fromSettings.isSpace())
        return fallback;
    return fromSettings;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// A small dark triangle pointing down, as on a drop-down list.
QIcon dropDownIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    const QPointF triangle[] = {{2.5, 4.0}, {9.5, 4.0}, {6.0, 8.5}};
    p.drawPolygon(triangle, 3);
    return QIcon(pixmap);
}

}  // namespace

TDateEdit::TDateEdit(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    const auto& settings = platform::format::moduleSettings();
    const QChar dateSeparator = usableSeparator(settings.dateSeparator, u'/');
    const QChar timeSeparator = usableSeparator(settings.timeSeparator, u':');
    shape_ = QStringLiteral("00") + dateSeparator + QStringLiteral("00") + dateSeparator + QStringLiteral("0000");
    if (kind_ == Kind::DateTime)
        shape_ += QStringLiteral(" 00") + timeSeparator + QStringLiteral("00") + timeSeparator + QStringLiteral("00");
    for (int i = 0; i < shape_.size();) {
        if (!isDigitPlace(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < shape_.size() && isDigitPlace(end))
            ++end;
        sections_.push_back({i, end - i});
        i = end;
    }

    // Keys only: an input method or a drop would write past the mask.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setMaxLength(int(shape_.size()));

    // Whatever else writes the text (a middle-click paste, a shortcut of the line edit) keeps
    // the mask's shape or is undone.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (applying_)
            return;
        if (!fitsShape(text())) {
            apply(shaped_, std::min(cursorPosition(), int(shaped_.size())));
            return;
        }
        textEdited();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!applying_)
            freshSection_ = -1;
    });

    QAction* calendar = addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Calendário"));
    connect(calendar, &QAction::triggered, this, [this] { showCalendar(); });

    date_ = committedDate_ = QDate::currentDate();
    apply(textOf(date_, time_), 0);
}

TDateEdit::~TDateEdit() = default;

void TDateEdit::setDate(const QDate& date) { setValue(date, time_); }

void TDateEdit::setDateTime(const QDateTime& dateTime) { setValue(dateTime.date(), dateTime.time()); }

void TDateEdit::setValue(const QDate& date, const QTime& time)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return;
    committedDate_ = date;
    committedTime_ = kind_ == Kind::DateTime && time.isValid() ? QTime(time.hour(), time.minute(), time.second())
                                                               : QTime(0, 0);
    apply(textOf(committedDate_, committedTime_), 0);
    if (hasFocus())
        selectAll();
}

int TDateEdit::sectionAt(int caret) const
{
    for (int s = 0; s < int(sections_.size()); ++s)
        if (caret > sections_[s].start && caret <= sections_[s].start + sections_[s].length)
            return s;
    return -1;
}

QString TDateEdit::textOf(const QDate& date, const QTime& time) const
{
    const QString digits = twoDigits(date.day()) + twoDigits(date.month())
                           + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + twoDigits(time.hour())
                           + twoDigits(time.minute()) + twoDigits(time.second());
    QString out = shape_;
    int next = 0;
    for (int i = 0; i < out.size(); ++i)
        if (isDigitPlace(i))
            out[i] = digits.at(next++);
    return out;
}

bool TDateEdit::fitsShape(const QString& text) const
{
    if (text.size() != shape_.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigitPlace(i) ? !(isAsciiDigit(c) || c == kBlank) : c != shape_.at(i))
            return false;
    }
    return true;
}

bool TDateEdit::read(const QString& text, QDate& date, QTime& time) const
{
    int values[6] = {0, 0, 0, 0, 0, 0};
    for (int s = 0; s < int(sections_.size()); ++s) {
        const QString part = text.mid(sections_[s].start, sections_[s].length);
        const bool timePart = s >= 3;
        if (timePart && part.count(kBlank) == part.size())
            continue;  // an empty time section is 00
        if (part.contains(kBlank))
            return false;
        values[s] = part.toInt();
    }
    const QDate d(values[2], values[1], values[0]);
    const QTime t(values[3], values[4], values[5]);
    if (!d.isValid() || values[2] < 1 || !t.isValid())
        return false;
    date = d;
    time = t;
    return true;
}

void TDateEdit::blankSelection(QString& text, int& caret) const
{
    if (!hasSelectedText())
        return;
    const int start = selectionStart();
    const int end = std::min(int(text.size()), start + selectionLength());
    for (int i = start; i < end; ++i)
        if (isDigitPlace(i))
            text[i] = kBlank;
    caret = start;
}

void TDateEdit::typeCharacter(QChar c, bool quiet)
{
    const bool digit = isAsciiDigit(c);
    const bool separator = !digit && (QStringLiteral("/.-: ").contains(c) || (c != kBlank && shape_.contains(c)));
    if (!digit && !separator) {
        if (!quiet)
            beep();
        return;
    }
    QString t = text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        blankSelection(t, caret);
        freshSection_ = -1;
    }

    if (digit) {
        int at = caret;
        while (at < t.size() && !isDigitPlace(at))
            ++at;
        if (at >= t.size()) {
            if (!quiet)
                beep();
            apply(t, caret);
            return;
        }
        t[at] = c;
        const int s = sectionAt(at + 1);
        const int fresh = s >= 0 && sections_[s].start == at ? s : -1;
        apply(t, at + 1);
        freshSection_ = fresh;
        return;
    }

    // Right after a separator the caret is already over it.
    if (caret > 0 && !isDigitPlace(caret - 1)) {
        apply(t, caret);
        return;
    }
    // "1/" means 01.
    const int s = sectionAt(caret);
    if (s >= 0 && s == freshSection_ && sections_[s].length == 2 && caret == sections_[s].start + 1) {
        t[caret] = t[caret - 1];
        t[caret - 1] = u'0';
        ++caret;
    }
    freshSection_ = -1;
    int past = caret;
    while (past < t.size() && isDigitPlace(past))
        ++past;
    if (past >= t.size()) {
        if (!quiet)
            beep();
        apply(t, caret);
        return;
    }
    apply(t, past + 1);
}

void TDateEdit::pasteText(const QString& pasted)
{
    const QString s = pasted.trimmed();
    if (std::none_of(s.begin(), s.end(), isAsciiDigit)) {
        beep();
        return;
    }
    QString t = text();
    int caret = cursorPosition();
    blankSelection(t, caret);
    apply(t, caret);
    freshSection_ = -1;
    for (QChar c : s)
        typeCharacter(c, true);
}

void TDateEdit::cutSelection()
{
    if (!hasSelectedText())
        return;
    copy();
    QString t = text();
    int caret = cursorPosition();
    blankSelection(t, caret);
    apply(t, caret);
}

void TDateEdit::backspace()
{
    QString t = text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        blankSelection(t, caret);
    } else {
        int at = caret - 1;
        while (at >= 0 && !isDigitPlace(at))
            --at;
        if (at < 0)
            return;
        t[at] = kBlank;
        caret = at;
    }
    apply(t, caret);
}

void TDateEdit::deleteForward()
{
    QString t = text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        blankSelection(t, caret);
    } else {
        int at = caret;
        while (at < t.size() && !isDigitPlace(at))
            ++at;
        if (at >= t.size())
            return;
        t[at] = kBlank;
        // Nothing moves up in a mask: the caret goes on, so Delete held down empties places in turn.
        caret = at + 1;
    }
    apply(t, caret);
}

void TDateEdit::apply(const QString& t, int caret)
{
    applying_ = true;
    if (t != text())
        setText(t);
    setCursorPosition(caret);
    applying_ = false;
    textEdited();
}

void TDateEdit::textEdited()
{
    shaped_ = text();
    QDate d = committedDate_;
    QTime t = committedTime_;
    invalid_ = !read(shaped_, d, t);
    if (invalid_) {
        // Only a possible date is a value; until then the box holds what it held on entry.
        d = committedDate_;
        t = committedTime_;
    }
    date_ = d;
    time_ = t;
    showValidity();
}

void TDateEdit::showValidity()
{
    const QColor colour = invalid_ ? QColor(Qt::red)
                                   : QApplication::palette(this).color(QPalette::Active, QPalette::Text);
    QPalette p = palette();
    if (p.color(QPalette::Active, QPalette::Text) == colour)
        return;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Text, colour);
    setPalette(p);
    update();
}

void TDateEdit::showCalendar()
{
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("Calendario"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setSelectedDate(invalid_ ? committedDate_ : date_);
    auto pick = [this, calendar](QDate day) {
        calendar->close();
        setValue(day, time_);
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        e->accept();
        showCalendar();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        e->accept();
        pasteText(QGuiApplication::clipboard()->text());
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        e->accept();
        cutSelection();
        return;
    }
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        e->accept();  // a mask has nothing to undo that the user could not type again
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        e->accept();
        backspace();
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        e->accept();
        deleteForward();
        return;
    }
    const QString typed = e->text();
    const auto modifiers = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!modifiers && !typed.isEmpty() && typed.at(0).isPrint()) {
        e->accept();
        for (QChar c : typed)
            typeCharacter(c, false);
        return;
    }
    // Moving, selecting, copying and the dialog keys as any line edit has them.
    QLineEdit::keyPressEvent(e);
}

void TDateEdit::focusOutEvent(QFocusEvent* e)
{
    // A pop-up or another window taking the focus for a while is no leaving.
    const bool leaving = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    const bool refused = leaving && invalid_;
    if (leaving) {
        freshSection_ = -1;
        if (refused)
            beep();
        committedDate_ = date_;
        committedTime_ = time_;
        // Empty time sections are written as 00; a refused text gives way to the value's.
        if (text() != textOf(date_, time_))
            apply(textOf(date_, time_), 0);
    }
    QLineEdit::focusOutEvent(e);
    if (refused)
        emit OnInvalidDate(this);
}

void TDateEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The line edit's own menu would paste and delete past the mask.
    QMenu menu(this);
    const bool selected = hasSelectedText();
    menu.addAction(QStringLiteral("Recortar"), this, [this] { cutSelection(); })->setEnabled(selected);
    menu.addAction(QStringLiteral("Copiar"), this, [this] { copy(); })->setEnabled(selected);
    menu.addAction(QStringLiteral("Colar"), this, [this] { pasteText(QGuiApplication::clipboard()->text()); })
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Excluir"), this,
                   [this] {
                       QString t = text();
                       int caret = cursorPosition();
                       blankSelection(t, caret);
                       apply(t, caret);
                   })
        ->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Selecionar tudo"), this, [this] { selectAll(); });
    menu.exec(e->globalPos());
}

void TDateEdit::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    if (!invalid_)
        return;
    QPainter p(this);
    p.setPen(QPen(QColor(Qt::red), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace forms
