#include "printing/preview.h"

#include "forms/numedit.h"
#include "platform/report/report.h"
#include "platform/report/viewer/report_viewer.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace printing {

QPointer<TF_Preview> F_Preview;

namespace {

using platform::report::ReportViewer;
using platform::ui::connectGuarded;

QToolButton* speedButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, QSize size,
                         QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(size);
    b->setIcon(platform::ui::standardIcon(icon));
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

struct ZoomItem {
    const char16_t* text;
    ReportViewer::ZoomSetting setting;
    int percent;
};

constexpr ZoomItem kZoom[] = {
    {u"Largura da Página", ReportViewer::ZoomSetting::PageWidth, 0},
    {u"Página Inteira", ReportViewer::ZoomSetting::WholePage, 0},
    {u"Tamanho Normal", ReportViewer::ZoomSetting::Percentage, 100},
    {u"10%", ReportViewer::ZoomSetting::Percentage, 10},
    {u"25%", ReportViewer::ZoomSetting::Percentage, 25},
    {u"50%", ReportViewer::ZoomSetting::Percentage, 50},
    {u"75%", ReportViewer::ZoomSetting::Percentage, 75},
    {u"100%", ReportViewer::ZoomSetting::Percentage, 100},
    {u"150%", ReportViewer::ZoomSetting::Percentage, 150},
};

}  // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    B_Sair = speedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                         QSize(65, 50), QStyle::SP_DialogCloseButton);
    B_Imprime = speedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                            QStringLiteral("Imprimir o relatório"), QSize(65, 50), QStyle::SP_FileDialogDetailedView);
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    static_cast<QFrame*>(ToolButton7)->setFrameShape(QFrame::VLine);
    static_cast<QFrame*>(ToolButton7)->setFrameShadow(QFrame::Sunken);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(ToolButton7);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QFrame(Panel4);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    static_cast<QFrame*>(Panel2)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(3, 1, 3, 1);
    p2->setSpacing(1);
    Label2 = new QLabel(QStringLiteral("Paginação"), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    p2->addWidget(Label2);
    auto* paging = new QHBoxLayout;
    SpeedButton3 = speedButton(Panel2, QStringLiteral("SpeedButton3"), {}, QStringLiteral("Primeira página"),
                               QSize(25, 25), QStyle::SP_MediaSkipBackward);
    SpeedButton4 = speedButton(Panel2, QStringLiteral("SpeedButton4"), {}, QStringLiteral("Página anterior"),
                               QSize(25, 25), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new forms::TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    NumEdit1->setFont(bold);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = speedButton(Panel2, QStringLiteral("SpeedButton5"), {}, QStringLiteral("Próxima página"),
                               QSize(25, 25), QStyle::SP_MediaSeekForward);
    SpeedButton6 = speedButton(Panel2, QStringLiteral("SpeedButton6"), {}, QStringLiteral("Última página"),
                               QSize(25, 25), QStyle::SP_MediaSkipForward);
    for (QWidget* w :
         {static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(SpeedButton4), static_cast<QWidget*>(NumEdit1),
          static_cast<QWidget*>(SpeedButton5), static_cast<QWidget*>(SpeedButton6)})
        paging->addWidget(w);
    p2->addLayout(paging);
    Panel3 = new QFrame(Panel4);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    static_cast<QFrame*>(Panel3)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(3, 1, 3, 1);
    p3->setSpacing(1);
    Label3 = new QLabel(QStringLiteral("Zoom"), Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomItem& z : kZoom)
        AdrockComboBox1->addItem(QString::fromUtf16(z.text));
    p3->addWidget(Label3);
    p3->addWidget(AdrockComboBox1);
    p4->addWidget(Panel2);
    p4->addWidget(Panel3);
    bar->addWidget(Panel4);
    bar->addStretch(1);
    layout->addWidget(ToolBar1);

    ppViewer1 = new ReportViewer(this);
    ppViewer1->setDeadSpace(30);
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont sb = L_Status->font();
    sb.setBold(true);
    L_Status->setFont(sb);
    p1->addWidget(L_Status);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [&](const QString& name, const QString& text, const QKeySequence& key) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Imprime1 = addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = addItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                           QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    // The page box is the first control to take the focus.
    setTabOrder(NumEdit1, AdrockComboBox1);

    connectGuarded(B_Sair, &QToolButton::clicked, this, [this](bool) { B_SairClick(); });
    connectGuarded(B_Imprime, &QToolButton::clicked, this, [this](bool) { B_ImprimeClick(); });
    connectGuarded(SpeedButton3, &QToolButton::clicked, this, [this](bool) { SpeedButton3Click(); });
    connectGuarded(SpeedButton4, &QToolButton::clicked, this, [this](bool) { SpeedButton4Click(); });
    connectGuarded(SpeedButton5, &QToolButton::clicked, this, [this](bool) { SpeedButton5Click(); });
    connectGuarded(SpeedButton6, &QToolButton::clicked, this, [this](bool) { SpeedButton6Click(); });
    connectGuarded(NumEdit1, &forms::TNumEdit::OnEnter, this, [this] { NumEdit1Enter(); });
    connectGuarded(NumEdit1, &forms::TNumEdit::OnExit, this, [this] { NumEdit1Exit(); });
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->view()->installEventFilter(this);
    connectGuarded(ppViewer1, &ReportViewer::pageChanged, this, [this] { ppViewer1PageChange(); });
    connectGuarded(ppViewer1, &ReportViewer::statusChanged, this, [this] { ppViewer1StatusChange(); });
    connectGuarded(AdrockComboBox1, &QComboBox::activated, this, [this](int) { AdrockComboBox1Change(); });
    connectGuarded(Imprime1, &QAction::triggered, this, [this](bool) { Imprime1Click(); });
    connectGuarded(Irparapgina1, &QAction::triggered, this, [this](bool) { Irparapgina1Click(); });
    connectGuarded(Zoom1, &QAction::triggered, this, [this](bool) { Zoom1Click(); });
    connectGuarded(Sair1, &QAction::triggered, this, [this](bool) { Sair1Click(); });
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::open(platform::report::Report* report)
{
    ppViewer1->setReport(report);
    maximize();
    show();
}

void TF_Preview::Execute(platform::report::Report* report)
{
    ppViewer1->setReport(report);
    maximize();
    exec();
}

void TF_Preview::maximize()
{
    // Without a window manager the maximised state does nothing: take the screen's area.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TF_Preview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        platform::ui::guarded([this] { FormShow(); });
        NumEdit1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_Preview::FormShow()
{
    Executed = false;
    const QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->generate();
    Executed = true;
}

void TF_Preview::NumEdit1Exit()
{
    const int page = NumEdit1->text().isEmpty()
                         ? 0
                         : QString::number(static_cast<double>(NumEdit1->value()), 'f', 0).toInt();
    ppViewer1->gotoPage(page);
    // A page past either end shows that end, and when that is the page already shown the
    // viewer tells nothing: the box must show the page on screen, not the number typed.
    ppViewer1PageChange();
}

void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->statusText()); }

bool TF_Preview::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == AdrockComboBox1->view() && e->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) {
        // Esc on the open zoom list belongs to the list, which closes itself; without this
        // the window's Esc item ("Sair") would take it and close the whole preview.
        e->accept();
        return true;
    }
    if (watched == NumEdit1 && e->type() == QEvent::ShortcutOverride) {
        // The menu's shortcuts win over the box's own (Ctrl+Z would otherwise undo).
        const QKeySequence pressed(static_cast<QKeyEvent*>(e)->keyCombination());
        for (QAction* a : {Imprime1, Irparapgina1, Zoom1})
            if (a->shortcut() == pressed) {
                e->ignore();
                return true;
            }
    }
    if (watched == NumEdit1 && e->type() == QEvent::KeyPress)
        platform::ui::guarded([&] { NumEdit1KeyDown(static_cast<QKeyEvent*>(e)); });
    return QDialog::eventFilter(watched, e);  // the box handles the key as usual too
}

void TF_Preview::NumEdit1KeyDown(QKeyEvent* e)
{
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // The scroll range already excludes the visible height: its maximum is the bottom.
    const int bottom = v->maximum();
    const int step = v->singleStep();
    const bool ctrlOnly = (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
                          == Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: NumEdit1Exit(); break;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->priorPage();
            v->setValue(v->maximum());
        } else {
            v->setValue(v->value() - 10 * step);
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() >= bottom) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * step);
        }
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            v->setValue(bottom);
        break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - step); break;
    case Qt::Key_Down: v->setValue(v->value() + step); break;
    default: break;
    }
}

void TF_Preview::SpeedButton3Click() { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click() { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click() { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click() { ppViewer1->lastPage(); }

void TF_Preview::AdrockComboBox1Change()
{
    const QString text = AdrockComboBox1->currentText();
    for (const ZoomItem& z : kZoom) {
        if (text != QString::fromUtf16(z.text))
            continue;
        if (z.setting == ReportViewer::ZoomSetting::Percentage)
            ppViewer1->setZoomPercentage(z.percent);
        else
            ppViewer1->setZoomSetting(z.setting);
        break;
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::ppViewerPrint() { ppViewer1->print(); }
void TF_Preview::B_ImprimeClick() { ppViewerPrint(); }
void TF_Preview::B_SairClick() { close(); }
void TF_Preview::Imprime1Click() { B_Imprime->click(); }
void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Zoom1Click() { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Sair1Click() { B_Sair->click(); }

}  // namespace printing
