#pragma once
// TF_Print_Form5: the base window of every report window. Report toolbar in three
// languages, the guard around the descendant's visualize and print handlers, Enter as Tab,
// and the output routines: preview, the two spreadsheet exports, PDF, the export window.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QPrintDialog;
class QToolButton;

namespace platform::db {
class Query;
}
namespace platform::i18n {
class Dispatcher;
class Translation;
}  // namespace platform::i18n
namespace platform::report {
class Report;
}

namespace printing {

class TF_Print_Form5 : public QWidget {
    Q_OBJECT
public:
    // `dispatcher`: the module's translation dispatcher (the data module's), or none.
    explicit TF_Print_Form5(QWidget* parent = nullptr, platform::i18n::Dispatcher* dispatcher = nullptr);
    ~TF_Print_Form5() override;

    QPrintDialog* PrintDialog1();  // created on first use
    QWidget* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* B_Visualiza;
    QFrame* Bevel_Panel;
    QToolButton* B_Envia;
    platform::i18n::Translation* siLang_F_Print_Form5;
    QToolButton* B_Exportar;
    QWidget* ToolButton1;

    // Filled by descendants to describe their export; the base reads none of them.
    platform::db::Query* MainTable = nullptr;
    platform::report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    // The area under the toolbar, where descendants put their controls.
    QWidget* clientArea() const { return client_; }

    // Handlers. A descendant replaces B_VisualizaClick / B_ImprimeClick (the sender tells
    // the buttons apart) and calls the base versions first.
    virtual void FormShow();
    virtual void B_VisualizaClick(QObject* sender);
    virtual void B_ImprimeClick(QObject* sender);
    virtual void B_SairClick();
    void ToolButton6Click() { B_SairClick(); }
    void B_ConfiguraClick();
    // Shows `report` in a new preview window, modally; the window is released afterwards.
    void Preview(QObject* sender, platform::report::Report& report);

    void exportar_excel(platform::db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(platform::db::Query& Q_Registro, const QString& caminho);
    void exportar_pdf(platform::report::Report& ppRelatorio, const QString& caminho);
    void exportar_relatorio(platform::db::Query* Q_Registro, platform::report::Report* ppRelatorio,
                            int NumeroTotalColunas);

    // The window the export routines' messages are shown over: this one when it is shown,
    // else the window that owns it (the export window owns a hidden instance), else the
    // active one.
    QWidget* messageParent() const;

    // True while a guarded visualize or print handler runs.
    bool botaoClicado() const { return BotaoClicado; }

    using ClickHandler = std::function<void(QObject* sender)>;
    // The handlers the buttons lead to, captured at creation (they call the virtual
    // B_VisualizaClick / B_ImprimeClick); a descendant may bind others instead.
    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;

protected:
    void FormCreate();
    void FormKeyPress(QWidget* focused, QKeyEvent* e, bool& swallow);
    void ChamaVisualizaFilho(QObject* sender);
    void ChamaImprimeFilho(QObject* sender);
    void abrir_planilha(const QString& fileName);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void guardedCall(const ClickHandler& handler, QObject* sender);
    bool BotaoClicado = false;
    QPrintDialog* printDialog_ = nullptr;
    QWidget* client_ = nullptr;
    bool shown_ = false;
};

// The module's instance used by the export window (hidden).
extern QPointer<TF_Print_Form5> F_Print_Form5;

// Installs the report engine's print dialog (a QPrintDialog) and screen device (the
// preview window). Called by the print form; idempotent.
void installReportDevices();

}  // namespace printing
