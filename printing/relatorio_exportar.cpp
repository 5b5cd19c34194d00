#include "printing/relatorio_exportar.h"

#include "platform/files/replace_file.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/messages.h"
#include "printing/export_failure.h"
#include "printing/print_form5.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cerrno>

namespace printing {

QPointer<TF_RelatorioExportar> F_RelatorioExportar;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent) : forms::TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    B_Localiza->setText(QStringLiteral("&Salvar"));
    // Alt+S saves; the exit button takes Alt+R here (Esc closes the window as well).
    B_Sair->setText(QStringLiteral("Sai&r"));
    B_Localiza->setProperty("hint", QStringLiteral("Salvar"));
    b_detalhe->hide();
    b_imprime->hide();

    auto* grid = new QGridLayout(clientArea());
    Label11 = new QLabel(QStringLiteral("Caminho"), clientArea());
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(clientArea());
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setFixedWidth(331);
    b_arquivo = new QToolButton(clientArea());
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(platform::ui::standardIcon(QStyle::SP_DirOpenIcon));
    Label1 = new QLabel(QStringLiteral("Formato"), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxComboFormaExportar = new QComboBox(clientArea());
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setFixedWidth(219);
    grid->addWidget(Label11, 0, 0);
    grid->addWidget(caminho, 0, 1);
    grid->addWidget(b_arquivo, 0, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cxComboFormaExportar, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    resize(489, 168 + 60);

    platform::ui::connectGuarded(b_arquivo, &QToolButton::clicked, this, [this](bool) { b_arquivoClick(); });

    // The hidden print form whose routines do the export; it lives as long as this window.
    // Owned by this window, so that its messages appear over it.
    F_Print_Form5 = new TF_Print_Form5(this);
}

TF_RelatorioExportar::~TF_RelatorioExportar() { delete F_Print_Form5.data(); }

void TF_RelatorioExportar::FormShow()
{
    forms::TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick()
{
    // The dialog offers the extension of the chosen format.
    const bool pdf = cxComboFormaExportar->currentIndex() > 0;
    SaveDialog1->setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
    SaveDialog1->setNameFilter(pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)"));
    if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
        caminho->setText(SaveDialog1->selectedFiles().first());
}

QString TF_RelatorioExportar::pdfPath(const QString& typed)
{
    return typed.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? typed : typed + QStringLiteral(".pdf");
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    forms::TF_Consult_Form5::B_LocalizaClick();
    // Blanks alone are no path; a relative name lands in the user's documents folder.
    const QString target = exportTarget(caminho->text());
    if (target.isEmpty()) {
        platform::ui::showInformation(noExportPathMessage(), this);
        caminho->setFocus();
        return;
    }
    // A folder is no file name: with PDF, ".pdf" would make a hidden file inside it.
    if (target.endsWith(u'/') || QFileInfo(target).isDir()) {
        platform::ui::showInformation(writeFailureMessage(platform::files::WriteError(target, EISDIR)), this);
        caminho->setFocus();
        return;
    }
    if (cxComboFormaExportar->currentIndex() > 0) {
        if (ppRelatorio)
            F_Print_Form5->exportar_pdf(*ppRelatorio, pdfPath(target));
    } else if (Q_Registro) {
        F_Print_Form5->exportar_excel2(*Q_Registro, target);
    }
}

}  // namespace printing
