#pragma once
// Pop-up menus and their shortcuts, resolved the way the module's windows expect: a key
// is offered first to the pop-up menu of the focused control, then to those of its
// parents, last to the window's own, and the first enabled item whose shortcut matches
// runs before the focused control sees the key. (Qt's own shortcut map would call two
// matching shortcuts ambiguous and run neither.)

#include <QObject>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace forms {

// Makes `menu` the context menu of `w` and the owner of its items' shortcuts.
void setPopupMenu(QWidget* w, QMenu* menu);
QMenu* popupMenu(const QWidget* w);

// Runs the first enabled item of the pop-up menus from `focus` up to its window whose
// shortcut matches the key. True when one ran.
bool dispatchMenuShortcut(QWidget* focus, const QKeyEvent* e);

// Sees every key press meant for a widget of `window` before that widget does: first the
// menu shortcuts, then `preview` (the window's key preview; returning true swallows the key).
class KeyRouter : public QObject {
    Q_OBJECT
public:
    using Preview = std::function<bool(QWidget* focus, QKeyEvent* e)>;
    explicit KeyRouter(QWidget* window, Preview preview = {});
    ~KeyRouter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Preview preview_;
};

}  // namespace forms
