#include "forms/global_form5.h"

#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

QFont moduleFont(bool bold)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

namespace {

QWidget* whitePanel(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

}  // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(moduleFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = whitePanel(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    strip->addWidget(ToolBar1);

    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setGeometry(0, 30 - 26, 1, 26);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    strip->addStretch(1);
    strip->addWidget(Bevel_Panel);

    outer->addWidget(Panel_ToolBar);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Panel_Client"));
    outer->addWidget(client_, 1);

    resize(398, 210);
    setSizeable(false);
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::setSizeable(bool on)
{
    if (on) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setSizeGripEnabled(false);
    } else {
        setFixedSize(size());
    }
}

QToolButton* TF_Global_Form5::addToolButton(const QString& objectName, const QString& caption, const QString& hint,
                                            int left, int width)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(moduleFont(true));
    QPalette p = b->palette();
    // Navy while usable; a disabled button keeps the style's grey.
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    b->setGeometry(left, 0, width, 26);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TF_Global_Form5::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!placed_) {
        placed_ = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TF_Global_Form5::keyPressEvent(QKeyEvent* e)
{
    // Esc closes nothing by itself: the windows that close on Esc do it through a menu item.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace forms
