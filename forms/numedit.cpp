#include "forms/numedit.h"

#include "forms/beep.h"
#include "platform/format/decimal.h"
#include "platform/format/format.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace forms {
namespace {

// The key being filtered. One variable serves every numeric edit: they all live on the
// user-interface thread and a key is filtered to the end before the next one arrives.
QChar gKey;

constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;

// QLineEdit's own horizontal text margin, so the unfocused look lines up with the edited one.
constexpr int kLineEditMargin = 2;

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The character a key event carries, as a character event of the original control would
// see it. Keys without a character (arrows, Delete, Home, function keys) and the dialog keys
// (Enter, Esc, Tab, which the window and its menus handle) give a null character and pass
// through unfiltered.
QChar keyCharacter(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace)
        return QChar(kBackspace);
    if (e->matches(QKeySequence::Copy))
        return QChar(kCtrlC);
    if (e->matches(QKeySequence::Paste))
        return QChar(kCtrlV);
    if (e->matches(QKeySequence::Cut))
        return QChar(kCtrlX);
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return QChar(char16_t(e->key() - Qt::Key_A + 1));
    if (mods)
        return {};
    const QString t = e->text();
    if (t.isEmpty())
        return {};
    const QChar c = t.at(0);
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return {};
    return c;
}

// The value with exactly `decimals` places, '.' as the point, '-' for negatives. The
// value is first read to 18 significant digits (the precision the extended type carries
// reliably), then rounded half away from zero on those digits, so 0.125 shows as 0.13.
// The conversions are the C locale's whatever the process locale (a host started under
// a comma-decimal locale would otherwise write "1,5e+01").
QString printFixed(long double v, int decimals)
{
    platform::format::DecimalDigits d;
    if (std::isfinite(v) && v != 0) {
        char buf[64];
        const auto written = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 17);
        *written.ptr = '\0';
        const char* p = buf;
        if (*p == '-') {
            d.negative = true;
            ++p;
        }
        std::string mantissa;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.')
                mantissa += *p;
        const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        d.digits = mantissa;
        d.pointPos = exponent + 1;
        d.roundToDecimals(decimals);
    }
    QString s = QString::fromStdString(d.integerPart());
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (decimals > 0) {
        QString fraction = QString::fromStdString(d.fractionPart());
        fraction = fraction.leftJustified(decimals, u'0', true);
        s += u'.' + fraction;
    }
    // A value that rounds to zero is written without a sign.
    if (d.negative && !d.isZero())
        s.prepend(u'-');
    return s;
}

}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) { QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

TNumEdit::~TNumEdit() = default;

QString TNumEdit::formatFixed(long double v, int decimals)
{
    QString s = printFixed(v, decimals);
    s.replace(u'.', platform::format::moduleSettings().decimalSeparator);
    return s;
}

QString TNumEdit::formatNumber(long double v, int decimals)
{
    const QString fixed = printFixed(v, decimals);
    const bool negative = fixed.startsWith(u'-');
    const QString body = negative ? fixed.mid(1) : fixed;
    const qsizetype point = body.indexOf(u'.');
    const QString whole = point < 0 ? body : body.left(point);
    const QChar thousands = platform::format::moduleSettings().thousandSeparator;
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && !thousands.isNull())
            grouped += thousands;
        grouped += whole.at(i);
    }
    QString out = negative ? QStringLiteral("-") : QString();
    out += grouped;
    if (point >= 0) {
        out += platform::format::moduleSettings().decimalSeparator;
        out += body.mid(point + 1);
    }
    return out;
}

long double TNumEdit::parse(const QString& text, const QString& ownName)
{
    if (!ownName.isEmpty() && text == ownName)
        return 0;
    const QChar decimal = platform::format::moduleSettings().decimalSeparator;
    QByteArray digits("0");
    bool separatorSeen = false;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += char(c.unicode());
        } else if (c == decimal && !separatorSeen) {
            digits += '.';
            separatorSeen = true;
        }
    }
    long double v = 0;
    std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
    if (digits != "0" && text.startsWith(u'-'))
        v = -v;
    return v;
}

long double TNumEdit::value() const { return parse(text(), objectName()); }

void TNumEdit::setValue(long double v)
{
    setText(formatFixed(v, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setAlignment(Qt::Alignment a)
{
    const Qt::Alignment horizontal = a & Qt::AlignHorizontal_Mask;
    if (horizontal == (alignment() & Qt::AlignHorizontal_Mask))
        return;
    QLineEdit::setAlignment(horizontal | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int d)
{
    const long double v = value();
    decimals_ = quint8(d);
    setText(formatFixed(v, decimals_));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on)
{
    if (on == showSeparator_)
        return;
    showSeparator_ = on;
    update();
}

QString TNumEdit::shownText() const
{
    if (hasFocus())
        return text();
    return showSeparator_ ? formatNumber(value(), decimals_) : formatFixed(value(), decimals_);
}

bool TNumEdit::fitsWidth(const QString& s) const
{
    // The box does not scroll: it takes no more text than its width shows.
    if (!isVisible())
        return true;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(s) <= r.width() - 2 * kLineEditMargin;
}

TNumEdit::EditState TNumEdit::editState() const
{
    EditState s;
    s.text = text();
    s.caret = cursorPosition();
    s.selectionStart = hasSelectedText() ? selectionStart() : s.caret;
    s.selectionLength = int(selectedText().size());
    return s;
}

QChar TNumEdit::applyKeyRules(EditState& s, QChar key, bool& refused) const
{
    refused = false;
    if (key.isNull())
        return key;
    const QChar decimal = platform::format::moduleSettings().decimalSeparator;
    const bool allSelected = s.selectionLength == s.text.size();  // an empty text counts as all selected
    const bool selection = s.selectionLength > 0;
    const auto place = [&s](const QString& text, int caret) {
        s.text = text;
        s.caret = caret;
        s.selectionStart = caret;
        s.selectionLength = 0;
        s.placed = true;
    };

    if (key == u',' || key == u'.')
        key = decimal;
    const char16_t k = key.unicode();
    const bool accepted = k == kBackspace || k == u',' || k == u'-' || k == u'.' || isAsciiDigit(key);
    if (!accepted)
        refused = true;
    else if (parse(s.text, objectName()) < 0 && s.caret == 0 && !selection && key != u'-')
        refused = true;  // nothing may be typed in front of the minus sign
    else if (key == decimal && decimals_ == 0)
        refused = true;
    if (refused)
        return {};

    if (key == u'-' && !allSelected) {
        // The minus key toggles the sign wherever the caret is, keeping the caret next to
        // the same digit.
        const long double v = parse(s.text, objectName());
        QString after = s.text;
        if (v > 0)
            after.prepend(u'-');
        else if (v < 0)
            after.remove(0, 1);
        if (after != s.text)
            place(after, std::max(0, s.caret + int(after.size() - s.text.size())));
        return {};
    }

    if (key == decimal) {
        const qsizetype existing = s.text.indexOf(decimal);
        if (existing >= 0 && !allSelected) {
            place(s.text, int(existing + 1));
            return {};
        }
        if (!allSelected && s.text.size() - s.caret > decimals_)
            place(s.text.left(s.caret + decimals_), s.caret);
    }

    const qsizetype sep = s.text.indexOf(decimal);
    if (sep >= 0 && s.caret > sep && s.text.size() - sep - 1 >= decimals_ && !selection && key != QChar(kBackspace)) {
        if (s.caret < s.text.size()) {
            place(s.text.left(s.text.size() - 1), s.caret);
        } else {
            refused = true;
            return {};
        }
    }
    return key;
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QChar original = keyCharacter(e);
    if (original.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();

    gKey = original;
    emit OnKeyPress(gKey);

    // The clipboard keys are no characters to be typed: they copy, cut and paste, and the
    // typing rules must not take a digit for them.
    switch (gKey.unicode()) {
    case kCtrlC: copy(); return;
    case kCtrlX: cutSelection(); return;
    case kCtrlV: insertAsTyped(QGuiApplication::clipboard()->text()); return;
    default: break;
    }

    EditState s = editState();
    bool refused = false;
    gKey = applyKeyRules(s, gKey, refused);
    if (refused)
        beep();
    if (s.placed) {
        if (s.text != text())
            setText(s.text);
        setCursorPosition(s.caret);
    }
    deliver(e, original, gKey);
}

void TNumEdit::deliver(QKeyEvent* original, QChar originalKey, QChar key)
{
    if (key.isNull())
        return;
    const QString beforeText = text();
    const int beforeCaret = cursorPosition();
    if (key == originalKey)
        QLineEdit::keyPressEvent(original);
    else if (key == QChar(kBackspace))
        backspace();
    else
        insert(QString(key));
    if (text() != beforeText && text().size() > beforeText.size() && !fitsWidth(text())) {
        setText(beforeText);
        setCursorPosition(beforeCaret);
        beep();
    }
}

void TNumEdit::cutSelection()
{
    // Taking characters away never breaks the number more than Delete would.
    if (!isReadOnly() && hasSelectedText())
        cut();
}

void TNumEdit::insertAsTyped(const QString& pasted)
{
    if (isReadOnly() || pasted.isEmpty())
        return;
    const QChar decimal = platform::format::moduleSettings().decimalSeparator;
    const QChar thousands = platform::format::moduleSettings().thousandSeparator;

    EditState s = editState();
    s.text.remove(s.selectionStart, s.selectionLength);
    s.caret = s.selectionStart;
    s.selectionLength = 0;

    // The text goes in character by character under the typing rules, except where a pasted
    // number differs from typed keys: blanks and thousands separators are its layout, not
    // characters to refuse; a minus is its sign only in front of it (typed, it would toggle
    // the sign); a second separator is refused (typed, it would move the caret and scatter
    // the digits that follow).
    bool refused = false;
    bool numberStarted = false;
    bool fractionRefused = false;  // the digits after a refused separator have no place
    bool tookAny = false;
    // A minus stands for the sign when the number follows it: "R$ -12", not "Expedição - 12".
    const auto numberFollows = [&pasted](qsizetype i) {
        while (++i < pasted.size() && pasted.at(i).isSpace()) {
        }
        return i < pasted.size() && (isAsciiDigit(pasted.at(i)) || pasted.at(i) == u',' || pasted.at(i) == u'.');
    };
    for (qsizetype i = 0; i < pasted.size(); ++i) {
        const QChar c = pasted.at(i);
        if (c.isSpace() || (c == thousands && c != decimal))
            continue;
        if (c == u'-') {
            if (!numberStarted && numberFollows(i) && s.caret == 0 && !s.text.startsWith(u'-')) {
                s.text.prepend(u'-');
                s.caret = 1;
                tookAny = true;
            } else {
                refused = true;
            }
            continue;
        }
        const QChar key = c == u',' || c == u'.' ? decimal : c;
        if (!isAsciiDigit(key) && key != decimal) {
            refused = true;
            continue;
        }
        numberStarted = true;
        if (fractionRefused || (key == decimal && s.text.contains(decimal))) {
            fractionRefused = true;
            refused = true;
            continue;
        }
        EditState next = s;
        bool keyRefused = false;
        const QChar typed = applyKeyRules(next, key, keyRefused);
        if (typed.isNull()) {
            fractionRefused = fractionRefused || key == decimal;
            refused = true;
            continue;
        }
        next.text.insert(next.caret, typed);
        ++next.caret;
        s = next;
        tookAny = true;
    }
    // A number cut short by the width would be another number: then nothing goes in.
    if (s.text.size() > text().size() && !fitsWidth(s.text)) {
        beep();
        return;
    }
    if (refused)
        beep();
    if (tookAny && s.text != text()) {
        // One edit, undone as one.
        selectAll();
        insert(s.text);
        setCursorPosition(s.caret);
    }
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The standard menu, its Cut and Paste taken through the same rules as the keys. Its
    // actions are known by their (translated) texts only.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    const QString cutText = QLineEdit::tr("Cu&t");
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        const QString caption = action->text().section(u'\t', 0, 0);
        if (caption == cutText) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, [this] { cutSelection(); });
        } else if (caption == pasteText) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, [this] { insertAsTyped(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->exec(e->globalPos());
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // The middle button pastes the selection of the windowing system, as Ctrl+V would.
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        insertAsTyped(QGuiApplication::clipboard()->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TNumEdit::dropEvent(QDropEvent* e)
{
    // Dropped text goes in where it is dropped, under the same rules as a paste.
    if (isReadOnly() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    insertAsTyped(e->mimeData()->text());
    e->acceptProposedAction();
    // Ends the drag look (the drop caret) the way a drag that leaves does.
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    // Window activation, pop-ups and the range check's own return give the focus back to
    // a box that never lost it as far as the window is concerned: that is no new entry.
    if (entered_) {
        QLineEdit::focusInEvent(e);
        return;
    }
    entered_ = true;
    setText(formatFixed(value(), decimals_));
    QLineEdit::focusInEvent(e);
    emit OnEnter();
    selectAll();
    selectAllOnClick_ = e->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    selectAllOnClick_ = false;
    const bool ranged = minValue_ != 0 || maxValue_ != 0;
    const long double v = value();
    if (ranged && (v > maxValue_ || v < minValue_)) {
        QLineEdit::focusOutEvent(e);
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
            emit OnOutOfRange(this);
        else
            beep();
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return;
    }
    entered_ = false;
    update();
    QLineEdit::focusOutEvent(e);
    emit OnExit();
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (selectAllOnClick_) {
        selectAllOnClick_ = false;
        selectAll();
    }
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    const QString s = shownText();
    const QFontMetrics fm = fontMetrics();
    const int w = fm.horizontalAdvance(s);
    int x = r.left() + kLineEditMargin;
    switch (alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignRight: x = r.left() + r.width() - w - kLineEditMargin - 1; break;
    case Qt::AlignHCenter: x = (r.left() + r.left() + r.width() - w) / 2; break;
    default: break;
    }
    const int y = r.top() + (r.height() - fm.height() + 1) / 2;
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(x, y + fm.ascent(), s);
}

}  // namespace forms
