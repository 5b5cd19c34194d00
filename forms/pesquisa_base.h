#pragma once
// What the four lookup dialogs share: the white toolbar strip with "&OK", "&Cancela" and
// the hidden "&Tabela", the search panel, the result grid over the dialog's own query on
// the shared connection, the two pop-up menus and their shortcuts, and (for variants 2, 5
// and 5Report) the column / operator / case search that always binds the typed word to
// the parameter WordSearch.

#include "forms/dbgrid.h"
#include "platform/db/query.h"

#include <QDialog>
#include <QVariant>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace forms {

class KeyRouter;

// Whether a lookup offers the word search.
enum class pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaBase : public QDialog {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    // Components, named as in the window resources.
    QWidget* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Bevel_Panel;
    QWidget* Panel1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Tabela;
    QLineEdit* Word_Search;
    QMenu* PopupMenu1;
    QMenu* PopupMenu2;
    QAction* searchItem;     // first item of PopupMenu1 (F3)
    QAction* okItem;         // "OK", Enter
    QAction* cancelItem;     // "Cancela", Esc
    QAction* searchBoxItem;  // the item of PopupMenu2 (Enter)
    TDBGrid* grid;

    // The dialog's query on the shared connection "Data_Base".
    platform::db::Query Query{QStringLiteral("Data_Base")};

    // Runs the search (button, F3, the search box's Enter).
    virtual void Pesquisa() = 0;

protected:
    TF_PesquisaBase(QWidget* parent, const QString& objectName, const QString& searchCaption,
                    const QString& searchBoxCaption);

    QToolButton* addToolButton(const QString& objectName, const QString& caption, int left);
    // Opens the query (or re-opens it) and shows its rows.
    void openQuery();
    // Closes the query and empties the grid.
    void closeQuery();
    // Value of the 1-based field `resultField` of the current row (Null without rows).
    QVariant currentValue(int resultField) const;

    // The search box's Enter: search, then the grid takes the focus.
    void searchThenFocusGrid();
    // Menu owners differ per variant.
    void keyPressEvent(QKeyEvent* e) override;

    QVBoxLayout* panelLayout_;
    KeyRouter* router_;
};

// The column / operator / case search of variants 2, 5 and 5Report.
class TF_PesquisaColunas : public TF_PesquisaBase {
    Q_OBJECT
public:
    QComboBox* ComboBox1;  // the query's field names
    QComboBox* ComboBox2;  // operators
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;

    // The comparison that follows the column expression for the operator item `operador`,
    // always against the bind parameter WordSearch; *paramValue receives what to bind
    // for the word `valor`.
    QString Predicado(const QString& operador, const QString& valor, QString* paramValue) const;

    // The WHERE line and the bound word of the current choices (what Pesquisa puts in).
    QString searchLine(QString* paramValue) const;

protected:
    TF_PesquisaColunas(QWidget* parent, const QString& objectName, const QString& searchCaption,
                       const QString& searchBoxCaption, const QStringList& operators);

    // Rebuilds the WHERE lines, binds WordSearch and opens the query.
    void applySearch(const QStringList& extraLines = {});
    // Variants 5 and 5Report: one row accepts the dialog, two rows stop silently on the first.
    void acceptSingleMatch();
    // Sorting by a column title: ORDER BY rewritten from the marker on.
    void sortByTitle(int column);
    void fillColumnList();
};

}  // namespace forms
