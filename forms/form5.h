#pragma once
// TF_Single_Form5: the module's utility window. Adds the "&Sair" button, Esc through the
// window's pop-up menu item "Sair1", and Enter as Tab: the window previews every key before
// the focused control (data-aware grids step to the next column, multi-line texts keep
// their line breaks).

#include "forms/global_form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace forms {

class KeyRouter;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    // Closes the window: cancel when modal, the default close otherwise.
    virtual void B_SairClick();
    // Esc: whatever a click on B_Sair does right now.
    void Sair1Click();

protected:
    // Window handlers; a descendant that replaces one calls this one first.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormDestroy();
    // Key preview of every key character. Returns true when the key is swallowed.
    virtual bool FormKeyPress(QWidget* activeControl, QKeyEvent* e);

    void showEvent(QShowEvent* e) override;

private:
    KeyRouter* router_;
};

}  // namespace forms
