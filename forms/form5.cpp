#include "forms/form5.h"

#include "forms/dbgrid.h"
#include "forms/menukeys.h"
#include "platform/ui/guard.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace forms {
namespace {

TDBGrid* gridOf(QWidget* w)
{
    // An in-place cell editor belongs to its grid.
    for (int depth = 0; w && depth < 3; ++depth, w = w->parentWidget())
        if (auto* g = qobject_cast<TDBGrid*>(w))
            return g;
    return nullptr;
}

bool isMultiLine(QWidget* w)
{
    return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
           || (w && w->parentWidget()
               && (qobject_cast<QPlainTextEdit*>(w->parentWidget()) || qobject_cast<QTextEdit*>(w->parentWidget())));
}

}  // namespace

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeable(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), 1);
    platform::ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this](bool) { B_SairClick(); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    platform::ui::connectGuarded(Sair1, &QAction::triggered, this, [this](bool) { Sair1Click(); });
    setPopupMenu(this, PopupMenu3);

    router_ = new KeyRouter(this, [this](QWidget* focus, QKeyEvent* e) {
        bool swallow = false;
        platform::ui::guarded([&] { swallow = FormKeyPress(focus, e); });
        return swallow;
    });

    platform::ui::guarded([this] { FormCreate(); });
}

TF_Single_Form5::~TF_Single_Form5()
{
    platform::ui::guarded([this] { FormDestroy(); });
}

void TF_Single_Form5::B_SairClick()
{
    if (isModal() && isVisible())
        reject();
    else
        close();
}

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::FormCreate()
{
    // Let pending messages (a previous window's painting) through before this one builds.
    QCoreApplication::processEvents();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

bool TF_Single_Form5::FormKeyPress(QWidget* activeControl, QKeyEvent* e)
{
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                       && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (!enter)
        return false;
    if (TDBGrid* grid = gridOf(activeControl)) {
        const int columns = grid->model()->columnCount();
        if (columns > 0) {
            const int index = grid->selectedIndex();
            grid->setSelectedIndex(index >= columns - 1 ? 0 : index + 1);
        }
        return false;  // the grid receives the Enter too
    }
    if (isMultiLine(activeControl))
        return false;
    focusNextChild();
    return true;
}

void TF_Single_Form5::showEvent(QShowEvent* e)
{
    TF_Global_Form5::showEvent(e);
    if (!e->spontaneous())
        platform::ui::guarded([this] { FormShow(); });
}

}  // namespace forms
