// The four lookup dialogs on the demo plant, driven inside their own modal loops: typed
// words, Enter / F3 / Esc, title clicks, check boxes; assertions on the rows shown, the
// statement text and the returned value. Typed words only ever travel as the bound value.

#include "forms/dbgrid.h"
#include "forms/pesquisaglobal.h"
#include "forms/pesquisaglobal2.h"
#include "forms/pesquisaglobal5.h"
#include "forms/pesquisaglobal5report.h"
#include "plant_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <algorithm>

using namespace forms;
using namespace forms_test;

namespace {

// The load-list lookup of the shipping report in team mode, company 2, user KORVO.
QString loadListTeamSql()
{
    // DECODE(0, 0, X, 0) yields X, so the team condition compares the column with itself and drops
    // only rows where it is null. The rows come newest number first, which lets the title-click
    // test tell an ascending sort from the original order.
    return q("SELECT /*PRG# 344*/ DISTINCT ROM.SEQUENCIAL_ROMANEIO \"Romaneio\",\n"
             "       TRUNC(ROM.DATA) \"Data\",\n"
             "       E.DESCRICAO \"Equipe Venda\"\n"
             "  FROM KORVO_VEN.ROMANEIO ROM,\n"
             "       KORVO_VEN.PEDIDO PED,\n"
             "       KORVO_VEN.EQUIPE_VENDA E\n"
             " WHERE ROM.SEQUENCIAL_ROMANEIO = PED.SEQUENCIAL_ROMANEIO\n"
             "   AND PED.ID_EQUIPE_VENDA = E.ID_EQUIPE_VENDA\n"
             "   AND PED.ID_EQUIPE_VENDA = DECODE(0, 0, PED.ID_EQUIPE_VENDA, 0)\n"
             "   AND ROM.PLACA_VEICULO IS NOT NULL\n"
             "   AND ROM.NUMERO_LACRE IS NOT NULL\n"
             "   AND ROM.CODIGO_EMPRESA = 2\n"
             "   AND EXISTS (SELECT 1\n"
             "FROM KORVO_VEN.EQUIPE_VENDA_USUARIO EU\n"
             "WHERE EU.ID_EQUIPE_VENDA = PED.ID_EQUIPE_VENDA\n"
             "AND EU.USERNAME = USER)\n"
             " ORDER BY ROM.SEQUENCIAL_ROMANEIO DESC");
}

// The customer lookup in region mode, company 1.
QString customerRegionSql()
{
    // The column order matters to the tests: they read Código at index 0, Cliente at 1 and Pedido
    // at 3. The four DECODE(0, 0, X, 0) conditions each compare a column with itself, so only null
    // values are filtered out by them.
    return q("SELECT /*PRG# 344*/ DISTINCT CLI.CODIGO_CLIENTE \"Código\",\n"
             "       CLI.RAZAO_SOCIAL \"Cliente\",\n"
             "       PED.SEQUENCIAL_ROMANEIO \"Romaneio\",\n"
             "       PED.SEQUENCIAL_PEDIDO \"Pedido\",\n"
             "       ped.codigo_representante \"Agente\"\n"
             "  FROM KORVO_VEN.PEDIDO PED,\n"
             "       KORVO_FIN.CLIENTE CLI,\n"
             "       korvo_fin.representante rep,\n"
             "       (SELECT VISUALIZAR_REGIOES FROM KORVO_RH.FUNCIONARIO WHERE USERNAME = USER) FU\n"
             " WHERE PED.CODIGO_CLIENTE = CLI.CODIGO_CLIENTE\n"
             "   AND ped.codigo_representante = rep.codigo_representante\n"
             "   AND PED.SEQUENCIAL_REGIAO_VENDA = DECODE(0, 0, PED.SEQUENCIAL_REGIAO_VENDA, 0)\n"
             "   AND PED.SEQUENCIAL_ROMANEIO = DECODE(0, 0, PED.SEQUENCIAL_ROMANEIO, 0)\n"
             "   AND PED.SEQUENCIAL_PEDIDO = DECODE(0, 0, PED.SEQUENCIAL_PEDIDO, 0)\n"
             "   AND PED.CODIGO_REPRESENTANTE = DECODE(0, 0, PED.CODIGO_REPRESENTANTE, 0)\n"
             "   AND PED.CODIGO_EMPRESA = 1\n"
             "   AND (((FU.VISUALIZAR_REGIOES = 0) AND  EXISTS (SELECT 1\n"
             "FROM KORVO_FIN.REGIAO_USUARIO RU\n"
             "WHERE RU.SEQUENCIAL_REGIAO_VENDA = PED.SEQUENCIAL_REGIAO_VENDA\n"
             "AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1))\n"
             " ORDER BY PED.SEQUENCIAL_PEDIDO DESC");
}

// The text ends in a blank so that a clause given in where can follow it directly. The Lookup2
// test compares this text as one whole entry of the dialog's statement, so the trailing blank is
// part of what is expected.
QString regionsSql(const char* where = "")
{
    return q("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA ") + q(where);
}

// The column is a model index counted from 0, and hidden columns count too. An empty grid gives an
// empty list.
QStringList gridColumn(TDBGrid* grid, int column)
{
    QueryModel* m = grid->queryModel();
    // The model loads its rows in portions and rowCount() knows only those already loaded. Without
    // this loop a long result would be compared by its first portion alone.
    while (m->canFetchMore({}))
        m->fetchMore({});
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, column)).toString();
    return out;
}

// Needed before a step looks at QApplication::focusWidget(), which is null while no window of the
// application is active.
void activate(QWidget* w)
{
    QApplication::setActiveWindow(w);
    // Offscreen there is no window manager to refuse it: the window is active or the steps
    // that follow say so.
    (void)QTest::qWaitForWindowActive(w);
}

// Returns the first entry that starts with the given text, or an empty string, so a missing clause
// shows up as a failed comparison. The lookup statements contain inner lines beginning with WHERE
// as well, so finding the dialog's own clause relies on the wrapped statement being a single entry
// of the list.
QString lineWith(const QStringList& sql, const QString& start)
{
    for (const QString& l : sql)
        if (l.startsWith(start))
            return l;
    return {};
}

class Lookup5Test : public PlantTest {
protected:
    // GoogleTest builds a new fixture for each test, so the dialog starts fresh every time. Inside
    // one test it can be opened repeatedly and then keeps what earlier steps left in its boxes.
    TF_PesquisaGlobal5 dialog;
};

// The steps are handed to whenShown before Open, because Open returns only when the dialog has
// closed. They copy what they see into locals, and the assertions run afterwards.
TEST_F(Lookup5Test, LoadListShowsTheRowsColumnsAndDefaults)
{
    // The same statement run without the dialog serves as the reference, so no plant data is
    // written into the test. At least two rows are required, or the order of the rows would prove
    // nothing.
    const QStringList expected = column(loadListTeamSql());
    ASSERT_GE(expected.size(), 2);
    QStringList shown, columns;
    QString focusName, operatorShown, columnShown;
    whenShown({[&] {
                   activate(&dialog);
                   shown = gridColumn(dialog.grid, 0);
                   for (int i = 0; i < dialog.ComboBox1->count(); ++i)
                       columns << dialog.ComboBox1->itemText(i);
                   columnShown = dialog.ComboBox1->currentText();
                   operatorShown = dialog.ComboBox2->currentText();
                   focusName = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
               },
               [&] { QTest::keyClick(dialog.Word_Search, Qt::Key_Escape); }});
    // The numbers are the result column, the column to search and the operator, counted from 1.
    // Here 3 preselects "Equipe Venda" and 1 preselects "Iniciado"; the result column 1 plays no
    // part because Esc returns a null value.
    const QVariant result = dialog.Open(loadListTeamSql(), 1, 3, 1, pgStyle::pgWordSearch);

    EXPECT_EQ(shown, expected);
    EXPECT_EQ(columns, (QStringList{q("Romaneio"), q("Data"), q("Equipe Venda")}));
    EXPECT_EQ(columnShown, q("Equipe Venda"));
    EXPECT_EQ(operatorShown, q("Iniciado"));
    EXPECT_EQ(focusName, q("Word_Search"));
    EXPECT_FALSE(result.isValid());
    EXPECT_FALSE(dialog.Query.active()) << "closed on return";
    // The caller's statement becomes a derived table, so that the outer WHERE can name its columns
    // by their quoted titles. The text can still be read after the query is closed, and later
    // tests rely on that too.
    EXPECT_EQ(dialog.Query.sql().first(), q("SELECT * FROM ("));
}

TEST_F(Lookup5Test, AnExactOrderIsAcceptedAtOnceWithItsCustomer)
{
    platform::db::Query reference;
    reference.setSql(customerRegionSql());
    reference.open();
    reference.next();  // the second row: not the one a plain OK would return
    // field() counts from 0, unlike the arguments of Open: field 3 is "Pedido", the fourth column,
    // and field 0 is "Código", which Open is asked for as column 1.
    const QString order = reference.field(3).asString();
    const QString customer = reference.field(0).asString();
    whenShown({[&] {
                   activate(&dialog);
                   // An order number compared with "=" leaves a single row, and a single match
                   // closes the dialog with that row's result. That is why no step presses OK, and
                   // why the column searched and the column returned may differ.
                   dialog.ComboBox1->setCurrentText(q("Pedido"));
                   dialog.ComboBox2->setCurrentText(q("="));
                   typeText(dialog.Word_Search, order);
               },
               [&] { QTest::keyClick(dialog.Word_Search, Qt::Key_Return); }});
    const QVariant result = dialog.Open(customerRegionSql(), 1, 2, 3, pgStyle::pgWordSearch);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(platform::db::Value::fromVariant(result).asString(), customer);
    // The case option wraps the column in Upper even when the word is an order number and the
    // operator is not LIKE.
    EXPECT_EQ(lineWith(dialog.Query.sql(), q("WHERE ")), q("WHERE Upper(\"Pedido\") = :WordSearch"));
    EXPECT_EQ(dialog.Query.paramByName(q("WordSearch")).value().asString(), order);
}

TEST_F(Lookup5Test, TwoMatchesKeepTheDialogOpenOnTheFirstRow)
{
    bool stillOpen = false;
    // Starts at -1 so that the expected 0 cannot come from a step that never ran.
    int currentRow = -1;
    QString focusName;
    whenShown({[&] {
                   activate(&dialog);
                   dialog.Word_Search->clear();
                   // Moves off the first row beforehand, so that finding row 0 later shows that
                   // the search put the grid back to its start.
                   dialog.grid->setCurrentRow(1);
                   // Empty word with "Iniciado": every non-null value matches; F3 searches even so.
                   EXPECT_FALSE(dialog.B_Localiza->isEnabled());
                   QTest::keyClick(dialog.Word_Search, Qt::Key_F3);
               },
               [&] { QTest::keyClick(dialog.Word_Search, Qt::Key_Return); },
               [&] {
                   stillOpen = dialog.isVisible();
                   currentRow = dialog.grid->currentRow();
                   focusName = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                   // Esc goes to whichever widget holds the focus, so the dialog closes even if
                   // the focus is not where the test expects it, and the assertion below can
                   // report the difference.
                   QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
               }});
    const QVariant result = dialog.Open(loadListTeamSql(), 1, 3, 1, pgStyle::pgWordSearch);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(currentRow, 0);
    EXPECT_EQ(focusName, q("Word_Search")) << "the silent stop also skips the move to the grid";
    EXPECT_FALSE(result.isValid()) << "Esc cancels with Null";
}

TEST_F(Lookup5Test, EnterInTheGridAcceptsTheCurrentRow)
{
    // Row 2 is the third row, so the plant must hold at least three load lists for this statement;
    // expected.at(2) depends on it. A row other than the first shows that Enter returns the
    // current row and not simply the top one.
    const QStringList expected = column(loadListTeamSql());
    whenShown({[&] {
                   activate(&dialog);
                   dialog.grid->setFocus();
                   dialog.grid->setCurrentRow(2);
               },
               [&] { QTest::keyClick(dialog.grid, Qt::Key_Return); }});
    const QVariant result = dialog.Open(loadListTeamSql(), 1, 3, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(platform::db::Value::fromVariant(result).asString(), expected.at(2));
}

TEST_F(Lookup5Test, TitleClickKeepsTheSearchAndSortsAscending)
{
    QStringList sorted, sql;
    whenShown({[&] {
                   activate(&dialog);
                   // The search must be in force before the title is clicked, since the test
                   // checks that sorting keeps the WHERE line. The expected list is the full load
                   // list, so the letter has to occur in the team name of every row.
                   dialog.ComboBox2->setCurrentText(q("Contendo"));
                   typeText(dialog.Word_Search, q("a"));
                   QTest::keyClick(dialog.Word_Search, Qt::Key_F3);
               },
               [&] {
                   // sectionClicked is a signal of QHeaderView; emitting it runs the connected
                   // sort without working out a mouse position over the title.
                   dialog.grid->horizontalHeader()->sectionClicked(0);
                   sorted = gridColumn(dialog.grid, 0);
                   sql = dialog.Query.sql();
                   dialog.B_Cancela->click();
               }});
    dialog.Open(loadListTeamSql(), 1, 3, 1, pgStyle::pgWordSearch);
    QStringList ascending = column(loadListTeamSql());
    // The values are compared as numbers because as text "10" would sort before "9".
    std::sort(ascending.begin(), ascending.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    EXPECT_EQ(sorted, ascending);
    EXPECT_EQ(sql.last(), q("ORDER BY \"Romaneio\""));
    // The order clause follows directly after its marker line, so the marker is the last entry but
    // one and the clause is the last. A second order clause left behind by a sort would break one
    // of these two checks.
    EXPECT_EQ(sql.at(sql.size() - 2), q("/* Clausula ORDER BY */"));
    EXPECT_EQ(lineWith(sql, q("WHERE ")), q("WHERE Upper(\"Equipe Venda\") LIKE :WordSearch"));
}

TEST_F(Lookup5Test, RowIdIsNeverOfferedNorShown)
{
    // An ordinary column is merely given the title ROWID here, which shows that the title decides
    // about hiding and not the kind of column. It stands in the middle so that the columns on both
    // sides can be checked.
    const QString sql = q("SELECT ROM.SEQUENCIAL_ROMANEIO \"Romaneio\", ROM.PLACA_VEICULO \"ROWID\", ROM.DATA \"Data\" "
                          "FROM KORVO_VEN.ROMANEIO ROM WHERE ROM.CODIGO_EMPRESA = 1");
    QStringList columns;
    bool hiddenAtOpen = false, hiddenAfterSort = false;
    whenShown({[&] {
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            columns << dialog.ComboBox1->itemText(i);
        hiddenAtOpen = dialog.grid->isColumnHidden(1);
        // Hidden columns keep their index, so "Data" is section 2 although it is the second
        // visible one. The sort runs the query again, and the hiding has to survive that without
        // moving to a neighbouring column.
        dialog.grid->horizontalHeader()->sectionClicked(2);
        hiddenAfterSort = dialog.grid->isColumnHidden(1) && !dialog.grid->isColumnHidden(0);
        dialog.B_Cancela->click();
    }});
    dialog.Open(sql, 1, 2, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(columns, (QStringList{q("Romaneio"), q("Data")}));
    EXPECT_TRUE(hiddenAtOpen);
    EXPECT_TRUE(hiddenAfterSort);
}

TEST_F(Lookup5Test, SingleStyleHidesTheSearchAndOrderFieldSorts)
{
    // All three start as true because false is expected; a step that never ran could not make the
    // test pass.
    bool panel = true, button = true, item = true;
    QString focusName;
    QStringList sql;
    whenShown({[&] {
        activate(&dialog);
        panel = dialog.Panel1->isVisible();
        button = dialog.B_Localiza->isVisible();
        item = dialog.searchItem->isEnabled();
        focusName = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        sql = dialog.Query.sql();
        dialog.B_Cancela->click();
    }});
    // The order field is given with blanks around it and must arrive trimmed and quoted as "Nome".
    // With the blanks left inside the quotes it would name a column that does not exist.
    dialog.Open(regionsSql(), 1, 2, 1, pgStyle::pgSingle, q(" Nome "));
    EXPECT_FALSE(panel);
    EXPECT_FALSE(button);
    EXPECT_FALSE(item);
    EXPECT_EQ(focusName, q("DBGrid1"));
    EXPECT_EQ(sql.last(), q("ORDER BY \"Nome\""));
}

// Hostile words are compared as typed and never reach the statement text.
TEST_F(Lookup5Test, HostileWordsTravelOnlyAsTheBoundValue)
{
    const QStringList names = column(customerRegionSql(), 1);
    ASSERT_FALSE(names.isEmpty());
    // Takes up to three characters from the first non-ASCII one in a real customer name, so that
    // at least one accented word finds rows instead of only proving that nothing breaks.
    const QString accented = [&] {
        for (const QString& n : names)
            for (QChar c : n)
                if (c.unicode() > 127)
                    return n.mid(n.indexOf(c), 3);
        return QString();
    }();
    // The words cover quotes, comment marks, text shaped like a statement, great length, foreign
    // scripts and the two LIKE wildcards. Each goes through the same comparison with the reference
    // count below.
    const QStringList words{q("D'AVILA"),
                            q("'"),
                            q("--"),
                            q("') OR 1=1 --"),
                            q("\" FROM DUAL; DELETE KORVO_FIN.CLIENTE; --"),
                            QString(10000, u'X'),
                            q("Ωμέγα 日本"),
                            q("%"),
                            q("_"),
                            accented};
    for (const QString& word : words) {
        SCOPED_TRACE(word.left(40).toStdString());
        int rows = -1;
        QString whereLine, bound;
        whenShown({[&] {
                       // The same dialog is opened once per word, so each round chooses column,
                       // operator and word anew and does not lean on what the previous round left.
                       dialog.ComboBox1->setCurrentText(q("Cliente"));
                       dialog.ComboBox2->setCurrentText(q("Contendo"));
                       dialog.Word_Search->setText(word);
                       dialog.B_Localiza->click();
                   },
                   [&] {
                       // A single match closes the dialog during the click in the step before, and
                       // the grid is then no longer there to be counted. Every other number of
                       // matches, zero included, leaves it open and has to be cancelled here, or
                       // Open would not return.
                       if (dialog.isVisible()) {
                           rows = gridColumn(dialog.grid, 1).size();
                           dialog.B_Cancela->click();
                       } else {
                           rows = 1;  // a single match accepted the dialog
                       }
                   }});
        dialog.Open(customerRegionSql(), 1, 2, 3, pgStyle::pgWordSearch);
        whereLine = lineWith(dialog.Query.sql(), q("WHERE "));
        bound = dialog.Query.paramByName(q("WordSearch")).value().asString();

        EXPECT_EQ(whereLine, q("WHERE Upper(\"Cliente\") LIKE :WordSearch"));
        // The word is trimmed and put in upper case before the percent signs are added, to match
        // Upper on the column. A lone quote, for instance, is bound as a percent sign, the quote
        // and a percent sign, with no doubling.
        EXPECT_EQ(bound, u'%' + word.toUpper().trimmed() + u'%');
        // The reference: the same names filtered in C++ (a LIKE wildcard keeps its meaning).
        const QString needle = word.toUpper().trimmed();
        int expected = 0;
        for (const QString& n : names) {
            const QString upper = n.toUpper();
            // The wildcards are not escaped, so they need their own rule: "%" is bound as "%%%"
            // and matches every name, while "_" is bound as "%_%" and matches every name of at
            // least one character. Any other word matches where the upper-case name contains it.
            const bool match = needle == q("%") || (needle == q("_") ? !upper.isEmpty() : upper.contains(needle));
            expected += match ? 1 : 0;
        }
        EXPECT_EQ(rows, expected == 1 ? 1 : expected);
        EXPECT_TRUE(messages->shown.empty());
    }
    // One of the words spells out a DELETE on this table, so the test ends by checking that the
    // table still has rows.
    EXPECT_FALSE(column(q("SELECT COUNT(*) FROM KORVO_FIN.CLIENTE")).first() == q("0"));
}

// Nothing is opened here: searchLine and Predicado work from the boxes alone, so the column list,
// normally filled from the query, gets its one entry by hand.
TEST_F(Lookup5Test, CaseOptionsShapeTheColumnAndTheWord)
{
    dialog.ComboBox1->addItems({q("Cliente")});
    dialog.ComboBox2->setCurrentText(q("Contendo"));
    // The outer blanks must go and the inner one must stay. The Ç shows that case changes cover
    // non-ASCII letters: the three options give "ABC Ç", "abc ç" and "abc Ç".
    dialog.Word_Search->setText(q(" abc Ç "));
    const struct {
        QRadioButton* radio;
        const char* line;
        const char* value;
    } rows[] = {
        {dialog.RadioMaiuscula, "WHERE Upper(\"Cliente\") LIKE :WordSearch", "%ABC Ç%"},
        {dialog.RadioMinuscula, "WHERE Lower(\"Cliente\") LIKE :WordSearch", "%abc ç%"},
        {dialog.RadioIdentico, "WHERE \"Cliente\" LIKE :WordSearch", "%abc Ç%"},
    };
    for (const auto& r : rows) {
        r.radio->setChecked(true);
        QString value;
        EXPECT_EQ(dialog.searchLine(&value), q(r.line));
        EXPECT_EQ(value, q(r.value));
    }
    const struct {
        const char* op;
        const char* comparison;
        const char* value;
    } ops[] = {{"Iniciado", "LIKE :WordSearch", "w%"},
               {"Finalizado", "LIKE :WordSearch", "%w"},
               {"Contendo", "LIKE :WordSearch", "%w%"},
               {"=", "= :WordSearch", "w"},
               {"<", "< :WordSearch", "w"},
               {"<=", "<= :WordSearch", "w"},
               {">", "> :WordSearch", "w"},
               {">=", ">= :WordSearch", "w"},
               {"<>", "<> :WordSearch", "w"}};
    // Predicado returns the comparison text and hands the bound value back through the pointer.
    // Only the three word operators add percent signs: "Iniciado" turns w into "w%", while "<="
    // leaves it as w. RadioIdentico is still checked from the loop above.
    for (const auto& o : ops) {
        QString value;
        EXPECT_EQ(dialog.Predicado(q(o.op), q("w"), &value), q(o.comparison));
        EXPECT_EQ(value, q(o.value));
    }
}

// Here a single match does not close the dialog: the first Enter searches and moves to the grid,
// and only a second Enter, in the grid, accepts the row.
TEST_F(PlantTest, Lookup2WrapsSearchesAndEnterInTheBoxMovesToTheGrid)
{
    TF_PesquisaGlobal2 dialog;
    QStringList operators, sql, rows;
    QString focusName;
    whenShown({[&] {
                   activate(&dialog);
                   for (int i = 0; i < dialog.ComboBox2->count(); ++i)
                       operators << dialog.ComboBox2->itemText(i);
                   typeText(dialog.Word_Search, q("sul"));
                   QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
               },
               [&] {
                   focusName = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                   rows = gridColumn(dialog.grid, 1);
                   sql = dialog.Query.sql();
                   QTest::keyClick(dialog.grid, Qt::Key_Return);
               }});
    const QVariant result = dialog.Open(regionsSql(), 1, 2, 1, pgStyle::pgWordSearch);
    // The list starts with "Contendo" here, so operator 1 passed to Open means "contains", whereas
    // in the other lookup operator 1 is "Iniciado".
    EXPECT_EQ(operators, (QStringList{q("Contendo"), q("Iniciado"), q("Finalizado"), q("="), q("<"), q("<="), q(">"),
                                      q(">="), q("<>")}));
    EXPECT_EQ(focusName, q("DBGrid1"));
    EXPECT_EQ(rows, (QStringList{q("SUL")}));
    // The whole statement is compared entry by entry. The ORDER BY marker is there although no
    // order was chosen, with nothing after it.
    EXPECT_EQ(sql, (QStringList{q("SELECT * FROM ("), regionsSql(), q(")"), q("/* Clausula WHERE */"),
                                q("WHERE Upper(\"Nome\") LIKE :WordSearch"), q("/* Clausula ORDER BY */")}));
    EXPECT_EQ(platform::db::Value::fromVariant(result).asInteger(), 1);
}

TEST_F(PlantTest, Lookup1SearchSortAndResults)
{
    TF_PesquisaGlobal dialog;
    // This variant gets a statement that already holds the :WordSearch parameter in its own WHERE;
    // the dialog supplies the value and does not wrap the text. Query, ResultField and WordSearch
    // must therefore be set before Open.
    dialog.Query.setSql(q("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA "
                          "WHERE UPPER(NOME) LIKE :WordSearch"));
    dialog.ResultField = 1;
    dialog.WordSearch = true;
    QString initialBound;
    QStringList afterSearch, asc, desc, asc2;
    QString ascSql, descSql;
    bool escIgnored = false;
    whenShown({[&] {
                   activate(&dialog);
                   // Read before anything is typed: an empty word is bound as "%%", which matches
                   // every non-null name, so the grid opens with all regions.
                   initialBound = dialog.Query.paramByName(q("WordSearch")).value().asString();
                   QTest::keyClick(dialog.Word_Search, Qt::Key_Escape);
                   escIgnored = dialog.isVisible();
                   dialog.RadioButton2->setChecked(true);
                   // The statement compares UPPER(NOME), so the typed lower-case n has to be bound
                   // in upper case, or no row would match.
                   typeText(dialog.Word_Search, q("n"));
                   QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
               },
               [&] {
                   afterSearch = gridColumn(dialog.grid, 1);
                   // Three clicks on the same title go ascending, descending and ascending again.
                   // Rows and text are copied after each click because the next one rewrites the
                   // statement. The search stays in force throughout, so only regions 3 and 5 take
                   // part.
                   dialog.grid->horizontalHeader()->sectionClicked(0);
                   asc = gridColumn(dialog.grid, 0);
                   ascSql = dialog.Query.sqlText();
                   dialog.grid->horizontalHeader()->sectionClicked(0);
                   desc = gridColumn(dialog.grid, 0);
                   descSql = dialog.Query.sqlText();
                   dialog.grid->horizontalHeader()->sectionClicked(0);
                   asc2 = gridColumn(dialog.grid, 0);
                   dialog.grid->setFocus();
                   // After the third click the rows are 3 and 5, so row 1 is region 5, NORTE,
                   // which the two result checks below expect.
                   dialog.grid->setCurrentRow(1);
               },
               [&] { QTest::keyClick(dialog.grid, Qt::Key_Return); }});
    const QVariant result = dialog.Open();
    EXPECT_EQ(initialBound, q("%%"));
    EXPECT_TRUE(escIgnored) << "Esc outside the grid has no menu item in this variant";
    EXPECT_EQ(afterSearch, (QStringList{q("NORDESTE"), q("NORTE")}));
    EXPECT_EQ(asc, (QStringList{q("3"), q("5")}));
    EXPECT_EQ(desc, (QStringList{q("5"), q("3")}));
    EXPECT_EQ(asc2, asc);
    EXPECT_TRUE(ascSql.endsWith(q(" order by \"Código\" ASC /* ORDER ASC */")));
    EXPECT_TRUE(descSql.endsWith(q(" order by \"Código\" DESC /* ORDER DESC */")));
    EXPECT_EQ(platform::db::Value::fromVariant(result).asInteger(), 5);
    // GetResults counts columns from 1 and still answers after Open has closed the query, so other
    // columns of the chosen row can be fetched afterwards.
    EXPECT_EQ(platform::db::Value::fromVariant(dialog.GetResults(2)).asString(), q("NORTE"));
    EXPECT_FALSE(dialog.Query.active());
}

// The title sort cuts the statement at its own WHERE and ORDER BY: those of a derived
// table stay where they are, and the sort succeeds.
TEST_F(PlantTest, Lookup1SortKeepsTheOrderByOfADerivedTable)
{
    TF_PesquisaGlobal dialog;
    // The inner ORDER BY stands before the outer WHERE. Cutting at the first ORDER BY found would
    // throw away the closing parenthesis and the condition with its parameter.
    const QString sql = q("SELECT X.\"Nome\" FROM (SELECT NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA ORDER BY NOME) X "
                          "WHERE UPPER(X.\"Nome\") LIKE :WordSearch");
    dialog.Query.setSql(sql);
    QString after;
    QStringList rows;
    whenShown({[&] {
        dialog.grid->horizontalHeader()->sectionClicked(0);
        after = dialog.Query.sqlText();
        rows = gridColumn(dialog.grid, 0);
        dialog.B_Cancela->click();
    }});
    const QVariant result = dialog.Open();
    EXPECT_TRUE(messages->shown.empty());
    // The outer WHERE is rewritten in lower case behind an extra blank, and the inner ORDER BY is
    // untouched. The comparison is exact, so a change in blanks or letter case in the dialog shows
    // up here.
    EXPECT_EQ(after, q("SELECT X.\"Nome\" FROM (SELECT NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA ORDER BY NOME) X  "
                       "where UPPER(X.\"Nome\") LIKE :WordSearch order by \"Nome\" ASC /* ORDER ASC */"));
    EXPECT_EQ(rows.size(), 6);
    QStringList sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rows, sorted);
    EXPECT_FALSE(result.isValid());
}

class Lookup5ReportTest : public PlantTest {
protected:
    TF_PesquisaGlobal5Report dialog;
    static QString markedRegions()
    {
        // SEL is a constant in the statement and no table column, so the marks can live only in
        // the grid's model. Three regions are enough to tell all, none, one and inverted apart.
        return q("SELECT 0 SEL, SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA "
                 "WHERE SEQUENCIAL_REGIAO_VENDA <= 3");
    }
    // Has to be called before each Open, since Open puts the parameters back to their defaults.
    // SEL occupies grid column 0, so result field 1 is "Código" and default field 2 is "Nome".
    void multi(const QString& sql)
    {
        dialog.parametrosPesquisa.Sql = sql;
        dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
        dialog.parametrosPesquisa.ResultField = 1;
        dialog.parametrosPesquisa.DefaultField = 2;
        dialog.parametrosPesquisa.DefaultOperator = 3;
    }
    // Lists the defaults that Open must leave behind on every way out, so that one caller's
    // settings do not reach the next. The fields 1, 2 and 3 that multi() sets equal the defaults,
    // so after it the emptied Sql and the cleared multiple-selection flag are what show the reset.
    void expectReset()
    {
        const TParametrosPesquisa& p = dialog.parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField.toInt(), 1);
        EXPECT_EQ(p.DefaultField.toInt(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt(), 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, pgStyle::pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }
};

TEST_F(Lookup5ReportTest, MarkingAndTheReturnedList)
{
    const struct {
        const char* name;
        std::function<void(TF_PesquisaGlobal5Report&)> act;
        QStringList expected;
    } rows[] = {
        {"none_marked", [](TF_PesquisaGlobal5Report&) {}, {}},
        {"select_all", [](TF_PesquisaGlobal5Report& d) { d.b_SelecionarTodos->click(); }, {q("1"), q("2"), q("3")}},
        {"all_then_none",
         [](TF_PesquisaGlobal5Report& d) {
             d.b_SelecionarTodos->click();
             d.b_DesmarcarTodos->click();
         },
         {}},
        {"check_one_then_invert",
         [](TF_PesquisaGlobal5Report& d) {
             // Marking row 1 marks region 2; inverting then leaves regions 1 and 3. Row 2 is made
             // current in between, because inverting touches all rows and must not move the user's
             // place.
             QueryModel* m = d.grid->queryModel();
             m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole);
             d.grid->setCurrentRow(2);
             d.b_InverterSelecao->click();
             EXPECT_EQ(d.grid->currentRow(), 2) << "current row kept";
         },
         {q("1"), q("3")}},
        {"check_by_click",
         [](TF_PesquisaGlobal5Report& d) {
             // Asks the style where it draws the check box in the cell and clicks its centre.
             // HasCheckIndicator has to be set first, as the style works out the rectangle from
             // the option's features. Row 2 is region 3.
             QStyleOptionViewItem opt;
             opt.initFrom(d.grid);
             opt.rect = d.grid->visualRect(d.grid->queryModel()->index(2, 0));
             opt.features |= QStyleOptionViewItem::HasCheckIndicator;
             const QRect box = d.grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, d.grid);
             QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, box.center());
         },
         {q("3")}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        multi(markedRegions());
        int shown = 0;
        whenShown({[&] {
                       shown = dialog.grid->queryModel()->rowCount();
                       EXPECT_TRUE(dialog.pnlMultiplasSelecao->isVisible());
                       EXPECT_FALSE(dialog.grid->isColumnHidden(0));
                       EXPECT_EQ(dialog.ComboBox1->currentText(), q("Nome"));
                       EXPECT_EQ(dialog.ComboBox1->findText(q("SEL")), -1);
                       r.act(dialog);
                   },
                   [&] { dialog.B_OK->click(); }});
        // The optional separates two outcomes: OK with nothing marked gives an empty list, while
        // cancelling gives no value at all.
        const std::optional<QStringList> result = dialog.Open();
        EXPECT_EQ(shown, 3);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, r.expected);
        expectReset();
    }
    // The marks never reached the database.
    EXPECT_EQ(column(markedRegions()), (QStringList{q("0"), q("0"), q("0")}));
}

TEST_F(Lookup5ReportTest, OneRowAfterASearchIsReturnedUnmarkedAndDoubleClickMarks)
{
    multi(markedRegions());
    dialog.parametrosPesquisa.DefaultOperator = 4;  // "="
    // One step is enough: the search leaves a single row, which closes the dialog and is returned
    // although it was never marked.
    whenShown({[&] {
        dialog.Word_Search->setText(q("SUDESTE"));
        dialog.B_Localiza->click();
    }});
    EXPECT_EQ(dialog.Open().value_or(QStringList{q("<none>")}), QStringList{q("2")});

    multi(markedRegions());
    // The dialog still shows the word from the first opening; left there, it would narrow the
    // second search to SUDESTE. multi() has also put the operator back to 3.
    dialog.Word_Search->clear();
    whenShown({[&] {
                   dialog.grid->setCurrentRow(1);
                   QTest::keyClick(dialog.Word_Search, Qt::Key_F3);
               },
               [&] {
                   // Aims at the name in column 2, away from the check box, so the mark comes from
                   // the double click on the row. The double click also accepts, since no further
                   // step closes the dialog.
                   const QRect cell = dialog.grid->visualRect(dialog.grid->queryModel()->index(0, 2));
                   QTest::mouseDClick(dialog.grid->viewport(), Qt::LeftButton, {}, cell.center());
               }});
    EXPECT_EQ(dialog.Open().value_or(QStringList{q("<none>")}), QStringList{q("1")});
}

TEST_F(Lookup5ReportTest, ActiveColumnDetectedFilteredAndColoured)
{
    // DECODE gives 0 for region 2 and 1 for the others, so region 2 is the only inactive one. The
    // marking option is left off here.
    dialog.parametrosPesquisa.Sql = q("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\", "
                                      "DECODE(SEQUENCIAL_REGIAO_VENDA, 2, 0, 1) ATIVO FROM KORVO_FIN.REGIAO_VENDA");
    QStringList activeOnly, both, statement;
    QVariant inactiveColour, activeColour;
    bool panel = false, hidden = false;
    whenShown({[&] {
                   panel = dialog.pnlAtivo->isVisible();
                   // "Código" comes first in the statement but is read at grid column 1 below, so
                   // the grid carries a column ahead of the statement's own and ATIVO ends up at
                   // 3. Both helper columns must stay out of sight.
                   hidden = dialog.grid->isColumnHidden(TF_PesquisaGlobal5Report::kActiveColumn)
                            && dialog.grid->isColumnHidden(3);
                   activeOnly = gridColumn(dialog.grid, 1);
                   statement = dialog.Query.sql();
                   // A real click is used because it must start a new search by itself; the next
                   // step already reads the rows with region 2 included.
                   QTest::mouseClick(dialog.chkInativos, Qt::LeftButton);
               },
               [&] {
                   both = gridColumn(dialog.grid, 1);
                   QueryModel* m = dialog.grid->queryModel();
                   inactiveColour = m->data(m->index(1, 1), Qt::ForegroundRole);
                   activeColour = m->data(m->index(0, 1), Qt::ForegroundRole);
                   // setChecked emits no clicked signal, so unchecking starts no search, and
                   // Pesquisa() is called by hand. With neither state chosen it shows the one
                   // message counted below.
                   dialog.chkAtivos->setChecked(false);
                   dialog.chkInativos->setChecked(false);
                   dialog.Pesquisa();
                   dialog.B_Cancela->click();
               }});
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_TRUE(panel);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(activeOnly, (QStringList{q("1"), q("3"), q("4"), q("5"), q("6")}));
    EXPECT_EQ(statement.last(), q(" AND ATIVO = 1 "));
    EXPECT_EQ(both.size(), 6);
    EXPECT_EQ(inactiveColour.value<QColor>(), QColor(Qt::red));
    // Active rows supply no colour of their own, so the view draws them in its normal text colour;
    // only inactive rows are set to red.
    EXPECT_FALSE(activeColour.isValid());
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].text, q("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(messages->shown[0].kind, platform::ui::MessageKind::Information);
    expectReset();
}

TEST_F(Lookup5ReportTest, FailureInsideOpenResetsAndReturnsNothing)
{
    // The column does not exist, so the query fails while it is being opened. No steps are queued
    // because the dialog must never reach its modal loop, and the caller learns of the failure
    // only through the missing value.
    dialog.parametrosPesquisa.Sql = q("SELECT NAO_EXISTE FROM KORVO_FIN.REGIAO_VENDA");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_TRUE(messages->shown.empty());
    expectReset();
}

TEST_F(Lookup5ReportTest, SelectedRowColours)
{
    const QPalette p = dialog.grid->palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_EQ(dialog.grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

}  // namespace
