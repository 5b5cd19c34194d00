#pragma once
// TNumEdit: a single-line edit box for numbers.
//
// The value lives in the text: reading Value parses the text, writing it formats into
// the text. Keys are filtered so that only a well-formed number can be typed; while the
// box does not have the focus it paints the value itself (with thousands separators when
// ShowSeparator is on), while it is edited the plain text is shown. Separators come from
// the module's format settings, read at every use, so a locale switch applies at once.
// Copy, cut and paste (keys, context menu, middle button, dropped text) keep to the same
// rules: pasted text goes in as if typed, so only what the keys could have entered gets in.

#include <QLineEdit>

class QContextMenuEvent;
class QKeyEvent;

namespace forms {

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int Decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(double MaxValue READ maxValueD WRITE setMaxValueD)
    Q_PROPERTY(double MinValue READ minValueD WRITE setMinValueD)
    Q_PROPERTY(bool ShowSeparator READ showSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ valueD WRITE setValueD)

public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    // Left, right (the default) or centred; only the horizontal part is used.
    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment a);

    quint8 decimals() const { return decimals_; }
    void setDecimals(int d);

    // Both 0: no range. Otherwise a value above MaxValue or below MinValue fails when the
    // focus leaves (so with MinValue 1 and MaxValue 0 every value fails).
    long double maxValue() const { return maxValue_; }
    void setMaxValue(long double v) { maxValue_ = v; }
    long double minValue() const { return minValue_; }
    void setMinValue(long double v) { minValue_ = v; }

    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    long double value() const;
    void setValue(long double v);

    // The text the box shows right now: the edited text while focused, otherwise the
    // value formatted by ShowSeparator.
    QString shownText() const;

    // Formatting and parsing with the module's separators (also used by callers that
    // must show a value exactly as a numeric edit would).
    static QString formatFixed(long double v, int decimals);
    static QString formatNumber(long double v, int decimals);
    static long double parse(const QString& text, const QString& ownName = {});

signals:
    // Fired for each key character before the filter; a handler may change the character
    // or set it to QChar() to swallow it.
    void OnKeyPress(QChar& key);
    void OnEnter();
    void OnExit();
    // Fired instead of the beep when the range check fails; the focus stays in the box.
    void OnOutOfRange(forms::TNumEdit* sender);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // The text, caret and selection as the key rules see and change them.
    struct EditState {
        QString text;
        int caret = 0;
        int selectionStart = 0;
        int selectionLength = 0;
        bool placed = false;  // the rules set text and caret themselves
    };
    double maxValueD() const { return double(maxValue_); }
    void setMaxValueD(double v) { maxValue_ = v; }
    double minValueD() const { return double(minValue_); }
    void setMinValueD(double v) { minValue_ = v; }
    double valueD() const { return double(value()); }
    void setValueD(double v) { setValue(v); }

    EditState editState() const;
    // The typing rules for one character: may change the state, returns the character the
    // edit is to insert (null when swallowed; `refused` when that deserves a beep).
    QChar applyKeyRules(EditState& s, QChar key, bool& refused) const;
    bool fitsWidth(const QString& text) const;
    void deliver(QKeyEvent* original, QChar originalKey, QChar key);
    void cutSelection();
    // Puts `pasted` in place of the selection as if its characters were typed.
    void insertAsTyped(const QString& pasted);

    quint8 decimals_ = 2;
    long double maxValue_ = 0;
    long double minValue_ = 0;
    bool showSeparator_ = true;
    bool selectAllOnClick_ = false;
    bool entered_ = false;  // between an entry into the box and a successful exit
};

}  // namespace forms
