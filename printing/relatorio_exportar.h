#pragma once
// TF_RelatorioExportar: the small export window. The user picks Excel or PDF and a path;
// a hidden print form instance does the export.

#include "forms/consult_form5.h"

#include <QPointer>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QToolButton;

namespace platform::db {
class Query;
}
namespace platform::report {
class Report;
}

namespace printing {

class TF_RelatorioExportar : public forms::TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    QComboBox* cxComboFormaExportar;
    QFileDialog* SaveDialog1;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QLabel* Label11;
    QLabel* Label1;

    platform::db::Query* Q_Registro = nullptr;
    platform::report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;  // kept; the Excel export writes every field

    void B_LocalizaClick() override;
    void b_arquivoClick();

    // The PDF path for a typed path: ".pdf" is added unless the path already ends in it.
    static QString pdfPath(const QString& typed);

protected:
    void FormShow() override;
};

extern QPointer<TF_RelatorioExportar> F_RelatorioExportar;

}  // namespace printing
