#include "printing/print_form5.h"

#include "platform/automation/automation.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/files/replace_file.h"
#include "platform/i18n/dispatcher.h"
#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/messages.h"
#include "platform/xlsx/workbook.h"
#include "printing/export_failure.h"
#include "printing/preview.h"
#include "printing/relatorio_exportar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace printing {

QPointer<TF_Print_Form5> F_Print_Form5;

namespace {

using platform::i18n::Translation;
using platform::ui::MessageKind;

const QString kOverwrite = QStringLiteral(
    "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");

QFont toolbarFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QToolButton* toolButton(QWidget* bar, const QString& name, int left, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setGeometry(left, 0, 65, 26 + 10);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(platform::ui::standardIcon(icon));
    b->setIconSize(QSize(14, 14));
    b->setFont(toolbarFont());
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

bool fileExistsAndKept(const QString& path, QWidget* parent)
{
    // A folder is no file to replace: the write itself fails and says so.
    const QFileInfo target(path);
    if (!target.exists() || target.isDir())
        return false;
    return platform::ui::showMessage(MessageKind::Warning, QStringLiteral("Aviso"), kOverwrite,
                                     platform::ui::Yes | platform::ui::No, parent)
           != platform::ui::Yes;
}

// The full path an export routine writes, or empty after telling the user why there is
// none: no path given, or a target that is no regular file (a folder, a device, a FIFO).
// Refused before the overwrite question, which would otherwise offer to replace them.
QString checkedExportTarget(const QString& path, QWidget* parent)
{
    const QString target = exportTarget(path);
    if (target.isEmpty()) {
        platform::ui::showInformation(noExportPathMessage(), parent);
        return {};
    }
    try {
        platform::files::checkOutputTarget(target);
    } catch (const platform::files::WriteError& e) {
        platform::ui::showInformation(writeFailureMessage(e), parent);
        return {};
    }
    return target;
}

// Qt's print dialog proposes the working folder (or the home folder) for print to file;
// the user's documents folder and the report's name are what the user expects. The file
// box is the dialog's line edit "filename", filled once when the dialog is made.
void proposeOutputFile(QPrintDialog& dialog, const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return;
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(platform::report::printToFileProposal(printer.docName()));
}

}  // namespace

void installReportDevices()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    platform::report::setPrintDialogProvider([](QPrinter& printer, int pageCount) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, std::max(1, pageCount));
        proposeOutputFile(dialog, printer);
        return dialog.exec() == QDialog::Accepted;
    });
    platform::report::setScreenProvider([](platform::report::Report& report) {
        auto preview = std::make_unique<TF_Preview>();
        F_Preview = preview.get();
        preview->Execute(&report);
    });
}

TF_Print_Form5::TF_Print_Form5(QWidget* parent, platform::i18n::Dispatcher* dispatcher) : QWidget(parent, Qt::Window)
{
    installReportDevices();
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(481, 199);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37 + 10);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setGeometry(0, 0, 2000, 5);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 5, 2000, 26 + 10);
    B_Visualiza = toolButton(ToolBar1, QStringLiteral("B_Visualiza"), 0, QStyle::SP_FileDialogContentsView);
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), 65, QStyle::SP_FileDialogDetailedView);
    B_Exportar = toolButton(ToolBar1, QStringLiteral("B_Exportar"), 130, QStyle::SP_DialogSaveButton);
    B_Exportar->setText(QStringLiteral("E&xportar"));
    B_Exportar->setToolTip(QStringLiteral("Exportar"));
    B_Exportar->hide();
    B_Envia = toolButton(ToolBar1, QStringLiteral("B_Envia"), 195, QStyle::SP_ArrowForward);
    B_Envia->hide();
    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), 260, QStyle::SP_DialogCloseButton);
    auto* divider = new QFrame(ToolBar1);
    divider->setObjectName(QStringLiteral("ToolButton1"));
    divider->setGeometry(325, 0, 8, 26);
    ToolButton1 = divider;
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setGeometry(0, Panel_ToolBar->height() - 3, 2000, 3);
    layout->addWidget(Panel_ToolBar);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(client_, 1);

    siLang_F_Print_Form5 = new Translation(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    using P = Translation::Property;
    auto tr3 = [&](const QString& obj, P p, const char16_t* pt, const char16_t* es, const char16_t* en) {
        siLang_F_Print_Form5->add(obj, p, {QString::fromUtf16(pt), QString::fromUtf16(es), QString::fromUtf16(en)});
    };
    tr3(QStringLiteral("F_Print_Form5"), P::WindowTitle, u"Relatorio", u"Reporte", u"Report");
    tr3(QStringLiteral("B_Visualiza"), P::Text, u"&Visualiza", u"&Ver", u"&View");
    tr3(QStringLiteral("B_Visualiza"), P::ToolTip, u"Exibir o relatório em vídeo", u"Vea el informe en video",
        u"View the report on video");
    tr3(QStringLiteral("B_Imprime"), P::Text, u"&Imprime", u"&Imprime", u"&Print");
    tr3(QStringLiteral("B_Imprime"), P::ToolTip, u"Imprimir o relatório", u"Imprimir el informe", u"Print the report");
    tr3(QStringLiteral("B_Envia"), P::Text, u"&Envia", u"&Envia", u"&Send");
    tr3(QStringLiteral("B_Envia"), P::ToolTip, u"Enviar E-mail", u"Enviar correo", u"Send E-mail");
    tr3(QStringLiteral("B_Sair"), P::Text, u"&Sair", u"&Salir", u"E&xit");
    tr3(QStringLiteral("B_Sair"), P::ToolTip, u"Fechar a janela", u"Cierre la ventana", u"Close the window");
    siLang_F_Print_Form5->apply(1);
    siLang_F_Print_Form5->setDispatcher(dispatcher);

    platform::ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this](bool) { B_SairClick(); });
    platform::ui::connectGuarded(B_Visualiza, &QToolButton::clicked, this,
                                 [this](bool) { ChamaVisualizaFilho(B_Visualiza); });
    platform::ui::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                                 [this](bool) { ChamaImprimeFilho(B_Imprime); });
    qApp->installEventFilter(this);  // key preview: the window sees keys before its controls
    platform::ui::guarded([this] { FormCreate(); });
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::FormCreate()
{
    QCoreApplication::processEvents();
    // The handlers the buttons had when the window was made; the guard wraps them.
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    BotaoClicado = false;
}

void TF_Print_Form5::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!shown_) {
        shown_ = true;
        platform::ui::guarded([this] { FormShow(); });
    }
}

void TF_Print_Form5::FormShow() {}
void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick() { close(); }

void TF_Print_Form5::B_ConfiguraClick() { PrintDialog1()->exec(); }

QPrintDialog* TF_Print_Form5::PrintDialog1()
{
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
        printDialog_->setOption(QAbstractPrintDialog::PrintPageRange, true);
        proposeOutputFile(*printDialog_, *printDialog_->printer());
    }
    return printDialog_;
}

void TF_Print_Form5::guardedCall(const ClickHandler& handler, QObject* sender)
{
    // Taking the focus away first lets the focused control's exit validation run.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f))
        f->clearFocus();
    if (BotaoClicado)
        platform::ui::abortSilently();
    BotaoClicado = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    if (handler)
        handler(sender);
}

void TF_Print_Form5::ChamaVisualizaFilho(QObject* sender) { guardedCall(EventoVisualizaFilho, sender); }
void TF_Print_Form5::ChamaImprimeFilho(QObject* sender) { guardedCall(EventoImprimeFilho, sender); }

bool TF_Print_Form5::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w == QApplication::focusWidget() && isAncestorOf(w)) {
            bool swallow = false;
            platform::ui::guarded([&] { FormKeyPress(w, static_cast<QKeyEvent*>(e), swallow); });
            if (swallow)
                return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TF_Print_Form5::FormKeyPress(QWidget* focused, QKeyEvent* e, bool& swallow)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return;
    // The viewport of a grid or text box has the focus proxy's parent as the control.
    QWidget* control = focused;
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        const QModelIndex cur = view->currentIndex();
        const int columns = view->model() ? view->model()->columnCount() : 0;
        if (cur.isValid() && columns > 0) {
            const int next = cur.column() + 1 < columns ? cur.column() + 1 : 0;
            view->setCurrentIndex(view->model()->index(cur.row(), next));
        }
        return;  // not swallowed
    }
    if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control))
        return;  // a line break
    swallow = true;
    focusNextChild();
}

void TF_Print_Form5::Preview(QObject*, platform::report::Report& report)
{
    auto preview = std::make_unique<TF_Preview>();
    F_Preview = preview.get();
    preview->Execute(&report);
}

void TF_Print_Form5::exportar_excel(platform::db::Query& Q_Registro, const QString& path, int NumeroTotalColunas)
{
    QWidget* const parent = messageParent();
    const QString target = checkedExportTarget(path, parent);
    if (target.isEmpty() || fileExistsAndKept(target, parent))
        return;
    try {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        platform::automation::exportQuery(Q_Registro, target, NumeroTotalColunas);
    } catch (const platform::files::WriteError& e) {
        platform::ui::showInformation(writeFailureMessage(e), parent);
        return;
    }
    platform::ui::showInformation(withWrittenFile(kExported, target), parent);
}

void TF_Print_Form5::exportar_excel2(platform::db::Query& Q_Registro, const QString& path)
{
    QWidget* const parent = messageParent();
    const QString target = checkedExportTarget(path, parent);
    // An existing file is replaced only when the user says so, as the other exports do.
    if (target.isEmpty() || fileExistsAndKept(target, parent))
        return;
    try {
        // A fresh workbook per export: the data sheet and one empty sheet after it.
        platform::xlsx::Workbook book(target);
        platform::xlsx::Worksheet& sheet = book.addWorksheet(QStringLiteral("Relatório"));
        book.addWorksheet();
        Q_Registro.first();
        const int n = Q_Registro.fieldCount();
        for (int c = 0; c < n; ++c)
            sheet.writeText(0, c, Q_Registro.field(c).name());
        int r = 0;
        while (!Q_Registro.eof()) {
            for (int c = 0; c < n; ++c) {
                platform::db::Field& f = Q_Registro.field(c);
                if (f.isNull())
                    continue;  // stays empty: neither 0 nor day zero of the date system
                switch (f.dataType()) {
                case platform::db::FieldType::Float: sheet.writeNumber(r + 1, c, f.asFloat()); break;
                case platform::db::FieldType::Integer: sheet.writeInteger(r + 1, c, f.asInteger()); break;
                case platform::db::FieldType::Date:
                case platform::db::FieldType::DateTime: sheet.writeDate(r + 1, c, f.asDateTime()); break;
                default: sheet.writeText(r + 1, c, f.displayText()); break;
                }
            }
            Q_Registro.next();
            ++r;
        }
        book.save();
    } catch (const platform::db::Error&) {
        platform::ui::showInformation(QStringLiteral(
                                          "Erro ao Gerar Arquivo! Não foi possível ler os dados do relatório."),
                                      parent);
        return;
    } catch (const std::exception& e) {
        // Say what failed (on the disk, or the cell the writer refused), not which programs
        // might be missing.
        platform::ui::showInformation(writeFailureMessage(e), parent);
        return;
    }
    try {
        if (platform::ui::showMessage(
                MessageKind::Confirmation, QStringLiteral(".:: Processo Concluído ::."),
                withWrittenFile(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"), target),
                platform::ui::Yes | platform::ui::No, parent)
            == platform::ui::Yes)
            abrir_planilha(target);
    } catch (const std::exception&) {
        // The file is written; what failed is the spreadsheet program.
        platform::ui::showInformation(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o "
                                                     "programa: Office ou OpenOffice."),
                                      parent);
    }
}

void TF_Print_Form5::exportar_pdf(platform::report::Report& report, const QString& path)
{
    QWidget* const parent = messageParent();
    const QString target = checkedExportTarget(path, parent);
    if (target.isEmpty() || fileExistsAndKept(target, parent))
        return;
    report.setDeviceType(platform::report::DeviceType::PdfFile);
    report.setOutputFileName(target);
    report.setShowPrintDialog(false);
    try {
        report.print();
    } catch (const platform::files::WriteError& e) {
        platform::ui::showInformation(writeFailureMessage(e), parent);
        return;
    }
    platform::ui::showInformation(withWrittenFile(kExported, target), parent);
}

QWidget* TF_Print_Form5::messageParent() const
{
    // A hidden instance (the export window's) speaks over the window that asked.
    if (isVisible())
        return const_cast<TF_Print_Form5*>(this);
    if (QWidget* owner = parentWidget())
        return owner->window();
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

void TF_Print_Form5::exportar_relatorio(platform::db::Query* Q_Registro, platform::report::Report* report,
                                        int NumeroTotalColunas)
{
    auto window = std::make_unique<TF_RelatorioExportar>();
    F_RelatorioExportar = window.get();
    window->Q_Registro = Q_Registro;
    window->ppRelatorio = report;
    window->NumeroTotalColunas = NumeroTotalColunas;
    window->exec();
}

void TF_Print_Form5::abrir_planilha(const QString& fileName)
{
    if (platform::automation::openSpreadsheet(fileName))
        return;
    platform::ui::showMessage(MessageKind::Warning, QStringLiteral(".:: Advertência ::."),
                              QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique "
                                             "se algum destes softwares estão instalado!"),
                              platform::ui::Ok, messageParent());
}

}  // namespace printing
