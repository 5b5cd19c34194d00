// Saves screenshots of the export roads as the user sees them:
//   export_screenshots <folder>
// the export window's message for a FIFO typed as the path, its message after a relative
// name was saved, and the print dialog with the file print to file proposes. Run under a
// display (xvfb-run); HOME is taken as the user's.

#include "printing_fixture.h"

#include "platform/format/format.h"
#include "printing/print_form5.h"
#include "printing/relatorio_exportar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <sys/stat.h>

namespace {

// Grabs the modal window shown next into `file` and closes it.
void grabNextModal(const QString& file)
{
    QTimer::singleShot(600, [file] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->grab().save(file);
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->done(QMessageBox::No);
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
    const QString out = QString::fromLocal8Bit(argv[1]);
    printingtest::ExportData data;
    const QString fifo = data.file(QStringLiteral("fila.xlsx"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0666);
    auto q = data.query(QStringLiteral("SELECT ID, NOME FROM KORVO.EXPORTE ORDER BY ID"));
    printingtest::SampleReport sample(30);

    printing::TF_RelatorioExportar w;
    w.Q_Registro = q.get();
    w.ppRelatorio = &sample.report;
    w.show();
    auto save = [&](int format, const QString& path, const QString& shot) {
        w.cxComboFormaExportar->setCurrentIndex(format);
        w.caminho->setText(path);
        grabNextModal(out + u'/' + shot);
        w.B_Localiza->click();
    };
    QTimer::singleShot(300, [&] {
        save(0, fifo, QStringLiteral("export_fifo.png"));
        save(1, QStringLiteral("relatorio-mensal"), QStringLiteral("export_relative_pdf.png"));
        w.grab().save(out + QStringLiteral("/export_window.png"));
        sample.report.setDocumentName(QStringLiteral("Conferência de Expedição - Analítico"));
        sample.report.setDeviceType(platform::report::DeviceType::Printer);
        sample.report.setShowPrintDialog(true);
        grabNextModal(out + QStringLiteral("/print_dialog.png"));
        sample.report.print();
        w.close();
    });
    return app.exec();
}
