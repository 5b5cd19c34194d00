// Queries: statement lines, parameters, typed fields, navigation, bookmarks, display
// formats and cached edits, on a real SQLite file.

#include "engine_fixture.h"

#include "platform/db/translation_cache.h"

using namespace engine_test;

namespace {

using QueryTest = EngineTest;

// Left without ORDER BY so that a test can append its own, which is why the appended text must
// begin with a space.
const QString kPedidos = "SELECT SEQUENCIAL_PEDIDO, OBSERVACAO, DATA_PEDIDO, PESO, FOTO FROM KORVO_VEN.PEDIDO"_q;

TEST_F(QueryTest, StatementIsKeptAsLines)
{
    Query q;
    // The CRLF breaks split the text into two lines, and the closing break must not add an empty
    // third one.
    q.setSql("SELECT SEQUENCIAL_PEDIDO\r\nFROM KORVO_VEN.PEDIDO\r\n"_q);
    EXPECT_EQ(q.sql(), QStringList({"SELECT SEQUENCIAL_PEDIDO"_q, "FROM KORVO_VEN.PEDIDO"_q}));
    q.addLine("WHERE CODIGO_CLIENTE = :CLIENTE"_q);
    q.addLine("ORDER BY 1"_q);
    // Lines are joined with a bare line feed and no trailing one, so the CR characters of the
    // input do not come back.
    EXPECT_EQ(q.sqlText(),
              "SELECT SEQUENCIAL_PEDIDO\nFROM KORVO_VEN.PEDIDO\nWHERE CODIGO_CLIENTE = :CLIENTE\nORDER BY 1"_q);
    // The marker arrived through addLine(), so the parameter list has to follow the text before
    // any open().
    ASSERT_EQ(q.params().size(), 1u);
    q.paramByName("cliente"_q).setFloat(10);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // Even a line that is only a comment counts as a change of text. The query was left open
    // above, so this shows addLine() closing it.
    q.addLine("-- changing the text closes the query"_q);
    EXPECT_FALSE(q.active());
    q.clearSql();
    EXPECT_TRUE(q.params().empty());
}

TEST_F(QueryTest, RepeatedAndNumericNamesShareOneValue)
{
    Query q;
    q.setSql(QStringList{"SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO"_q,
                         "WHERE CODIGO_CLIENTE = :Cli OR SEQUENCIAL_PEDIDO = :1 OR CODIGO_CLIENTE = :CLI + 10"_q,
                         "ORDER BY 1"_q});
    // Three markers give two parameters: names are folded to upper case, so :Cli and :CLI are one,
    // and the list keeps the order of first appearance.
    ASSERT_EQ(q.params().size(), 2u);
    EXPECT_EQ(q.params()[0].name(), "CLI"_q);
    EXPECT_EQ(q.params()[1].name(), "1"_q);
    q.paramByName("cli"_q).setFloat(10);
    // "1" is a name here, not a position: the parameter called 1 is the second in the list. Its
    // value is given as text and still has to match a numeric column.
    q.paramByName("1"_q).setString("3"_q);
    q.open();
    QStringList seen;
    for (; !q.eof(); q.next())
        seen << q.field(0).asString();
    EXPECT_EQ(seen, QStringList({"1"_q, "2"_q, "3"_q}));  // 1 and 2 by client 10, 3 by :1 and by client 20
}

// Thousands of parameters (the "Linhas" filter): each value reaches its own marker.
TEST_F(QueryTest, ManyParametersEachTakeTheirOwnValue)
{
    const int n = 5000;
    QStringList markers;
    for (int i = 1; i <= n; ++i)
        markers << QStringLiteral(":P%1").arg(i);
    Query q;
    q.setSql(QStringList{"SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO"_q,
                         QStringLiteral("WHERE SEQUENCIAL_PEDIDO IN (%1) ORDER BY 1").arg(markers.join(u','))});
    // Names such as P2, P20 and P200 share a prefix. The full count shows that each was read whole
    // and none were merged.
    ASSERT_EQ(q.params().size(), std::size_t(n));
    // P2 gets 3, P5000 gets 1, and the others get 1000 + i (P1 gets 1001), which matches no order.
    // With the 1 on the very last marker, a binding that stopped early would lose order 1 from the
    // result.
    for (int i = 1; i <= n; ++i)
        q.paramByName(QStringLiteral("p%1").arg(i)).setFloat(i == 2 ? 3 : i == n ? 1 : 1000 + i);
    q.open();
    QStringList seen;
    for (; !q.eof(); q.next())
        seen << q.field(0).asString();
    EXPECT_EQ(seen, QStringList({"1"_q, "3"_q}));
    EXPECT_EQ(q.findParam(QStringLiteral("P%1").arg(n + 1)), nullptr);
}

// Values are carried over by name, not by position. QUEBRA and NOVO both stand second in their
// texts, yet NOVO must start unbound instead of inheriting QUEBRA's 0.
TEST_F(QueryTest, ParameterValuesSurviveATextChangeWhenTheNameDoes)
{
    Query q;
    q.setSql("SELECT 1 FROM DUAL WHERE :EMPRESA > 0 AND :QUEBRA = 0"_q);
    q.paramByName("EMPRESA"_q).setFloat(7);
    q.paramByName("QUEBRA"_q).setFloat(0);
    q.setSql("SELECT :EMPRESA FROM DUAL WHERE :NOVO IS NULL"_q);
    ASSERT_EQ(q.params().size(), 2u);
    EXPECT_EQ(q.paramByName("empresa"_q).value(), Value::number(7));
    EXPECT_EQ(q.paramByName("empresa"_q).dataType(), FieldType::Float);
    EXPECT_FALSE(q.paramByName("NOVO"_q).isBound());
    EXPECT_EQ(q.findParam("QUEBRA"_q), nullptr);
    // The two lookups differ on an unknown name: findParam() returns a null pointer, paramByName()
    // raises.
    EXPECT_EQ(errorOf([&] { q.paramByName("QUEBRA"_q); }), ErrorCode::UnknownParameter);
}

TEST_F(QueryTest, FieldsAreTypedEvenWhenTheValueIsNull)
{
    Query q;
    // Row 3 comes first: no date, no weight.
    q.setSql(kPedidos + " ORDER BY SEQUENCIAL_PEDIDO DESC"_q);
    q.open();
    ASSERT_EQ(q.fieldNames(),
              QStringList({"SEQUENCIAL_PEDIDO"_q, "OBSERVACAO"_q, "DATA_PEDIDO"_q, "PESO"_q, "FOTO"_q}));
    // The types must come from the column, because this first row has nothing in DATA_PEDIDO or
    // PESO to judge by. The lower-case name also shows that field lookup ignores case.
    EXPECT_EQ(q.fieldByName("sequencial_pedido"_q).dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName("OBSERVACAO"_q).dataType(), FieldType::String);
    EXPECT_EQ(q.fieldByName("DATA_PEDIDO"_q).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("PESO"_q).dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName("FOTO"_q).dataType(), FieldType::Blob);

    EXPECT_TRUE(q.fieldByName("DATA_PEDIDO"_q).isNull());
    EXPECT_TRUE(q.fieldByName("PESO"_q).isNull());
    // A null reads as 0.0 without an error, so a caller who must tell it from a real zero has to
    // ask isNull() first.
    EXPECT_EQ(q.fieldByName("PESO"_q).asFloat(), 0.0);
    EXPECT_EQ(q.fieldByName("OBSERVACAO"_q).asString(), "Pão de açúcar"_q);
    EXPECT_EQ(q.fieldByName("FOTO"_q).asBlob(), QByteArray("\x01\x02", 2));

    q.next();
    // Order 2 carries a time of day, which has to survive the read; the same field was null one
    // row earlier.
    EXPECT_EQ(q.fieldByName("DATA_PEDIDO"_q).asDateTime(), QDateTime(QDate(2024, 1, 16), QTime(8, 30)));
    EXPECT_TRUE(q.fieldByName("DATA_PEDIDO"_q).value().isDateTime());
    EXPECT_EQ(errorOf([&] { q.fieldByName("NAO_HA"_q); }), ErrorCode::UnknownField);
}

TEST_F(QueryTest, NavigationFollowsTheClassicDataset)
{
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    EXPECT_EQ(errorOf([&] { q.next(); }), ErrorCode::NotOpen);
    q.open();
    // Right after open() the cursor is already on row 1 with bof set, so a loop reads its first
    // row without calling next().
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(q.fetchedCount(), 1);  // rows come from the server as they are needed
    EXPECT_FALSE(q.fetchedAll());

    q.next();
    q.next();
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_FALSE(q.eof()) << "on the last row eof is still false";
    EXPECT_FALSE(q.bof());
    // eof is set by the attempt to step past row 3, not by reaching it. That lets a loop on !eof()
    // handle the last row before it ends.
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 3);  // stays on the last row

    // The cursor never left row 3 when eof was set, so stepping back lands on row 2 and clears
    // eof.
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 2);
    q.first();
    EXPECT_TRUE(q.bof());
    // Stepping back from row 1 raises nothing and leaves the cursor where it was.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);

    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(q.fetchedAll());
    EXPECT_EQ(q.recNo(), 1) << "counting does not move the cursor";
    q.last();
    EXPECT_EQ(q.recNo(), 3);

    // With no rows both flags are true and recNo() is 0, and a field can still be asked for: it
    // reads as null instead of raising.
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE 1 = 0"_q);
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.field(0).isNull());
}

TEST_F(QueryTest, BookmarksAndRandomAccessFetchAsNeeded)
{
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO, OBSERVACAO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    q.open();
    // valueAt() counts rows and columns from 0, while recNo() counts from 1, so (2, 1) is the
    // OBSERVACAO of the third order. That row has to be fetched on demand, with the cursor left on
    // row 1.
    EXPECT_EQ(q.valueAt(2, 1), Value::text("Pão de açúcar"_q));
    EXPECT_EQ(q.recNo(), 1);
    q.next();
    const Bookmark mark = q.bookmark();
    q.last();
    q.gotoBookmark(mark);
    EXPECT_EQ(q.field(0).asInteger(), 2);
    EXPECT_FALSE(q.eof());
    // A bookmark outside the result raises and must leave the cursor in place, here still on row
    // 2.
    EXPECT_EQ(errorOf([&] { q.gotoBookmark(17); }), ErrorCode::General);
    EXPECT_EQ(q.recNo(), 2);
    q.moveTo(0);
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // Three rows have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(errorOf([&] { q.valueAt(3, 0); }), ErrorCode::General);
}

TEST_F(QueryTest, DisplayFormatsUseTheModuleSettings)
{
    Query q;
    q.setSql("SELECT PESO, DATA_PEDIDO, OBSERVACAO FROM KORVO_VEN.PEDIDO ORDER BY SEQUENCIAL_PEDIDO"_q);
    int opened = 0;
    // The handler has to be assigned before open(). It runs once the fields exist, so a format set
    // here is in force from the first row shown.
    q.afterOpen = [&](Query& self) {
        ++opened;
        self.fieldByName("PESO"_q).setDisplayFormat("0.000"_q);
    };
    q.open();
    EXPECT_EQ(opened, 1);
    // These references are kept across next(): a Field follows the cursor and keeps its format, so
    // the same two objects give the texts of later rows.
    Field& peso = q.fieldByName("PESO"_q);
    Field& data = q.fieldByName("DATA_PEDIDO"_q);
    EXPECT_EQ(peso.displayText(), "12,500"_q);
    // Without a format of its own, a date at midnight shows no time; order 2 below, at 08:30,
    // shows it down to the seconds.
    EXPECT_EQ(data.displayText(), "15/01/2024"_q);
    q.next();
    EXPECT_EQ(peso.displayText(), "1234,500"_q);
    // In the format the comma asks for grouping and the point marks the decimals, whatever
    // characters are shown: 1234.5 becomes 1.234,500. The part after the semicolon is for negative
    // numbers.
    peso.setDisplayFormat("#,0.000;-#,0.000"_q);
    EXPECT_EQ(peso.displayText(), "1.234,500"_q);
    // An empty format returns the field to its default text, which has no padding zeros and no
    // grouping.
    peso.setDisplayFormat(QString());
    EXPECT_EQ(peso.displayText(), "1234,5"_q);
    EXPECT_EQ(data.displayText(), "16/01/2024 08:30:00"_q);
    // Minutes are nn, because mm is the month.
    data.setDisplayFormat("dd/mm/yyyy hh:nn"_q);
    EXPECT_EQ(data.displayText(), "16/01/2024 08:30"_q);
    EXPECT_EQ(q.fieldByName("OBSERVACAO"_q).displayText(), QString());
    q.next();
    EXPECT_EQ(peso.displayText(), QString()) << "null shows nothing, whatever the format";
}

TEST_F(QueryTest, CachedEditsStayInTheDatasetCopy)
{
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO, OBSERVACAO, PESO FROM KORVO_VEN.PEDIDO ORDER BY 1"_q);
    q.open();
    QString msg;
    // Without cached updates a write is refused, and the refusal must leave the old value
    // untouched.
    EXPECT_EQ(errorOf([&] { q.fieldByName("PESO"_q).setValue(Value::number(1)); }, &msg), ErrorCode::General);
    EXPECT_EQ(q.fieldByName("PESO"_q).asFloat(), 12.5);

    q.setCachedUpdates(true);
    q.fieldByName("PESO"_q).setValue(Value::integer(99));
    q.fieldByName("OBSERVACAO"_q).setValue(Value::text("marcado"_q));
    // Moving away and back shows that an edit belongs to its row and not to the Field object,
    // which all rows share.
    q.last();
    // The text uses the decimal comma and must be stored as the number 7.25, just as the integer
    // 99 above becomes a Float value.
    q.fieldByName("PESO"_q).setValue(Value::text("7,25"_q));
    q.first();
    EXPECT_EQ(q.fieldByName("PESO"_q).value(), Value::number(99)) << "converted to the field's type";
    EXPECT_EQ(q.fieldByName("OBSERVACAO"_q).asString(), "marcado"_q);
    q.last();
    EXPECT_EQ(q.fieldByName("PESO"_q).asFloat(), 7.25);

    // Neither the file nor a fresh open sees the edits.
    EXPECT_EQ(plant_.scalar("SELECT PESO FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_PEDIDO = 1"), "12.5"_q);
    EXPECT_EQ(plant_.scalar("SELECT OBSERVACAO FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_PEDIDO = 1"), "Primeiro"_q);
    // Closing drops the edits, so the next open() reads the stored values again.
    q.close();
    q.open();
    EXPECT_EQ(q.fieldByName("PESO"_q).asFloat(), 12.5);
    EXPECT_EQ(q.fieldByName("OBSERVACAO"_q).asString(), "Primeiro"_q);
}

TEST_F(QueryTest, DateParameterBindsTheDayWithoutTime)
{
    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE DATA_PEDIDO = :D"_q);
    // The stored date of order 1 has no time, so comparing it with 17:45 on the same day finds
    // nothing.
    q.paramByName("D"_q).setDateTime(QDateTime(QDate(2024, 1, 15), QTime(17, 45)));
    q.open();
    EXPECT_TRUE(q.isEmpty()) << "a date-time keeps its time";
    // Changing the type also converts the value already bound: 15 January 17:45 becomes 15
    // January. The second open() must run the statement again with that value, although no close()
    // came before it.
    q.paramByName("D"_q).setDataType(FieldType::Date);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // The value is a day number whose fraction is the time. Counted from 30 December 1899, day
    // 45306 is 15 January 2024, and the .9 has to be dropped for order 1 to match.
    q.paramByName("D"_q).setDate(45306.9);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, ExecSqlRunsEveryStatementOfABlockWithTheSameValues)
{
    Query q;
    q.setSql(QStringList{"BEGIN"_q, "  DELETE FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :A;"_q,
                         "  DELETE FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :B OR SEQUENCIAL_PEDIDO = :A;"_q,
                         "END;"_q});
    q.paramByName("A"_q).setFloat(1);
    q.paramByName("B"_q).setFloat(3);
    q.execSql();
    // The count is the sum over the block: the first DELETE removes order 1, the second removes
    // order 3 and finds order 1 already gone, so 1 + 1 = 2. :A appears in both statements and
    // needs its value in each.
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_EQ(plant_.scalar("SELECT group_concat(SEQUENCIAL_PEDIDO) FROM KORVO_VEN__PEDIDO"), "2"_q);
}

TEST_F(QueryTest, OpenRefusesAStatementWithoutResultAndRunsNothing)
{
    Query q;
    q.setSql("DELETE FROM KORVO_VEN.PEDIDO"_q);
    // The refusal has to come before execution. If the statement ran first and was then found to
    // have no result, the table would already be empty.
    EXPECT_EQ(errorOf([&] { q.open(); }), ErrorCode::General);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(plant_.scalar("SELECT COUNT(*) FROM KORVO_VEN__PEDIDO"), "3"_q);
}

TEST_F(QueryTest, TranslationRunsOncePerText)
{
    // The text must not be used by another test: an entry already in the cache would turn the
    // expected miss into a hit.
    const QString text = "SELECT OBSERVACAO FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P /* cache */"_q;
    // The counters may already hold values from earlier work, so the test compares differences,
    // not totals.
    const auto before = translationCacheStats();
    Query q;
    for (int i = 1; i <= 3; ++i) {
        q.setSql(text);
        q.paramByName("P"_q).setFloat(i);
        q.open();
    }
    Query other;
    other.setSql(text);
    other.paramByName("P"_q).setFloat(1);
    other.open();
    const auto after = translationCacheStats();
    // The text is opened four times: the first pass of the loop misses, and the other two passes
    // and the second Query hit. One hit per open also means that setSql() and open() together
    // count a single lookup.
    EXPECT_EQ(after.misses - before.misses, 1u);
    EXPECT_EQ(after.hits - before.hits, 3u);
    EXPECT_EQ(other.field(0).asString(), "Primeiro"_q);
}

// --- bad input --------------------------------------------------------------------------

TEST_F(QueryTest, MalformedStatementIsASyntaxError)
{
    for (const QString& sql :
         {"SELEC * FORM KORVO_VEN.PEDIDO"_q, "SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE ("_q,
          "SELECT 'sem fim FROM DUAL"_q}) {
        Query q;
        // setSql() accepts malformed text without complaint; the error is raised by open(), which
        // leaves the query closed.
        q.setSql(sql);
        EXPECT_EQ(errorOf([&] { q.open(); }), ErrorCode::SqlSyntax) << sql.toStdString();
        EXPECT_FALSE(q.active());
    }
    // A query that was never given any text reports the same error as a malformed one.
    Query empty;
    EXPECT_EQ(errorOf([&] { empty.open(); }), ErrorCode::SqlSyntax);
}

TEST_F(QueryTest, ParametersMustBeKnownBoundAndOfTheirType)
{
    Query q;
    q.setSql(
        "SELECT OBSERVACAO FROM KORVO_VEN.PEDIDO WHERE CODIGO_CLIENTE = :CLIENTE AND PESO > :PESO ORDER BY PESO"_q);
    EXPECT_EQ(errorOf([&] { q.paramByName("NAO_EXISTE"_q).setFloat(1); }), ErrorCode::UnknownParameter);

    q.paramByName("CLIENTE"_q).setFloat(10);
    QString msg;
    // CLIENTE has a value and PESO does not. The message has to name the one that is missing.
    EXPECT_EQ(errorOf([&] { q.open(); }, &msg), ErrorCode::MissingParameter);
    EXPECT_TRUE(msg.contains("PESO"_q)) << msg.toStdString();

    q.paramByName("PESO"_q).setString("pesado"_q);
    // setString() takes any text, so a bad number shows up when the type is changed to Float and
    // the conversion fails.
    EXPECT_EQ(errorOf([&] { q.paramByName("PESO"_q).setDataType(FieldType::Float); }), ErrorCode::TypeMismatch);
    // With the decimal comma this converts to 12.4. For client 10 the weights 12.5 and 1234.5 both
    // lie above it, hence two rows.
    q.paramByName("PESO"_q).setValue(Value::text("12,4"_q));
    q.paramByName("PESO"_q).setDataType(FieldType::Float);
    EXPECT_EQ(q.paramByName("PESO"_q).value(), Value::number(12.4));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // A text that is no number cannot be read as one.
    EXPECT_EQ(errorOf([&] { q.field(0).asFloat(); }), ErrorCode::TypeMismatch);
}

TEST_F(QueryTest, QuotesInBoundTextTravelLiterally)
{
    // The text holds quotes, a statement end, a comment start and a parameter marker. Any of them
    // would change the statement if the value were pasted into the SQL instead of bound.
    const QString nasty = "O'Brien'; DELETE FROM KORVO_VEN__PEDIDO; --\"'' :P ||'x"_q;
    Query ins;
    ins.setSql("INSERT INTO KORVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, OBSERVACAO) VALUES (:SEQ, :OBS)"_q);
    ins.paramByName("SEQ"_q).setFloat(4);
    ins.paramByName("OBS"_q).setString(nasty);
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);

    Query q;
    q.setSql("SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE OBSERVACAO = :OBS"_q);
    q.paramByName("OBS"_q).setString(nasty);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0).asInteger(), 4);
    // Three orders from the start plus the new one: the DELETE inside the text was stored, not
    // run.
    EXPECT_EQ(plant_.scalar("SELECT COUNT(*) FROM KORVO_VEN__PEDIDO"), "4"_q);
    EXPECT_EQ(plant_.scalar("SELECT OBSERVACAO FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_PEDIDO = 4"), nasty);
}

TEST_F(QueryTest, EmptyTextIsBoundAsNull)
{
    Query ins;
    ins.setSql("INSERT INTO KORVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, OBSERVACAO) VALUES (:SEQ, :OBS)"_q);
    ins.paramByName("SEQ"_q).setFloat(5);
    // An empty text still counts as a bound value: execSql() must not report the parameter as
    // missing, and the column ends up null, as in Oracle.
    ins.paramByName("OBS"_q).setString(QString());
    ins.execSql();
    EXPECT_EQ(plant_.scalar("SELECT OBSERVACAO FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_PEDIDO = 5"), "<null>"_q);
}

}  // namespace

namespace {

TEST_F(QueryTest, LongResultsKeepEveryRowAddressable)
{
    // More rows than one storage chunk holds, so row addressing crosses chunk borders.
    plant_.exec("CREATE TABLE \"KORVO_VEN__CAIXA\"(NUMERO_CAIXA VARCHAR2(20), PESO NUMBER(12,3));"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)"
                " INSERT INTO \"KORVO_VEN__CAIXA\" SELECT printf('CX%05d', i), i / 1000.0 FROM n;");
    Query q;
    q.setSql("SELECT NUMERO_CAIXA, PESO FROM KORVO_VEN.CAIXA ORDER BY NUMERO_CAIXA"_q);
    q.open();
    long long seen = 0;
    for (; !q.eof(); q.next()) {
        ++seen;
        // The numbers are padded to five digits, so ordering by text equals ordering by number and
        // row n must read CX followed by n.
        ASSERT_EQ(q.field(0).asString(), QStringLiteral("CX%1").arg(seen, 5, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(seen, 2500);
    EXPECT_EQ(q.recordCount(), 2500);
    // Indexes start at 0, so row 2048 holds number 2049, and row 1023 below holds 1024 / 1000 =
    // 1.024.
    EXPECT_EQ(q.valueAt(2048, 0), Value::text("CX02049"_q));
    EXPECT_EQ(q.valueAt(1023, 1), Value::number(1.024));

    q.setCachedUpdates(true);
    q.moveTo(1024);
    const Bookmark mark = q.bookmark();
    // The edit is made far into the result, on number 1025. Reading row 1 and returning by
    // bookmark shows that it reached that row and no other one read here.
    q.field(1).setValue(Value::number(-1));
    q.first();
    EXPECT_EQ(q.field(1).asFloat(), 0.001);
    q.gotoBookmark(mark);
    EXPECT_EQ(q.field(0).asString(), "CX01025"_q);
    EXPECT_EQ(q.field(1).asFloat(), -1.0);
    q.prior();
    EXPECT_EQ(q.field(0).asString(), "CX01024"_q);
}

}  // namespace

namespace {

TEST_F(QueryTest, ValuesCopiedByTheCallerOutliveTheRowAndTheResult)
{
    // Texts that grow, shrink and change from ASCII to accented letters from one row to
    // the next: the current row's Values are refilled in place, never under a copy.
    plant_.exec("CREATE TABLE \"KORVO_VEN__NOTA\"(ID NUMBER(10), TEXTO VARCHAR2(200), DADOS BLOB);"
                "INSERT INTO \"KORVO_VEN__NOTA\" VALUES (1, 'curto', x'01'),"
                " (2, 'um texto bem mais comprido que o primeiro', x'0203040506'),"
                " (3, 'Pão', NULL), (4, NULL, x'07'), (5, 'ação à vista', x'08');");
    Query q;
    q.setSql("SELECT ID, TEXTO, DADOS FROM KORVO_VEN.NOTA ORDER BY ID"_q);
    q.open();
    std::vector<Value> copies;
    std::vector<QString> texts;
    for (; !q.eof(); q.next()) {
        // value() is copied into the vector here. The copies must stay intact while next() refills
        // the row's storage with longer, shorter or null contents.
        copies.push_back(q.field(1).value());
        copies.push_back(q.field(2).value());
        texts.push_back(q.field(1).asString());
    }
    // Closing before the comparison makes sure the copies do not lean on the result's memory.
    q.close();
    const std::vector<Value> expected = {Value::text("curto"_q),
                                         Value::blob(QByteArray("\x01", 1)),
                                         Value::text("um texto bem mais comprido que o primeiro"_q),
                                         Value::blob(QByteArray("\x02\x03\x04\x05\x06", 5)),
                                         Value::text("Pão"_q),
                                         Value(),
                                         Value(),
                                         Value::blob(QByteArray("\x07", 1)),
                                         Value::text("ação à vista"_q),
                                         Value::blob(QByteArray("\x08", 1))};
    EXPECT_EQ(copies, expected);
    // The null text of row 4 reads as an empty string through asString(), while its Value above
    // stays null.
    EXPECT_EQ(texts, (std::vector<QString>{"curto"_q, "um texto bem mais comprido que o primeiro"_q, "Pão"_q, QString(),
                                           "ação à vista"_q}));

    // A reference to the current row's Value reads the row it was taken on until the
    // field is read again on another row.
    q.open();
    const Value& current = q.field(1).value();
    EXPECT_EQ(current, Value::text("curto"_q));
    q.next();
    EXPECT_EQ(q.field(1).value(), Value::text("um texto bem mais comprido que o primeiro"_q));
    // Both reads give the same object, so a reference kept from one row shows the next row's value
    // once the field is read again. Code that needs the old value must copy it.
    EXPECT_EQ(&current, &q.field(1).value());
}

TEST_F(QueryTest, LargeResultsSpanManyStorageBlocks)
{
    // Some tens of megabytes of rows, texts of every length up to a few kilobytes and one
    // blob larger than any storage block, read back in both directions.
    plant_.exec("CREATE TABLE \"KORVO_VEN__ETIQUETA\"(ID NUMBER(10), TEXTO VARCHAR2(4000), DADOS BLOB);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)"
                " INSERT INTO \"KORVO_VEN__ETIQUETA\" SELECT i,"
                " printf('%d:ç', i) || replace(hex(zeroblob((i * 37) % 1500)), '00', 'x'),"
                " CASE i WHEN 30000 THEN zeroblob(12 * 1024 * 1024) END FROM n;");
    // Mirrors the SQL above: hex() of k zero bytes gives k pairs of 00, each replaced by one x.
    // For id 3 that is 3 * 37 = 111, so "3:ç" and 111 x; for id 60000 the remainder is 0 and no x
    // follows.
    auto expectedText = [](long long id) { return QString::number(id) + ":ç"_q + QString((id * 37) % 1500, u'x'); };
    Query q;
    q.setSql("SELECT ID, TEXTO, DADOS FROM KORVO_VEN.ETIQUETA ORDER BY ID"_q);
    q.open();
    // Counting brings in the whole result first, so the backward pass reads rows that are already
    // stored.
    EXPECT_EQ(q.recordCount(), 60000);
    q.last();
    // The last pass calls prior() on row 1, which stays there and sets bof, as checked after the
    // loop.
    for (long long id = 60000; id >= 1; --id, q.prior()) {
        ASSERT_EQ(q.field(0).asInteger(), id);
        ASSERT_EQ(q.field(1).asString(), expectedText(id));
        // The CASE has no ELSE, so DADOS is null in each row but 30000.
        ASSERT_EQ(q.field(2).isNull(), id != 30000);
    }
    EXPECT_TRUE(q.bof());
    // Index 29999 is id 30000, the row with the large blob. Comparing the count of zero bytes with
    // the size checks its whole content, not just its length.
    const QByteArray big = q.valueAt(29999, 2).asBlob();
    EXPECT_EQ(big.size(), 12 * 1024 * 1024);
    EXPECT_EQ(big.count('\0'), big.size());
    EXPECT_EQ(q.valueAt(59999, 1), Value::text(expectedText(60000)));
}

}  // namespace

namespace {

// A statement that fails after some rows (here ORA-01722 on the fourth) raises where
// the failing row is asked for, whichever way the rows are read; it never ends as if
// the result were complete.
TEST_F(QueryTest, AnErrorInTheMiddleOfTheFetchRaises)
{
    // The bad value is in row 4 with a good row after it, so neither stopping at three rows nor
    // skipping to row 5 can pass for a complete result.
    plant_.exec("CREATE TABLE \"KORVO_VEN__LEITURA\"(ID NUMBER(4), TEXTO VARCHAR2(10));"
                "INSERT INTO \"KORVO_VEN__LEITURA\" VALUES (1, '1'), (2, '2'), (3, '3'), (4, 'x'), (5, '5');");
    // No ORDER BY: a sort would read every row before the first comes back.
    const QString sql = "SELECT TO_NUMBER(TEXTO) N FROM KORVO_VEN.LEITURA"_q;
    // One way of consuming the rows; the name appears in failure messages to tell which way went
    // wrong.
    struct Reading {
        const char* name;
        bool forwardOnly;
        std::function<void(Query&)> read;
    };
    // The two loops are the same but run with and without forward-only mode, while last() and
    // recordCount() meet the bad row inside a single call.
    const Reading readings[] = {
        {"next", false,
         [](Query& q) {
             for (; !q.eof(); q.next()) {
             }
         }},
        {"next_forward_only", true,
         [](Query& q) {
             for (; !q.eof(); q.next()) {
             }
         }},
        {"last", false, [](Query& q) { q.last(); }},
        {"record_count", false, [](Query& q) { (void)q.recordCount(); }},
    };
    for (const Reading& r : readings) {
        Query q;
        q.setUniDirectional(r.forwardOnly);
        q.setSql(sql);
        // Kept outside the try block: the first row converts well, so open() must succeed, and an
        // error raised here would fail the test instead of passing as the expected one.
        q.open();
        try {
            r.read(q);
            // Reached only when the reading returned normally. ADD_FAILURE does not leave the
            // function, so the remaining ways are still tried.
            ADD_FAILURE() << r.name << ": the rows ended without the error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith("ORA-01722"_q)) << r.name << ": " << e.message().toStdString();
        }
    }
}

}  // namespace
