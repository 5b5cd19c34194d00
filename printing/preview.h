#pragma once
// TF_Preview: the modal preview window. It drives the report viewer: paging buttons, the
// page-number box and its keys, the zoom list, the pop-up menu, printing.

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;

namespace forms {
class TNumEdit;
}
namespace platform::report {
class Report;
class ReportViewer;
}  // namespace platform::report

namespace printing {

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Shows `report` modally until the window is closed.
    void Execute(platform::report::Report* report);
    // The same without the modal loop (tests drive the shown window themselves).
    void open(platform::report::Report* report);

    platform::report::ReportViewer* ppViewer1;
    QWidget* Panel1;
    QLabel* L_Status;
    QWidget* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QWidget* ToolButton7;
    QWidget* Panel4;
    QWidget* Panel2;
    QLabel* Label2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    forms::TNumEdit* NumEdit1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QWidget* Panel3;
    QLabel* Label3;
    QComboBox* AdrockComboBox1;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    bool executed() const { return Executed; }

    // Handlers (bound in the constructor).
    void FormShow();
    void SpeedButton1Click() { ppViewerPrint(); }
    void SpeedButton2Click() { close(); }
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(QKeyEvent* e);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void maximize();
    void ppViewerPrint();
    bool Executed = false;
    bool shown_ = false;
};

// The module's preview instance (the window of the running preview, if any).
extern QPointer<TF_Preview> F_Preview;

}  // namespace printing
