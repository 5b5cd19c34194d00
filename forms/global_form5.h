#pragma once
// TF_Global_Form5: the module's plain window with the white toolbar strip on top. It has
// no behaviour of its own; TF_Single_Form5 and TF_Consult_Form5 build on it.

#include <QDialog>

class QFrame;
class QToolButton;
class QVBoxLayout;

namespace forms {

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    QWidget* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;

    // Everything below the strip: descendants lay out their controls here.
    QWidget* clientArea() const { return client_; }

    // A flat toolbar button in the module's look (bold navy caption under its glyph),
    // placed in ToolBar1 at `left`.
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint, int left,
                               int width = 65);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Sizeable or fixed border (the plain window is not sizeable).
    void setSizeable(bool on);

private:
    QWidget* client_;
    bool placed_ = false;
};

// The module's window font ("MS Sans Serif", 11 px).
QFont moduleFont(bool bold = false);

}  // namespace forms
