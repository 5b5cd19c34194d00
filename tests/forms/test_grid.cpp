// The data-aware grid over engine queries and the consultation window's title sorting,
// on the demo plant.

#include "forms/consult_form5.h"
#include "forms/dbgrid.h"
#include "plant_fixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace forms;
using namespace forms_test;

namespace {

// Tens of thousands of rows: every shipped box against every product line.
QString bigSql()
{
    // There is no ORDER BY, so the row order is not fixed; the test compares the grid with the
    // query's own rows and not with written values.
    return q(
        "SELECT IPL.SEQUENCIAL_ITEM_PEDIDO, L.CODIGO_LINHA FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL, KORVO_VEN.LINHA L");
}

TEST_F(PlantTest, GridFetchesAsItScrollsNeverTheWholeResult)
{
    // Counted by the database, so the total is known without fetching the big result.
    const long long total = column(q("SELECT COUNT(*) FROM (") + bigSql() + q(")")).first().toLongLong();
    // The checks below need a result far larger than a few batches, with a row 5000 in it.
    ASSERT_GT(total, 20000);

    platform::db::Query query;
    query.setSql(bigSql());
    query.open();
    {
        // The model alone: each batch arrives as one contiguous insertion after the rows
        // already shown. (Qt's model tester cannot follow a model that inserts rows from
        // fetchMore while it is itself handling an insertion.)
        QueryModel model;
        model.setQuery(&query);
        // Made after setQuery, so the batch that comes with it is not recorded and entry i belongs
        // to call i of fetchMore.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        int expectedFirst = model.rowCount();
        for (int i = 0; i < 3 && model.canFetchMore({}); ++i) {
            model.fetchMore({});
            ASSERT_EQ(inserted.count(), i + 1);
            // rowsInserted carries the parent, the first and the last new row, the last one
            // included. The first must be the old row count, and the last the new count less one.
            EXPECT_EQ(inserted.at(i).at(1).toInt(), expectedFirst);
            EXPECT_EQ(inserted.at(i).at(2).toInt(), model.rowCount() - 1);
            expectedFirst = model.rowCount();
        }
        // One batch from setQuery and three from the loop.
        EXPECT_EQ(model.rowCount(), 4 * QueryModel::kFetchBatch);
        // The query has read exactly as far as the model shows, with nothing fetched ahead.
        EXPECT_EQ(model.rowCount(), query.fetchedCount());
        for (int r : {0, 300, model.rowCount() - 1})
            EXPECT_EQ(model.data(model.index(r, 1)).toString(), query.valueAt(r, 1).asString());
        model.setQuery(nullptr);
    }
    // Reopened so that the fetched count starts again and measures what the grid reads, not the
    // four batches above.
    query.close();
    query.open();
    // Holds a pointer to the query; declared after it, the grid is destroyed first.
    TDBGrid grid;
    grid.setQuery(&query);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    EXPECT_LE(grid.model()->rowCount(), QueryModel::kFetchBatch);
    EXPECT_LT(query.fetchedCount(), 2 * QueryModel::kFetchBatch) << "opening read one batch, not the result";

    // Scrolling to the bottom asks for more, a batch at a time.
    const int before = grid.model()->rowCount();
    // The maximum is the end of the rows loaded so far, not of the whole result, so arriving there
    // is what asks for more.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(grid.model()->rowCount(), before);
    EXPECT_LT(grid.model()->rowCount(), total);

    // The current row is the query's current record, wherever it is.
    grid.setCurrentRow(5000);
    EXPECT_EQ(grid.currentRow(), 5000);
    // Rows count from 0 and records from 1, so row 5000 is record 5001.
    EXPECT_EQ(query.recNo(), 5001);
    EXPECT_EQ(grid.model()->data(grid.model()->index(5000, 0)).toString(), query.field(0).asString());
}

// Adds to the demo database a consultation window with a line edit and a grid over the sales
// regions, with the title clicks bound. The grid reads the fixture's query through a pointer, so
// the window must not outlive it.
class ConsultTest : public PlantTest {
protected:
    void SetUp() override
    {
        // Comes first because it sets up the connection that the query below is opened on.
        PlantTest::SetUp();
        form = std::make_unique<TF_Consult_Form5>();
        auto* layout = new QVBoxLayout(form->clientArea());
        edit = new QLineEdit(form->clientArea());
        grid = new TDBGrid(form->clientArea());
        layout->addWidget(edit);
        layout->addWidget(grid);
        query.setSql(q("SELECT SEQUENCIAL_REGIAO_VENDA \"Código\", NOME \"Nome\" FROM KORVO_FIN.REGIAO_VENDA"));
        query.open();
        grid->setQuery(&query);
        form->bindTitleClicks(grid);
        form->resize(500, 400);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The window goes before the base class drops the database that its grid's query reads
        // from.
        form.reset();
        PlantTest::TearDown();
    }
    // Reads only the rows the model has loaded so far, which is enough for a list of six regions.
    QStringList shown(int column)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->data(grid->model()->index(r, column)).toString();
        return out;
    }

    platform::db::Query query;
    std::unique_ptr<TF_Consult_Form5> form;
    QLineEdit* edit = nullptr;
    TDBGrid* grid = nullptr;
};

TEST_F(ConsultTest, TitleClicksLeaveOneOrderByForTheLastColumn)
{
    // Emits the header's signal directly, so the test depends on no pixel position of the title.
    grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(shown(1),
              (QStringList{q("CENTRO-OESTE"), q("EXPORTAÇÃO"), q("NORDESTE"), q("NORTE"), q("SUDESTE"), q("SUL")}));
    grid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(shown(0), (QStringList{q("1"), q("2"), q("3"), q("4"), q("5"), q("6")}));
    const QStringList sql = query.sql();
    // The statement, two marker lines and one ORDER BY. The click on column 1 had already sorted
    // by Nome, so a count of four shows that the second click replaced that line and did not add
    // another.
    ASSERT_EQ(sql.size(), 4);
    EXPECT_EQ(sql.at(1), q("/* Clausula WHERE */"));
    EXPECT_EQ(sql.at(2), q("/* Clausula ORDER BY */"));
    EXPECT_EQ(sql.at(3), q("ORDER BY \"Código\""));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "cursor restored";
}

TEST_F(ConsultTest, TitleClickOnANameWithBlanksAndAccents)
{
    query.setSql(q("SELECT NOME \"Região Venda\", SEQUENCIAL_REGIAO_VENDA \"Código\" FROM KORVO_FIN.REGIAO_VENDA"));
    query.open();
    // The statement has changed while the grid keeps the same query object, so the grid has to be
    // told to read the columns anew; column 0 is now the name.
    grid->reload();
    grid->horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(query.active());
    // The title serves as the column name in the SQL, and with a blank in it the statement is
    // valid only in double quotes.
    EXPECT_EQ(query.sql().last(), q("ORDER BY \"Região Venda\""));
    EXPECT_EQ(shown(0).first(), q("CENTRO-OESTE"));
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(ConsultTest, EnterInTheDataGridStepsColumnsAndWraps)
{
    grid->setFocus();
    // Row 2, the first of two columns: Enter goes to column 1 and then back to 0. The row must
    // still be 2 afterwards, since wrapping does not step to the next record.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->selectedIndex(), 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->selectedIndex(), 0) << "last column wraps to the first";
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_TRUE(grid->hasFocus());
}

}  // namespace
