#include "host/rexpedicao_window.h"

#include "platform/ui/guard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TF_RExpedicao* F_RExpedicao = nullptr;

TF_RExpedicao::TF_RExpedicao(QWidget* parent)
    : QWidget(parent)
    , B_Sair(new QToolButton(this))
{
    setObjectName(QStringLiteral("F_RExpedicao"));
    setWindowTitle(QStringLiteral("Relatório de Expedição"));
    resize(640, 420);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFrameShape(QFrame::StyledPanel);
    auto* toolLayout = new QHBoxLayout(toolBar);
    toolLayout->setContentsMargins(1, 1, 1, 1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    B_Sair->setAutoRaise(true);
    B_Sair->setFixedSize(65, 26);
    toolLayout->addWidget(B_Sair);
    toolLayout->addStretch();

    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("Label_Titulo"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(title, 1);

    platform::ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this](bool) { B_SairClick(); });
}

TF_RExpedicao::~TF_RExpedicao()
{
    if (F_RExpedicao == this)
        F_RExpedicao = nullptr;
}

void TF_RExpedicao::B_SairClick() { close(); }
