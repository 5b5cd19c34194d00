// The row store a dataset keeps its fetched rows in: every kind of cell comes back as it
// went in, across chunks and blocks, beside rows that did not come and cells edited while
// another row is being written.

#include "platform/db/row_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace platform::db;

// What row r, column c holds: each column turns through every kind of cell, so that every
// chunk holds all of them.
Value cellOf(long long r, int c)
{
    switch ((r + c) % 8) {
    case 0: return Value();
    case 1: return Value::integer(r % 2 ? std::numeric_limits<std::int64_t>::min() + r : -r * 1000003);
    case 2: return Value::number(r * 0.1 - 17.25);
    case 3: return Value::text(QStringLiteral("Expedição nº %1 — açúcar").arg(r));
    case 4: return Value::dateTime(-693593.0 + r * 1.75);  // from the year 1 on, times of day
    case 5: return Value::blob(QByteArray(static_cast<qsizetype>(r % 5), static_cast<char>(r)));
    case 6: return Value::exactNumber(QByteArray::number(r) + "1234567890123456789012345.5");
    default: return Value::text(QString());  // a text of no bytes is still a text here
    }
}

TEST(RowStore, CellsOfEveryKindComeBackAcrossChunks)
{
    constexpr int kColumns = 3;
    constexpr long long kRows = 2500;  // more than two chunks of rows
    RowStore store(kColumns);
    for (long long r = 0; r < kRows; ++r) {
        store.beginRow();
        for (int c = 0; c < kColumns; ++c)
            store.CellSink::put(c, cellOf(r, c));
        store.commitRow();
    }
    ASSERT_EQ(store.rows(), kRows);
    for (long long r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const Value got = store.get(r, c);
            const Value want = cellOf(r, c);
            ASSERT_EQ(got, want) << "row " << r << ", column " << c;
            ASSERT_EQ(got.storage().index(), want.storage().index()) << "row " << r << ", column " << c;
        }
}

TEST(RowStore, LargeValuesAndRowsThatDidNotCome)
{
    RowStore store(2);
    const QByteArray big(9 << 20, '\x5a');  // larger than half a block: a block of its own
    const QString longText(100000, QChar(u'ç'));
    store.beginRow();
    store.blob(0, big.constData(), static_cast<std::size_t>(big.size()));
    const QByteArray utf8 = longText.toUtf8();
    store.text(1, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    store.commitRow();

    // A row the cursor did not finish is not counted, and the next row takes its place.
    store.beginRow();
    store.integer(0, 1);
    store.abortRow();
    EXPECT_EQ(store.rows(), 1);
    store.beginRow();
    store.number(0, std::numeric_limits<double>::infinity());
    store.null(1);
    store.commitRow();

    ASSERT_EQ(store.rows(), 2);
    EXPECT_EQ(store.get(0, 0).asBlob(), big);
    EXPECT_EQ(store.get(0, 1).asString(), longText);
    EXPECT_TRUE(std::isinf(store.get(1, 0).asFloat()));
    EXPECT_TRUE(store.get(1, 1).isNull());
}

TEST(RowStore, AnEditWhileARowIsWrittenLeavesThatRowAlone)
{
    RowStore store(2);
    for (int r = 0; r < 1030; ++r) {  // the row being written lies in the second chunk
        store.beginRow();
        store.integer(0, r);
        if (r == 1029)
            store.set(3, 1, Value::text(QStringLiteral("editado")));
        store.integer(1, -r);
        store.commitRow();
    }
    EXPECT_EQ(store.get(3, 1), Value::text(QStringLiteral("editado")));
    EXPECT_EQ(store.get(3, 0), Value::integer(3));
    EXPECT_EQ(store.get(1029, 0), Value::integer(1029));
    EXPECT_EQ(store.get(1029, 1), Value::integer(-1029));
    EXPECT_EQ(store.get(4, 1), Value::integer(-4));
}

// Reading row after row into one Value reuses its text buffer, kept aside while the
// column holds no text.
TEST(RowStore, ReadingKeepsTheTextBufferAcrossRowsWithoutText)
{
    RowStore store(1);
    const char* texts[] = {"primeira linha", nullptr, "outra"};
    for (const char* t : texts) {
        store.beginRow();
        if (t)
            store.text(0, t, std::strlen(t));
        else
            store.integer(0, 7);
        store.commitRow();
    }
    Value v, spare;
    store.load(0, 0, v, &spare);
    const QChar* buffer = std::get<QString>(v.storage()).constData();
    store.load(1, 0, v, &spare);
    EXPECT_EQ(v, Value::integer(7));
    store.load(2, 0, v, &spare);
    ASSERT_TRUE(v.isText());
    EXPECT_EQ(v.asString(), QStringLiteral("outra"));
    EXPECT_EQ(std::get<QString>(v.storage()).constData(), buffer);
}

}  // namespace
