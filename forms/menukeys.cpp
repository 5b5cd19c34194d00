#include "forms/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace forms {
namespace {

const char* const kMenuProperty = "korvoPopupMenu";

// Enter on the keypad and on the main block are one key for the menus.
QKeySequence sequenceOf(const QKeyEvent* e)
{
    int key = e->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    const Qt::KeyboardModifiers mods = e->modifiers()
                                       & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

bool matches(const QAction* a, const QKeySequence& seq)
{
    for (const QKeySequence& s : a->shortcuts()) {
        QKeySequence k = s;
        if (k.count() == 1 && k[0].key() == Qt::Key_Enter)
            k = QKeySequence(QKeyCombination(k[0].keyboardModifiers(), Qt::Key_Return));
        if (k == seq)
            return true;
    }
    return false;
}

QAction* findItem(QMenu* menu, const QKeySequence& seq)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = findItem(a->menu(), seq))
                return inner;
            continue;
        }
        if (!a->isSeparator() && matches(a, seq))
            return a;
    }
    return nullptr;
}

}  // namespace

void setPopupMenu(QWidget* w, QMenu* menu)
{
    w->setProperty(kMenuProperty, QVariant::fromValue(static_cast<QObject*>(menu)));
    if (!menu) {
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    // The items show their shortcuts, but only the router runs them.
    for (QAction* a : menu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                     [w, menu](const QPoint& pos) { menu->popup(w->mapToGlobal(pos)); });
}

QMenu* popupMenu(const QWidget* w) { return qobject_cast<QMenu*>(w->property(kMenuProperty).value<QObject*>()); }

bool dispatchMenuShortcut(QWidget* focus, const QKeyEvent* e)
{
    if (!focus)
        return false;
    const QKeySequence seq = sequenceOf(e);
    for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QMenu* menu = popupMenu(w);
        if (!menu)
            continue;
        if (QAction* a = findItem(menu, seq)) {
            if (!a->isEnabled())
                continue;
            a->trigger();
            return true;
        }
    }
    return false;
}

KeyRouter::KeyRouter(QWidget* window, Preview preview) : QObject(window), window_(window), preview_(std::move(preview))
{
    qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != window_)
        return false;
    // A key travels up the parents when a widget ignores it: act on its first delivery only.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? w != focus : w != window_)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    QPointer<QWidget> alive(w);
    if (dispatchMenuShortcut(w, e))
        return true;
    if (!alive)
        return true;
    return preview_ && preview_(w, e);
}

}  // namespace forms
