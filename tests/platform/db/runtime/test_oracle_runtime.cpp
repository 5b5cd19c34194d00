// The ora_* runtime seen through SQL on a real in-memory SQLite connection, against
// results the Oracle server gives for the same calls.

#include "platform/db/sqlite/server_objects.h"
#include "platform/db/sqlite/session_state.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

using platform::db::sqlite::SessionState;

namespace {

// One SELECT's single value, written so that a failure shows type and blanks:
// "NULL", "i:3", "r:2.68" (15 significant digits), "[ 01]" for text, "E:<message>".
std::string evaluate(sqlite3* db, const std::string& expression)
{
    const std::string sql = "SELECT " + expression;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("E:") + sqlite3_errmsg(db);
    std::string out;
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        out = std::string("E:") + sqlite3_errmsg(db);
    } else {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_NULL: out = "NULL"; break;
        case SQLITE_INTEGER: out = "i:" + std::to_string(sqlite3_column_int64(stmt, 0)); break;
        case SQLITE_FLOAT: {
            // "%.15g" without the process locale's decimal point
            char buf[64];
            const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, 0),
                                           std::chars_format::general, 15);
            out = "r:" + std::string(buf, res.ptr);
            break;
        }
        default: out = "[" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "]";
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

struct Case {
    const char* expression;
    const char* expected;
};

class Runtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        state_.user = QStringLiteral("KORVO");
        platform::db::sqlite::installOracleFunctions(db_, &state_);
    }
    void TearDown() override
    {
        if (db_)
            sqlite3_close(db_);
    }
    void useBrazilianSettings()
    {
        state_.nlsDateFormat = QStringLiteral("DD/MM/YYYY");
        state_.nlsNumericCharacters = QStringLiteral(",.");
        state_.nlsDateLanguage = QStringLiteral("BRAZILIAN PORTUGUESE");
        state_.nlsCurrency = QStringLiteral("R$");
    }
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(evaluate(db_, c.expression), c.expected) << c.expression;
    }

    sqlite3* db_ = nullptr;
    SessionState state_;
};

// 2026-03-05 14:07:09, a Thursday.
#define D "ora_to_date('2026-03-05 14:07:09','YYYY-MM-DD HH24:MI:SS')"
#define FULL "'YYYY-MM-DD HH24:MI:SS'"

TEST_F(Runtime, ToCharNumberModels)
{
    check({
        // sign position and padding: width is the model plus one for the sign
        {"ora_to_char_num(1,'09')", "[ 01]"},
        {"ora_to_char_num(-1,'09')", "[-01]"},
        {"ora_to_char_num(5,'999999')", "[      5]"},
        {"ora_to_char_num(-5,'999')", "[  -5]"},
        {"ora_to_char_num(123.456,'999.999')", "[ 123.456]"},
        {"ora_to_char_num(-123.456,'999.999')", "[-123.456]"},
        // overflow
        {"ora_to_char_num(123,'09')", "[###]"},
        {"ora_to_char_num(1000,'999')", "[####]"},
        {"ora_to_char_num(99.999,'99.99')", "[######]"},
        // zero and the integer part
        {"ora_to_char_num(0,'99.99')", "[   .00]"},
        {"ora_to_char_num(0.1,'99.99')", "[   .10]"},
        {"ora_to_char_num(-0.2,'99.99')", "[  -.20]"},
        {"ora_to_char_num(0,'90.99')", "[  0.00]"},
        {"ora_to_char_num(-0.2,'90.99')", "[ -0.20]"},
        {"ora_to_char_num(0,'9999')", "[    0]"},
        {"ora_to_char_num(0.4,'999')", "[   0]"},
        {"ora_to_char_num(0.75,'999.99')", "[    .75]"},
        {"ora_to_char_num(0,'B9999')", "[     ]"},
        {"ora_to_char_num(1,'B9999')", "[    1]"},
        // rounding halves away from zero, in decimal
        {"ora_to_char_num(2.675,'9.99')", "[ 2.68]"},
        {"ora_to_char_num(-2.5,'9')", "[-3]"},
        {"ora_to_char_num(9.996,'9.99')", "[#####]"},
        // fill mode
        {"ora_to_char_num(123.456,'FM999.009')", "[123.456]"},
        {"ora_to_char_num(123.45,'FM999.009')", "[123.45]"},
        {"ora_to_char_num(123,'FM999.009')", "[123.00]"},
        {"ora_to_char_num(1.5,'FM999.99')", "[1.5]"},
        {"ora_to_char_num(1,'FM999.99')", "[1.]"},
        {"ora_to_char_num(0,'FM999.99')", "[0.]"},
        {"ora_to_char_num(-5,'FM999')", "[-5]"},
        // signs
        {"ora_to_char_num(1234567890,'9999999999S')", "[1234567890+]"},
        {"ora_to_char_num(-1234567890,'9999999999S')", "[1234567890-]"},
        {"ora_to_char_num(5,'S999')", "[  +5]"},
        {"ora_to_char_num(-5,'S999')", "[  -5]"},
        {"ora_to_char_num(-5,'999MI')", "[  5-]"},
        {"ora_to_char_num(5,'999MI')", "[  5 ]"},
        {"ora_to_char_num(5,'FM999MI')", "[5]"},
        {"ora_to_char_num(-87,'999PR')", "[ <87>]"},
        {"ora_to_char_num(87,'999PR')", "[  87 ]"},
        // grouping, currency, shifting
        {"ora_to_char_num(1234,'9,999')", "[ 1,234]"},
        {"ora_to_char_num(5,'9,999')", "[     5]"},
        {"ora_to_char_num(5,'0,000')", "[ 0,005]"},
        {"ora_to_char_num(1234567.891,'999G999G999D99')", "[   1,234,567.89]"},
        {"ora_to_char_num(-1,'$9')", "[-$1]"},
        {"ora_to_char_num(123.45,'FML999.99')", "[$123.45]"},
        {"ora_to_char_num(12.3,'99V99')", "[ 1230]"},
        // scientific, hexadecimal, roman
        {"ora_to_char_num(123.456,'9.9EEEE')", "[  1.2E+02]"},
        {"ora_to_char_num(123.456,'FM9.9EEEE')", "[1.2E+02]"},
        {"ora_to_char_num(121.976,'99.99EEEE')", "[  1.22E+02]"},
        {"ora_to_char_num(0.000485,'FM9.99EEEE')", "[4.85E-04]"},
        {"ora_to_char_num(255,'XX')", "[ FF]"},
        {"ora_to_char_num(255,'0xxxx')", "[ 000ff]"},
        {"ora_to_char_num(256,'XX')", "[###]"},
        {"ora_to_char_num(1994,'RN')", "[        MCMXCIV]"},
        {"ora_to_char_num(1994,'FMrn')", "[mcmxciv]"},
        // without a model, NULLs, text input, bad models
        {"ora_to_char_num(1.5)", "[1.5]"},
        {"ora_to_char_num(0.5)", "[.5]"},
        {"ora_to_char_num('12','999')", "[  12]"},
        {"ora_to_char_num(NULL,'99')", "NULL"},
        {"ora_to_char_num(5,NULL)", "NULL"},
        {"ora_to_char_num('x','99')", "E:ORA-01722: número inválido"},
        {"ora_to_char_num(1,'9A9')", "E:ORA-01481: modelo de formato de número inválido"},
        {"ora_to_char_num(1,',999')", "E:ORA-01481: modelo de formato de número inválido"},
        {"ora_to_char_num(1,'9.9.9')", "E:ORA-01481: modelo de formato de número inválido"},
    });
}

// A whole number under a model of digits alone is written by a shorter road than a number
// with a fraction: rounded away, the fraction must not change a thing.
TEST_F(Runtime, ToCharNumberOfWholeNumbersAgreesWithTheGeneralRoad)
{
    const char* const models[] = {
        "9", "0", "99", "09", "90", "0999", "9990", "9099", "999999", "0000", "000000000000000000"};
    const char* const values[] = {
        "1", "5", "42", "99", "100", "999", "1000", "12345", "999999", "1000000", "123456789012345", "999999999999999"};
    for (const char* model : models) {
        for (const char* value : values) {
            for (const char* sign : {"", "-"}) {
                const std::string whole = std::string("ora_to_char_num(") + sign + value + ",'" + model + "')";
                const std::string fraction = std::string("ora_to_char_num(") + sign + value + ".25,'" + model + "')";
                EXPECT_EQ(evaluate(db_, whole), evaluate(db_, fraction)) << whole;
            }
        }
    }
    check({
        {"ora_to_char_num(5,'0000')", "[ 0005]"},
        {"ora_to_char_num(-5,'0000')", "[-0005]"},
        {"ora_to_char_num(-5,'9990')", "[   -5]"},
        {"ora_to_char_num(12,'9099')", "[  012]"},
        {"ora_to_char_num(-12345,'9999')", "[#####]"},
        {"ora_to_char_num(0,'0000')", "[ 0000]"},
        {"ora_to_char_num(-0.0,'999')", "[   0]"},
        {"ora_to_char_num(1e15,'9999999999999999')", "[ 1000000000000000]"},
        {"ora_to_char_num('  42 ','0999')", "[ 0042]"},
    });
}

// TO_NUMBER reads a text of ASCII bytes without a QString; blanks are what QString::trimmed
// takes away, no more.
TEST_F(Runtime, ToNumberOfPlainText)
{
    check({
        {"ora_to_number(CAST(X'090A0B0C0D2031320D0A' AS TEXT))", "r:12"},
        {"ora_to_number(CAST(X'1F3132' AS TEXT))", "E:ORA-01722: número inválido"},
        {"ora_to_number(CAST(X'C2A03132' AS TEXT))", "r:12"},
        {"ora_to_number('１２')", "E:ORA-01722: número inválido"},
        {"ora_to_number('1e400')", "E:ORA-01722: número inválido"},
        {"ora_to_number('-1.5E-3')", "r:-0.0015"},
        {"ora_to_number('.')", "E:ORA-01722: número inválido"},
        {"ora_to_number('5e')", "E:ORA-01722: número inválido"},
        {"ora_round_num(' 2.5 ')", "r:3"},
        {"ora_substr('abcdef',' 2 ',2)", "[bc]"},
    });
    useBrazilianSettings();
    check({
        {"ora_to_number(' 1,5 ')", "r:1.5"},
        {"ora_to_number('1.5')", "E:ORA-01722: número inválido"},
    });
}

TEST_F(Runtime, NumberConversionsFollowTheSessionNumericCharacters)
{
    check({
        {"ora_to_number('1.5')", "r:1.5"},
        {"ora_to_number('1,5')", "E:ORA-01722: número inválido"},
        {"ora_to_char_num(1234.5,'FM9G990D00')", "[1,234.50]"},
    });
    useBrazilianSettings();
    check({
        {"ora_to_number('1,5')", "r:1.5"},
        {"ora_to_number('1.5')", "E:ORA-01722: número inválido"},
        {"ora_to_number('1.234,5','9G999D9')", "r:1234.5"},
        {"ora_to_char_num(1234.5,'FM9G990D00')", "[1.234,50]"},
        {"ora_to_char_num(1234.5,'9,990.00')", "[ 1,234.50]"},
        {"ora_to_char_num(1234.5,'FML9G990D00')", "[R$1.234,50]"},
        {"ora_round_num('2,5')", "r:3"},
    });
}

TEST_F(Runtime, ImplicitNumberText)
{
    check({
        {"ora_num_text(100)", "[100]"},
        {"ora_num_text(100.0)", "[100]"},
        {"ora_num_text(1.5)", "[1.5]"},
        {"ora_num_text(0.5)", "[.5]"},
        {"ora_num_text(-0.5)", "[-.5]"},
        {"ora_num_text(-0.0)", "[0]"},
        {"ora_num_text(0.1 + 0.2)", "[.3]"},
        {"ora_num_text(1.0 / 3)", "[.3333333333333333]"},
        {"ora_num_text(1e20)", "[100000000000000000000]"},
        {"ora_num_text(0.000001)", "[.000001]"},
        {"ora_num_text(123456789.125)", "[123456789.125]"},
        {"ora_num_text(NULL)", "NULL"},
        {"ora_num_text('abc')", "[abc]"},
    });
}

TEST_F(Runtime, ToNumber)
{
    check({
        {"ora_to_number(' 12 ')", "r:12"},
        {"ora_to_number('-.5')", "r:-0.5"},
        {"ora_to_number('+7.')", "r:7"},
        {"ora_to_number('1e3')", "r:1000"},
        {"ora_to_number('')", "NULL"},
        {"ora_to_number('   ')", "NULL"},
        {"ora_to_number(NULL)", "NULL"},
        {"ora_to_number(5)", "i:5"},
        {"ora_to_number(2.5)", "r:2.5"},
        {"ora_to_number('abc')", "E:ORA-01722: número inválido"},
        {"ora_to_number('12a')", "E:ORA-01722: número inválido"},
        {"ora_to_number('1 2')", "E:ORA-01722: número inválido"},
        {"ora_to_number('1,234.50','9,999.99')", "r:1234.5"},
        {"ora_to_number('$1,234.50','$9,999.99')", "r:1234.5"},
        {"ora_to_number('12-','99MI')", "r:-12"},
        {"ora_to_number('<12>','99PR')", "r:-12"},
        {"ora_to_number('12345','999')", "E:ORA-01722: número inválido"},
        {"ora_to_number('FF','XX')", "r:255"},
    });
}

TEST_F(Runtime, RoundAndTruncNumbers)
{
    check({
        {"ora_round_num(2.675,2)", "r:2.68"},
        {"ora_round_num(-2.675,2)", "r:-2.68"},
        {"ora_round_num(1.005,2)", "r:1.01"},
        {"ora_round_num(-2.5)", "r:-3"},
        {"ora_round_num(0.5)", "r:1"},
        {"ora_round_num(1234.5678,-2)", "r:1200"},
        {"ora_round_num(1250,-2)", "r:1300"},
        {"ora_round_num(2.5,0.9)", "r:3"},
        {"ora_round_num(NULL,2)", "NULL"},
        {"ora_round_num(2.5,NULL)", "NULL"},
        {"ora_trunc_num(2.675,2)", "r:2.67"},
        {"ora_trunc_num(-2.7)", "r:-2"},
        {"ora_trunc_num(1234.5,-1)", "r:1230"},
        {"ora_trunc_num('15.79',1)", "r:15.7"},
        {"ora_round_num('x')", "E:ORA-01722: número inválido"},
    });
}

TEST_F(Runtime, TextFunctions)
{
    check({
        {"ora_substr('abcdef',2,3)", "[bcd]"},
        {"ora_substr('abcdef',0,2)", "[ab]"},
        {"ora_substr('abcdef',-2)", "[ef]"},
        {"ora_substr('abcdef',-2,5)", "[ef]"},
        {"ora_substr('abcdef',3,0)", "NULL"},
        {"ora_substr('abcdef',7)", "NULL"},
        {"ora_substr('abc',-4)", "NULL"},
        {"ora_substr('ação',2,2)", "[çã]"},
        {"ora_substr('abcdef',2.9,1.9)", "[b]"},
        {"ora_substr(12345,2,2)", "[23]"},
        {"ora_substr(NULL,1)", "NULL"},
        {"ora_instr('CORPORATE FLOOR','OR',3,2)", "i:14"},
        {"ora_instr('CORPORATE FLOOR','OR',-3,2)", "i:2"},
        {"ora_instr('CORPORATE FLOOR','OR')", "i:2"},
        {"ora_instr('aaa','aa',1,2)", "i:2"},
        {"ora_instr('abc','z')", "i:0"},
        {"ora_instr('ação','ã')", "i:3"},
        {"ora_instr('abc','b',0)", "i:0"},
        {"ora_instr('abc','b',1,0)", "E:ORA-01428: o argumento '0' está fora da faixa"},
        {"ora_instr(NULL,'a')", "NULL"},
        {"ora_instr('abc',NULL)", "NULL"},
        {"ora_length('ação')", "i:4"},
        {"ora_length('')", "NULL"},
        {"ora_length(NULL)", "NULL"},
        {"ora_length(123.5)", "i:5"},
        {"ora_upper('ação')", "[AÇÃO]"},
        {"ora_lower('ÉÇ Ab')", "[éç ab]"},
        {"ora_initcap('joão da SILVA-o''neil 2x')", "[João Da Silva-O'Neil 2x]"},
        {"ora_ltrim('xxabcxx','x')", "[abcxx]"},
        {"ora_ltrim('  a  ')", "[a  ]"},
        {"ora_rtrim('  a  ')", "[  a]"},
        {"ora_rtrim('abcxyxy','xy')", "[abc]"},
        {"ora_trim('  a  ')", "[a]"},
        {"ora_trim('   ')", "NULL"},
        {"ora_ltrim('abc','abc')", "NULL"},
        {"ora_lpad('7',3,'0')", "[007]"},
        {"ora_lpad('abcd',2)", "[ab]"},
        {"ora_lpad('ab',4)", "[  ab]"},
        {"ora_rpad('ab',5,'xy')", "[abxyx]"},
        // a statement's text stops at 4000 bytes, however wide the pad asked
        {"ora_length(ora_rpad('a',1e12))", "i:4000"},
        {"ora_length(ora_lpad('x',5000,'ç'))", "i:2000"},
        {"ora_lpad('a',0)", "NULL"},
        {"ora_lpad('ação',6,'*')", "[**ação]"},
        {"ora_lpad(NULL,3)", "NULL"},
        {"ora_replace('banana','an','AN')", "[bANANa]"},
        {"ora_replace('banana','a')", "[bnn]"},
        {"ora_replace('aa','a',NULL)", "NULL"},
        {"ora_replace('abc',NULL,'x')", "[abc]"},
        {"ora_replace(NULL,'a','b')", "NULL"},
        {"ora_concat('a',NULL,'b')", "[ab]"},
        {"ora_concat(NULL,NULL)", "NULL"},
        {"ora_concat('')", "NULL"},
        {"ora_concat('x',5,0.5)", "[x5.5]"},
        {"ora_concat('(',ora_to_char_num(7,'09'),') ','ABC')", "[( 07) ABC]"},
        {"ora_to_char_text('abc')", "[abc]"},
        {"ora_to_char_text('')", "NULL"},
    });
}

// Text is cut, trimmed and joined on its UTF-8 bytes where it reads back unchanged; a text
// that does not (a byte-order mark in front, stray bytes) reads as the QString road reads it.
TEST_F(Runtime, TextFunctionsCountCharactersOfAnyText)
{
    check({
        // accents, four-byte characters
        {"ora_substr('ação',3)", "[ão]"},
        {"ora_substr('a😀bç',2,2)", "[😀b]"},
        {"ora_substr('a😀bç',-1)", "[ç]"},
        {"ora_substr('😀😀',3)", "NULL"},
        {"ora_substr(-12345,1,3)", "[-12]"},
        {"ora_trim('  ação  ')", "[ação]"},
        {"ora_ltrim('ççaç','ç')", "[aç]"},
        {"ora_rtrim('a😀😀','😀')", "[a]"},
        {"ora_rtrim('ação','ãoç')", "[a]"},
        {"ora_ltrim('abc','')", "NULL"},
        {"ora_ltrim(12300,'1')", "[2300]"},
        {"ora_rtrim(12300,0)", "[123]"},
        {"ora_concat('Ø',-5,'ç',2.5,'😀')", "[Ø-5ç2.5😀]"},
        {"ora_concat(9223372036854775807,'|',-9223372036854775808)", "[9223372036854775807|-9223372036854775808]"},
        // a byte-order mark in front is dropped, in the middle kept, in front of a piece cut
        // out dropped again
        {"ora_substr(CAST(X'EFBBBF616263' AS TEXT),1,2)", "[ab]"},
        {"hex(ora_concat(CAST(X'61EFBBBF62' AS TEXT),''))", "[61EFBBBF62]"},
        {"hex(ora_substr(CAST(X'61EFBBBF62' AS TEXT),1,2))", "[61EFBBBF]"},
        {"hex(ora_substr(CAST(X'61EFBBBFEFBBBF62' AS TEXT),2))", "[EFBBBF62]"},
        {"ora_ltrim(CAST(X'20EFBBBF61' AS TEXT))", "[a]"},
        {"ora_trim(CAST(X'EFBBBF2061' AS TEXT))", "[a]"},
        {"ora_concat(CAST(X'EFBBBF61' AS TEXT),'b')", "[ab]"},
        {"ora_num_text(CAST(X'EFBBBF61' AS TEXT))", "[a]"},
        // stray, overlong and surrogate bytes: one replacement character each
        {"hex(ora_substr(CAST(X'61FF62' AS TEXT),2,1))", "[EFBFBD]"},
        {"hex(ora_substr(CAST(X'6162636465666768FF69' AS TEXT),9,1))", "[EFBFBD]"},
        {"ora_substr('abcdefghijklmnopç😀',17)", "[ç😀]"},
        {"hex(ora_concat('x',CAST(X'C3' AS TEXT)))", "[78EFBFBD]"},
        {"ora_length(ora_substr(CAST(X'C0AF61' AS TEXT),1))", "i:3"},
        {"hex(ora_rtrim(CAST(X'61EDA080' AS TEXT)))", "[61EFBFBDEFBFBDEFBFBD]"},
        // whole numbers in implicit text
        {"ora_num_text(-42.0)", "[-42]"},
        {"ora_num_text(999999999999999.0)", "[999999999999999]"},
        {"ora_num_text(1e15)", "[1000000000000000]"},
        {"ora_num_text(-1e15)", "[-1000000000000000]"},
        {"ora_num_text(2.5e-7)", "[.00000025]"},
    });
    useBrazilianSettings();
    check({
        {"ora_num_text(7.0)", "[7]"},
        {"ora_num_text(7.5)", "[7,5]"},
        {"ora_concat('n=',7.0,'|',7.5)", "[n=7|7,5]"},
    });
}

// The text functions read any bytes as a QString reads them: a text is taken apart into code
// points (QString::fromUtf8, toUcs4) and a piece put back together (fromUcs4, toUtf8). Random
// texts of well-formed and broken pieces, held to that reading.
namespace reference {

using Chars = QList<uint>;

Chars chars(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUcs4();
}

std::optional<std::string> text(const Chars& c, qsizetype from, qsizetype count)
{
    const QByteArray u = QString::fromUcs4(reinterpret_cast<const char32_t*>(c.constData()) + from, count).toUtf8();
    if (u.isEmpty())
        return std::nullopt;
    return u.toStdString();
}

std::optional<std::string> substr(const std::string& s, long long pos, long long len)
{
    const Chars c = chars(s);
    const long long n = c.size();
    long long start = pos == 0 ? 1 : pos;
    if (start < 0)
        start = n + start + 1;
    if (len < 1 || start < 1 || start > n)
        return std::nullopt;
    return text(c, start - 1, std::min(len, n - start + 1));
}

std::optional<std::string> trim(const std::string& s, const std::string& set, bool left, bool right)
{
    const Chars c = chars(s);
    const Chars k = chars(set);
    if (k.isEmpty())
        return std::nullopt;
    qsizetype b = 0;
    qsizetype e = c.size();
    while (left && b < e && k.contains(c[b]))
        ++b;
    while (right && e > b && k.contains(c[e - 1]))
        --e;
    return text(c, b, e - b);
}

std::optional<std::string> concat(const std::string& a, const std::string& b)
{
    const QByteArray u = (QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
                          + QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())))
                             .toUtf8();
    if (u.isEmpty())
        return std::nullopt;
    return u.toStdString();
}

}  // namespace reference

TEST_F(Runtime, TextFunctionsReadAnyBytesAsQStringDoes)
{
    // Pieces: ASCII, accents, four-byte characters, byte-order marks, noncharacters, and
    // broken UTF-8 (stray, truncated, overlong, surrogate, beyond U+10FFFF).
    const char* const pieces[] = {"a",
                                  " ",
                                  "x",
                                  "ç",
                                  "ã",
                                  "😀",
                                  "\xEF\xBB\xBF",
                                  "\xEF\xBF\xBE",
                                  "\xFF",
                                  "\xC3",
                                  "\x80",
                                  "\xE2\x82",
                                  "\xC0\xAF",
                                  "\xE0\x80\xAF",
                                  "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80",
                                  "\xF0\x8F\xBF\xBF",
                                  "abcdefghij"};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    auto randomText = [&](int most) {
        std::string t;
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < count; ++i)
            t += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        return t;
    };
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "SELECT ora_substr(?1, ?2, ?3), ora_trim(?1), ora_ltrim(?1, ?4), ora_rtrim(?1, ?4), "
                                 "ora_concat(?1, ?4)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    auto column = [&](int c) -> std::optional<std::string> {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string s = randomText(8);
        const std::string set = randomText(2);
        const long long pos = std::uniform_int_distribution<long long>(-6, 12)(random);
        const long long len = std::uniform_int_distribution<long long>(-1, 10)(random);
        sqlite3_bind_text(stmt, 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, pos);
        sqlite3_bind_int64(stmt, 3, len);
        sqlite3_bind_text(stmt, 4, set.data(), static_cast<int>(set.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sqlite3_errmsg(db_);
        const std::string what = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
        EXPECT_EQ(column(0), reference::substr(s, pos, len)) << what;
        EXPECT_EQ(column(1), reference::trim(s, " ", true, true)) << what;
        EXPECT_EQ(column(2), reference::trim(s, set, true, false)) << what;
        EXPECT_EQ(column(3), reference::trim(s, set, false, true)) << what;
        EXPECT_EQ(column(4), reference::concat(s, set)) << what;
        sqlite3_reset(stmt);
        if (::testing::Test::HasFailure())
            break;
    }
    sqlite3_finalize(stmt);
}

TEST_F(Runtime, ToCharDate)
{
    check({
        {"ora_to_char_date(" D ",'DD/MM/YYYY')", "[05/03/2026]"},
        {"ora_to_char_date(" D ",'HH24:MI:SS')", "[14:07:09]"},
        {"ora_to_char_date(" D ",'HH:MI AM')", "[02:07 PM]"},
        {"ora_to_char_date(" D ",'hh12:mi a.m.')", "[02:07 p.m.]"},
        {"ora_to_char_date(" D ",'DDMMYY')", "[050326]"},
        {"ora_to_char_date(" D ",'DD-MON-RR')", "[05-MAR-26]"},
        {"ora_to_char_date(" D ",'Mon mon')", "[Mar mar]"},
        {"ora_to_char_date(" D ",'MONTH')", "[MARCH    ]"},
        {"ora_to_char_date(" D ",'FMMonth DD, YYYY')", "[March 5, 2026]"},
        {"ora_to_char_date(" D ",'DAY')", "[THURSDAY ]"},
        {"ora_to_char_date(" D ",'Dy D DDD Q WW W')", "[Thu 5 064 1 10 1]"},
        {"ora_to_char_date(" D ",'J')", "[2461105]"},
        {"ora_to_char_date(" D ",'SSSSS')", "[50829]"},
        {"ora_to_char_date(" D ",'DDTH \"de\" YYYY')", "[05TH de 2026]"},
        {"ora_to_char_date(" D ",'fmddth')", "[5th]"},
        {"ora_to_char_date(" D ",'YYYY-MM-DD\"T\"HH24:MI')", "[2026-03-05T14:07]"},
        {"ora_to_char_date(" D ",'IYYY-IW CC RM')", "[2026-10 21 III ]"},
        {"ora_to_char_date(" D ")", "[05-MAR-26]"},
        {"ora_date_text(" D ")", "[05-MAR-26]"},
        {"ora_date_text(0)", "[30-DEC-99]"},
        {"ora_to_char_date(" D ",'XYZ')", "E:ORA-01821: formato de data não reconhecido"},
        {"ora_to_char_date(NULL,'DD')", "NULL"},
        {"ora_date_text(NULL)", "NULL"},
    });
}

TEST_F(Runtime, DatesFollowTheSessionAfterItsSettingsChange)
{
    // Same connection, settings changed between statements (as SET_NLS_PARAMETERS does).
    EXPECT_EQ(evaluate(db_, "ora_date_text(" D ")"), "[05-MAR-26]");
    useBrazilianSettings();
    check({
        {"ora_date_text(" D ")", "[05/03/2026]"},
        {"ora_to_char_date(ora_to_date('05/02/2026'),'DD-MON-YYYY')", "[05-FEV-2026]"},
        // FM is a toggle: the second one brings the padding back
        {"ora_to_char_date(" D ",'FMDay, DD \"de\" FMMonth')", "[Quinta-Feira, 5 de Março    ]"},
        {"ora_to_char_date(" D ",'MONTH|DY')", "[MARÇO    |QUI]"},
        {"ora_to_char_date(ora_to_date('05-fev-2026','DD-MON-YYYY'),'DD/MM/YYYY')", "[05/02/2026]"},
        {"ora_to_date('05-FEB-2026','DD-MON-YYYY')", "E:ORA-01843: mês inválido"},
        // a date given to TO_DATE goes through the session's date text: the time is lost
        {"ora_to_char_date(ora_to_date(" D ",'DD/MM/YYYY')," FULL ")", "[2026-03-05 00:00:00]"},
    });
}

TEST_F(Runtime, ToCharDateEdges)
{
    check({
        // years before the common era: the sign in front of the zeros
        {"ora_to_char_date(ora_to_date('-0044-03-15','SYYYY-MM-DD'),'SYYYY|YYYY|YYY|YY|Y|Y,YYY|SCC|CC')",
         "[-0044|-0044|-044|-44|-4|-0,044|-01|00]"},
        {"ora_to_char_date(ora_to_date('-0044-03-15','SYYYY-MM-DD'),'FMSYYYY|YYYY|Y,YYY')", "[-44|-44|-44]"},
        {"ora_to_char_date(ora_to_date('15/03/0044 BC','DD/MM/YYYY BC'),'DD/MM/YYYY AD')", "[15/03/-0043 BC]"},
        // the widest numbers
        {"ora_to_char_date(ora_to_date('31/12/9999 23:59:59','DD/MM/YYYY HH24:MI:SS'),'J SSSSS DDD Y,YYY')",
         "[5373484 86399 365 9,999]"},
        {"ora_to_char_date(ora_to_date('01/01/0001','DD/MM/YYYY'),'J FMJ DDDth')", "[1721426 1721426 1ST]"},
        {"ora_to_char_date(ora_to_date('01/01/0001','DD/MM/YYYY'),'DDDth FMDDDth')", "[001ST 1ST]"},
        // characters beyond the BMP in the model, as punctuation and as quoted text
        {"ora_to_char_date(" D ",'DD😀MM')", "[05😀03]"},
        {"ora_to_char_date(" D ",'\"ç😀\"YYYY')", "[ç😀2026]"},
        // a date out of range is reported before a model that does not parse
        {"ora_to_char_date(1e9,'XYZ')", "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_to_char_date(1e9,'DD')", "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_to_char_date(1e9,'')", "NULL"},
        {"ora_to_char_num(1e999,'9A9')", "E:ORA-01426: estouro numérico"},
        {"ora_to_char_num(1e999,'')", "NULL"},
        {"ora_to_char_num(1234567890123456789,'FM999999999999999999999990D00')", "[1234567890123456800.00]"},
    });
}

// A prepared statement run again after the session's settings changed writes with the new
// ones, though its format models were parsed in the first run.
TEST_F(Runtime, AStatementRunAgainFollowsTheSettingsChangedBetweenRuns)
{
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "SELECT ora_to_char_date(d, 'DD-MON-YYYY'), ora_date_text(d), "
                                 "ora_to_char_num(n, 'FML9G990D00'), ora_concat(n, '') "
                                 "FROM (SELECT " D " AS d, 1234.5 AS n UNION ALL SELECT " D " + 40, 2.25)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    auto run = [&] {
        std::string rows;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < 4; ++c)
                rows += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))) + (c < 3 ? "|" : ";");
        sqlite3_reset(stmt);
        return rows;
    };
    EXPECT_EQ(run(), "05-MAR-2026|05-MAR-26|$1,234.50|1234.5;14-APR-2026|14-APR-26|$2.25|2.25;");
    useBrazilianSettings();
    EXPECT_EQ(run(), "05-MAR-2026|05/03/2026|R$1.234,50|1234,5;14-ABR-2026|14/04/2026|R$2,25|2,25;");
    sqlite3_finalize(stmt);
}

TEST_F(Runtime, ToDateOfADateUnderTheDefaultFormatKeepsOnlyTwoYearDigits)
{
    // The server's well-known trap: DD-MON-RR text read back with YYYY.
    EXPECT_EQ(evaluate(db_, "ora_to_char_date(ora_to_date(" D ",'DD/MM/YYYY'),'DD/MM/YYYY')"), "[05/03/0026]");
}

TEST_F(Runtime, ToDate)
{
    check({
        {"ora_to_date('30/12/1899','DD/MM/YYYY')", "r:0"},
        {"ora_to_date('01/01/2000','DD/MM/YYYY')", "r:36526"},
        {"ora_to_date('01/01/2000 12:00','DD/MM/YYYY HH24:MI')", "r:36526.5"},
        {"ora_to_date('01/01/2000 01:30 PM','DD/MM/YYYY HH:MI AM')", "r:36526.5625"},
        {"ora_to_date('01/01/2000 12:00 AM','DD/MM/YYYY HH12:MI PM')", "r:36526"},
        // lenient punctuation and digit counts
        {"ora_to_date('01-01-2000','DD/MM/YYYY')", "r:36526"},
        {"ora_to_date('1/1/2000','DD/MM/YYYY')", "r:36526"},
        {"ora_to_date('01012000','DDMMYYYY')", "r:36526"},
        {"ora_to_date('01012000','DD/MM/YYYY')", "r:36526"},
        {"ora_to_date('01JAN2000','DD-MON-YYYY')", "r:36526"},
        {"ora_to_date(' 01/01/2000 ','DD/MM/YYYY')", "r:36526"},
        // month names, two-digit years, the session format
        {"ora_to_date('01-JAN-00')", "r:36526"},
        {"ora_to_date('01-jan-99')", "r:36161"},
        {"ora_to_date('01/JAN/2000','DD/MM/YYYY')", "r:36526"},
        {"ora_to_date('01-JANUARY-2000','DD-MON-YYYY')", "r:36526"},
        {"ora_to_date('01/01/2000','DD/MM/RRRR')", "r:36526"},
        {"ora_to_date('01/01/00','DD/MM/YY')", "r:36526"},
        {"ora_to_date('01/01/2000','DD/MM/YY')", "r:36526"},
        // errors, code first
        {"ora_to_date('01/13/2000','DD/MM/YYYY')", "E:ORA-01843: mês inválido"},
        {"ora_to_date('15/12/2026','DD-MON-RR')", "E:ORA-01843: mês inválido"},
        {"ora_to_date('32/01/2000','DD/MM/YYYY')", "E:ORA-01847: dia do mês deve estar entre 1 e o último dia do mês"},
        {"ora_to_date('31/02/2000','DD/MM/YYYY')", "E:ORA-01839: data não válida para o mês especificado"},
        {"ora_to_date('ab/01/2000','DD/MM/YYYY')",
         "E:ORA-01858: foi encontrado um caractere não numérico onde era esperado um caractere numérico"},
        {"ora_to_date('01/01/2000','DD \"de\" MM/YYYY')", "E:ORA-01861: literal não corresponde à string de formato"},
        {"ora_to_date('2000-01-01T10:00','YYYY-MM-DD HH24:MI')",
         "E:ORA-01861: literal não corresponde à string de formato"},
        {"ora_to_date('01/01/2000 10:00','DD/MM/YYYY')",
         "E:ORA-01830: a imagem do formato de data termina antes de converter toda a string de entrada"},
        {"ora_to_date('01/01','DD/MM/YYYY')",
         "E:ORA-01840: valor de entrada não é longo o suficiente para o formato de data"},
        {"ora_to_date('01/01/2000 25:00','DD/MM/YYYY HH24:MI')", "E:ORA-01850: a hora deve estar entre 0 e 23"},
        {"ora_to_date('01/01/2000 10:61','DD/MM/YYYY HH24:MI')", "E:ORA-01851: os minutos devem estar entre 0 e 59"},
        // NULL and ''
        {"ora_to_date('','DD/MM/YYYY')", "NULL"},
        {"ora_to_date(NULL)", "NULL"},
        {"ora_to_date('01/01/2000',NULL)", "NULL"},
    });
}

TEST_F(Runtime, ToDateWithoutYearOrMonthTakesTheCurrentOnes)
{
    const QDate today = QDate::currentDate();
    const double firstOfMonth = QDate(1899, 12, 30).daysTo(QDate(today.year(), today.month(), 1));
    char expected[64];
    std::snprintf(expected, sizeof expected, "r:%.15g", firstOfMonth);
    EXPECT_EQ(evaluate(db_, "ora_to_date('00:00','HH24:MI')"), expected);
}

TEST_F(Runtime, TruncAndRoundDates)
{
    check({
        {"ora_to_char_date(ora_trunc_date(" D ")," FULL ")", "[2026-03-05 00:00:00]"},
        {"ora_to_char_date(ora_round_date(" D ")," FULL ")", "[2026-03-06 00:00:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'MM')," FULL ")", "[2026-03-01 00:00:00]"},
        {"ora_to_char_date(ora_round_date(" D ",'MM')," FULL ")", "[2026-03-01 00:00:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'YYYY')," FULL ")", "[2026-01-01 00:00:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'Q')," FULL ")", "[2026-01-01 00:00:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'HH24')," FULL ")", "[2026-03-05 14:00:00]"},
        {"ora_to_char_date(ora_round_date(" D ",'HH')," FULL ")", "[2026-03-05 14:00:00]"},
        {"ora_to_char_date(ora_round_date(" D ",'MI')," FULL ")", "[2026-03-05 14:07:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'DAY')," FULL ")", "[2026-03-01 00:00:00]"},
        {"ora_to_char_date(ora_trunc_date(" D ",'IW')," FULL ")", "[2026-03-02 00:00:00]"},
        {"ora_to_char_date(ora_round_date(ora_to_date('20/07/2026','DD/MM/YYYY'),'YYYY'),'DD/MM/YYYY')",
         "[01/01/2027]"},
        {"ora_to_char_date(ora_round_date(ora_to_date('16/07/2026','DD/MM/YYYY'),'MM'),'DD/MM/YYYY')", "[01/08/2026]"},
        {"ora_to_char_date(ora_round_date(ora_to_date('05/07/2026 12:00','DD/MM/YYYY HH24:MI')),'DD/MM/YYYY')",
         "[06/07/2026]"},
        {"ora_trunc_date(36526.99999)", "r:36526"},
        {"ora_trunc_date(" D ",'XX')", "E:ORA-01821: formato de data não reconhecido"},
        {"ora_trunc_date(NULL)", "NULL"},
    });
}

TEST_F(Runtime, MonthArithmetic)
{
    check({
        {"ora_to_char_date(ora_add_months(ora_to_date('31/01/2026','DD/MM/YYYY'),1),'DD/MM/YYYY')", "[28/02/2026]"},
        {"ora_to_char_date(ora_add_months(ora_to_date('28/02/2026','DD/MM/YYYY'),1),'DD/MM/YYYY')", "[31/03/2026]"},
        {"ora_to_char_date(ora_add_months(ora_to_date('15/01/2026 10:30','DD/MM/YYYY HH24:MI'),-1),"
         "'DD/MM/YYYY HH24:MI')",
         "[15/12/2025 10:30]"},
        {"ora_to_char_date(ora_last_day(" D ")," FULL ")", "[2026-03-31 14:07:09]"},
        {"ora_months_between(ora_to_date('02-02-1995','MM-DD-YYYY'),ora_to_date('01-01-1995','MM-DD-YYYY'))",
         "r:1.03225806451613"},
        {"ora_months_between(ora_to_date('31/03/2026','DD/MM/YYYY'),ora_to_date('28/02/2026','DD/MM/YYYY'))", "r:1"},
        {"ora_months_between(ora_to_date('15/01/2026','DD/MM/YYYY'),ora_to_date('15/03/2026','DD/MM/YYYY'))", "r:-2"},
        {"ora_add_months(NULL,1)", "NULL"},
        // beyond the year 9999 there is no date: Oracle's error, not a wrapped or clamped day
        {"ora_add_months(" D ",1e12)", "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_add_months(" D ",-1e12)", "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_last_day(" D "+1e12)", "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_to_char_date(-1e300,'DD/MM/YYYY')",
         "E:ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0"},
        {"ora_to_char_date(ora_to_date('31/12/9999','DD/MM/YYYY'),'DD/MM/YYYY')", "[31/12/9999]"},
        {"ora_last_day(NULL)", "NULL"},
    });
}

TEST_F(Runtime, ArithmeticAndComparisons)
{
    check({
        {"ora_div(1,3)", "r:0.333333333333333"},
        {"ora_div(7,2)", "r:3.5"},
        {"ora_div('7',2)", "r:3.5"},
        {"ora_div(1,0)", "E:ORA-01476: o divisor é igual a zero"},
        {"ora_div(NULL,0)", "NULL"},
        {"ora_mod(7,3)", "i:1"},
        {"ora_mod(-7,3)", "i:-1"},
        {"ora_mod(7,0)", "i:7"},
        {"ora_mod(5.5,2)", "r:1.5"},
        {"ora_mod(5.5,0.1)", "r:0"},
        {"ora_mod(NULL,2)", "NULL"},
        {"ora_greatest(1,3,2)", "i:3"},
        {"ora_greatest(1.5,2)", "i:2"},
        {"ora_greatest(2,'10')", "r:10"},
        {"ora_least(2,'10')", "i:2"},
        {"ora_greatest(1,NULL)", "NULL"},
        {"ora_greatest('apple','banana')", "[banana]"},
        {"ora_least('b','a','c')", "[a]"},
        {"ora_greatest('10',9)", "[9]"},
        {"ora_raise(-20001,'Empresa não permitida')", "E:ORA-20001: Empresa não permitida"},
        {"ora_user()", "[KORVO]"},
    });
}

TEST_F(Runtime, SysdateIsTheLocalClockInWholeSeconds)
{
    const QDateTime before = QDateTime::currentDateTime();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT ora_sysdate()", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const double days = sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
    const QDateTime after = QDateTime::currentDateTime();
    auto toDays = [](const QDateTime& dt) {
        return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    };
    EXPECT_GE(days, toDays(before) - 1.0 / 86400);
    EXPECT_LE(days, toDays(after));
    const double seconds = days * 86400.0;
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
}

TEST_F(Runtime, UserIsNullWhenTheSessionHasNone)
{
    state_.user.clear();
    EXPECT_EQ(evaluate(db_, "ora_user()"), "NULL");
}

TEST_F(Runtime, StateFunctionsAreNotUsableInIndexesButPureOnesAre)
{
    ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE t(a TEXT, d REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "CREATE INDEX t_upper ON t(ora_upper(a))", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db_, "CREATE INDEX t_text ON t(ora_date_text(d))", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(Runtime, CastsTrimFromAndNumberBuiltins)
{
    check({
        // CAST(x AS NUMBER(p, s)) rounds to the scale; digits past p - s are ORA-01438
        {"ora_cast_number(2.675,5,2)", "r:2.68"},
        {"ora_cast_number(-7.5,38,0)", "i:-8"},
        {"ora_cast_number('12.345',4,1)", "r:12.3"},
        {"ora_cast_number(1234,3,-1)", "i:1230"},
        {"ora_cast_number(999.95,4,1)",
         "E:ORA-01438: valor maior que a precisão especificada permitida para esta coluna"},
        {"ora_cast_number(NULL,5,2)", "NULL"},
        // CAST(x AS VARCHAR2(n) / CHAR(n)): bytes unless the length counts characters (flag 2)
        {"ora_cast_char('ab',4,1)", "[ab  ]"},
        {"ora_cast_char('ab',4,0)", "[ab]"},
        {"ora_cast_char('ção',3,2)", "[ção]"},
        {"ora_cast_char('ção',3,0)", "E:ORA-25137: valor de dados fora do intervalo"},
        {"ora_cast_char('ção',5,1)", "[ção]"},
        {"ora_cast_char(NULL,4,1)", "NULL"},
        // TRIM(LEADING 1 | TRAILING 2 | BOTH 3 c FROM s)
        {"ora_trim_char('xxaxx','x',1)", "[axx]"},
        {"ora_trim_char('xxaxx','x',2)", "[xxa]"},
        {"ora_trim_char('xxaxx','x',3)", "[a]"},
        {"ora_trim_char('ççaç','ç',3)", "[a]"},
        {"ora_trim_char('xx','x',3)", "NULL"},
        {"ora_trim_char('abc','ab',1)", "E:ORA-30001: o conjunto de corte deve ter apenas um caractere"},
        {"ora_trim_char('abc',NULL,1)", "NULL"},
        // BITAND truncates toward zero and works on two's complement
        {"ora_bitand(12,10)", "i:8"},
        {"ora_bitand(-4,7)", "i:4"},
        {"ora_bitand(7.9,'3')", "i:3"},
        {"ora_bitand(NULL,1)", "NULL"},
        {"ora_bitand('x',1)", "E:ORA-01722: número inválido"},
        // a NUMBER is never NaN: NANVL gives its first argument
        {"ora_nanvl(5,0)", "r:5"},
        {"ora_nanvl(NULL,0)", "NULL"},
        {"ora_nanvl('1.5',0)", "r:1.5"},
        // REMAINDER: n2 - n1 * N, N the nearest integer to n2 / n1, the even one at .5
        {"ora_remainder(11,4)", "r:-1"},
        {"ora_remainder(10,4)", "r:2"},
        {"ora_remainder(14,4)", "r:-2"},
        {"ora_remainder(-11,4)", "r:1"},
        {"ora_remainder(5.5,2)", "r:-0.5"},
        {"ora_remainder(0.3,0.1)", "r:0"},
        {"ora_remainder(1e15+1,2)", "r:1"},
        {"ora_remainder(1,0)", "E:ORA-01476: o divisor é igual a zero"},
        {"ora_remainder(NULL,2)", "NULL"},
    });
}

TEST_F(Runtime, ByteAndWidthBuiltins)
{
    check({
        // bytes of the database character set, UTF-8
        {"ora_lengthb('ação')", "i:6"},
        {"ora_lengthb('日本')", "i:6"},
        {"ora_lengthb(12.5)", "i:4"},
        {"ora_lengthb('')", "NULL"},
        {"ora_substrb('ação',1,3)", "[aç]"},
        {"ora_substrb('ação',2,3)", "[ç ]"},
        {"ora_substrb('ação',3,3)", "[ ã]"},
        {"ora_substrb('ação',3,1)", "[ ]"},
        {"ora_substrb('ação',-2)", "[ o]"},
        {"ora_substrb('ação',-3)", "[ão]"},
        {"ora_substrb('abc',0,2)", "[ab]"},
        {"ora_substrb('abc',4)", "NULL"},
        {"ora_substrb('abc',1,0)", "NULL"},
        // UNISTR: UTF-16 code units in hexadecimal, \\ for a backslash
        {"ora_unistr('a\\00E7\\00e3o')", "[ação]"},
        {"ora_unistr('\\D83D\\DE00')", "[😀]"},
        {"ora_unistr('\\\\x')", "[\\x]"},
        {"ora_unistr('a\\D83Db')", "[a\uFFFDb]"},
        {"ora_unistr('\\00g1')",
         "E:ORA-30186: '\\' deve ser seguido de quatro caracteres hexadecimais ou de outro '\\'"},
        {"ora_unistr('a\\')", "E:ORA-30186: '\\' deve ser seguido de quatro caracteres hexadecimais ou de outro '\\'"},
        {"ora_unistr(NULL)", "NULL"},
        // TO_MULTI_BYTE: ASCII to its full-width form, the blank to the ideographic space
        {"ora_to_multi_byte('Ab1 ~')", "[Ａｂ１　～]"},
        {"ora_to_multi_byte('ção')", "[çãｏ]"},
        {"ora_to_multi_byte(NULL)", "NULL"},
        // LPAD / RPAD count the columns a terminal shows: wide characters take two
        {"ora_lpad('中文',6,'*')", "[**中文]"},
        {"ora_rpad('日本',5)", "[日本 ]"},
        {"ora_lpad('中文',2)", "[中]"},
        {"ora_lpad('中文',3)", "[中]"},
        {"ora_lpad('7',5,'０')", "[００7]"},
        {"ora_rpad(ora_to_multi_byte('A'),4,'-')", "[Ａ--]"},
        {"ora_lpad('ação',6,'*')", "[**ação]"},
    });
}

// A timestamp's model may read a fraction of a second, a date's may not (nor write one).
TEST_F(Runtime, ToTimestampReadsAFractionADateDoesNot)
{
    check({
        {"ora_to_char_date(ora_to_timestamp('2026-03-05 14:07:09.987654321','YYYY-MM-DD HH24:MI:SS.FF')," FULL ")",
         "[2026-03-05 14:07:09]"},
        {"ora_to_char_date(ora_to_timestamp('05/03/2026 14:07:09.98','DD/MM/YYYY HH24:MI:SSXFF2')," FULL ")",
         "[2026-03-05 14:07:09]"},
        {"ora_to_timestamp('05/03/2026 14:07:09,98','DD/MM/YYYY HH24:MI:SSXFF')",
         "E:ORA-01861: literal não corresponde à string de formato"},
        {"ora_to_timestamp('','DD/MM/YYYY')", "NULL"},
        {"ora_to_date('05/03/2026 14:07:09.5','DD/MM/YYYY HH24:MI:SS.FF')",
         "E:ORA-01821: formato de data não reconhecido"},
        {"ora_to_char_date(" D ",'HH24:MI:SSXFF')", "E:ORA-01821: formato de data não reconhecido"},
    });
    useBrazilianSettings();
    check({
        {"ora_to_char_date(ora_to_timestamp('05/03/2026 14:07:09,98','DD/MM/YYYY HH24:MI:SSXFF')," FULL ")",
         "[2026-03-05 14:07:09]"},
    });
}

TEST_F(Runtime, NextDayReadsTheSessionsDayNames)
{
    // 2026-03-05 is a Thursday
    check({
        {"ora_to_char_date(ora_next_day(" D ",'THURSDAY')," FULL ")", "[2026-03-12 14:07:09]"},
        {"ora_to_char_date(ora_next_day(" D ",'fri')," FULL ")", "[2026-03-06 14:07:09]"},
        {"ora_to_char_date(ora_next_day(" D ",'WEDNESDAYS')," FULL ")", "[2026-03-11 14:07:09]"},
        {"ora_next_day(" D ",'XYZ')", "E:ORA-01846: dia da semana inválido"},
        {"ora_next_day(" D ",'SEXTA')", "E:ORA-01846: dia da semana inválido"},
        {"ora_next_day(NULL,'MON')", "NULL"},
    });
    useBrazilianSettings();
    check({
        {"ora_to_char_date(ora_next_day(" D ",'SEXTA-FEIRA')," FULL ")", "[2026-03-06 14:07:09]"},
        {"ora_to_char_date(ora_next_day(" D ",'dom')," FULL ")", "[2026-03-08 14:07:09]"},
        {"ora_next_day(" D ",'FRIDAY')", "E:ORA-01846: dia da semana inválido"},
    });
}

TEST_F(Runtime, RegularExpressions)
{
    check({
        {"ora_regexp_like('Abc','^a')", "i:0"},
        {"ora_regexp_like('Abc','^a','i')", "i:1"},
        {"ora_regexp_like('Abc','^a','ic')", "i:0"},
        {"ora_regexp_like('a' || char(10) || 'b','a.b')", "i:0"},
        {"ora_regexp_like('a' || char(10) || 'b','a.b','n')", "i:1"},
        {"ora_regexp_like('a' || char(10) || 'b','^b$')", "i:0"},
        {"ora_regexp_like('a' || char(10) || 'b','^b$','m')", "i:1"},
        {"ora_regexp_like('a b','a b','x')", "i:0"},
        {"ora_regexp_like('ab','a b','x')", "i:1"},
        {"ora_regexp_like('ÁGUA','água','i')", "i:1"},
        {"ora_regexp_like('ab[c]','[]]')", "i:1"},
        {"ora_regexp_like('a$','a[$]')", "i:1"},
        {"ora_regexp_like(NULL,'a')", "NULL"},
        {"ora_regexp_like('a',NULL)", "NULL"},
        {"ora_regexp_like('a','a','z')", "E:ORA-01760: argumento inválido para a função"},
        {"ora_regexp_like('a','(a')", "E:ORA-12725: parênteses não correspondentes na expressão regular"},
        {"ora_regexp_like('a','[a')", "E:ORA-12726: colchete não correspondente na expressão regular"},
        {"ora_regexp_like('a','(a)\\2')", "E:ORA-12727: referência retroativa inválida na expressão regular"},
        {"ora_regexp_like('a','[z-a]')", "E:ORA-12728: intervalo inválido na expressão regular"},
        {"ora_regexp_like('a','[[:letra:]]')", "E:ORA-12729: classe de caracteres inválida na expressão regular"},
        {"ora_regexp_substr('um dois três','[^ ]+',1,3)", "[três]"},
        {"ora_regexp_substr('um dois três','[^ ]+',4)", "[dois]"},
        {"ora_regexp_substr('um dois','[^ ]+',1,3)", "NULL"},
        {"ora_regexp_substr('ab12','([a-z]+)([0-9]+)',1,1,NULL,1)", "[ab]"},
        {"ora_regexp_substr('ab','(x)?ab',1,1,NULL,1)", "NULL"},
        {"ora_regexp_substr('a','a',0)", "E:ORA-01428: o argumento '0' está fora da faixa"},
        {"ora_regexp_substr('a','(a)',1,1,'',10)", "E:ORA-01428: o argumento '10' está fora da faixa"},
        {"ora_regexp_instr('ação x','x')", "i:6"},
        {"ora_regexp_instr('😀x','x')", "i:2"},
        {"ora_regexp_instr('abcabc','b',1,2)", "i:5"},
        {"ora_regexp_instr('abcabc','bc',1,2,1)", "i:7"},
        {"ora_regexp_instr('ab12','([a-z]+)([0-9]+)',1,1,0,'',2)", "i:3"},
        {"ora_regexp_instr('abc','x')", "i:0"},
        {"ora_regexp_instr('abc','b',1,1,2)", "E:ORA-01428: o argumento '2' está fora da faixa"},
        {"ora_regexp_replace('a1b22','[0-9]')", "[ab]"},
        {"ora_regexp_replace('a1b22','[0-9]+','<\\0>')", "[a<\\0>b<\\0>]"},
        {"ora_regexp_replace('a1b22','([0-9]+)','<\\1>')", "[a<1>b<22>]"},
        {"ora_regexp_replace('a1b2c3','[0-9]','#',1,2)", "[a1b#c3]"},
        {"ora_regexp_replace('a1b2c3','[0-9]','#',4)", "[a1b#c#]"},
        {"ora_regexp_replace('x','x','\\\\')", "[\\]"},
        {"ora_regexp_replace('aaa','a')", "NULL"},
        {"ora_regexp_replace('abc',NULL,'x')", "[abc]"},
        {"ora_regexp_replace(NULL,'a','x')", "NULL"},
        {"ora_regexp_replace('Abc','a','x',1,0,'i')", "[xbc]"},
        {"ora_regexp_count('banana','a')", "i:3"},
        {"ora_regexp_count('banana','a',3)", "i:2"},
        {"ora_regexp_count('BANANA','a',1,'i')", "i:3"},
        {"ora_regexp_count('banana','x')", "i:0"},
        {"ora_regexp_count(NULL,'a')", "NULL"},
    });
}

// The aggregates over a small table: NULLs left out, MEDIAN the mean of the two middle values
// of an even count, LISTAGG in the order of its keys (NULLs last ascending, first descending).
TEST_F(Runtime, MedianAndListagg)
{
    ASSERT_EQ(
        sqlite3_exec(db_,
                     "CREATE TABLE t(k, v); INSERT INTO t VALUES (3, 'c'), (1, 'a'), (NULL, 'n'), (2, NULL), (4, 'd')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    check({
        {"(SELECT ora_median(k) FROM t)", "r:2.5"},
        {"(SELECT ora_median(k) FROM t WHERE k <> 4)", "r:2"},
        {"(SELECT ora_median(k) FROM t WHERE k IS NULL)", "NULL"},
        {"(SELECT ora_median('x') FROM t)", "E:ORA-01722: número inválido"},
        {"(SELECT ora_listagg(v, ',', k, 0) FROM t)", "[a,c,d,n]"},
        {"(SELECT ora_listagg(v, ',', k, 1) FROM t)", "[n,d,c,a]"},
        {"(SELECT ora_listagg(v, ',', k, 2) FROM t)", "[n,a,c,d]"},
        {"(SELECT ora_listagg(v, ',', k, 5) FROM t)", "[d,c,a,n]"},
        {"(SELECT ora_listagg(v, NULL, v, 0) FROM t)", "[acdn]"},
        {"(SELECT ora_listagg(v, '-', k, 0) FROM t WHERE v IS NULL)", "NULL"},
        {"(SELECT group_concat(m) FROM (SELECT ora_median(k) OVER (ORDER BY k ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) m FROM t WHERE k IS NOT NULL))",
         "[1.0,1.5,2.5,3.5]"},
        {"(SELECT group_concat(m) FROM (SELECT ora_median(k) OVER (PARTITION BY k > 2) m FROM t WHERE k IS NOT NULL ORDER BY k))",
         "[1.5,1.5,3.5,3.5]"},
    });
}

TEST(RuntimeRegistry, SessionStateFollowsTheConnection)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    EXPECT_EQ(platform::db::sqlite::sessionState(db), nullptr);
    SessionState first;
    SessionState second;
    second.user = QStringLiteral("OUTRO");
    platform::db::sqlite::installOracleFunctions(db, &first);
    EXPECT_EQ(platform::db::sqlite::sessionState(db), &first);
    platform::db::sqlite::installOracleFunctions(db, &second);
    EXPECT_EQ(platform::db::sqlite::sessionState(db), &second);
    EXPECT_EQ(evaluate(db, "ora_user()"), "[OUTRO]");
    sqlite3_close(db);
    EXPECT_EQ(platform::db::sqlite::sessionState(db), nullptr);
}

TEST(ServerObjects, InstallersRunInRegistrationOrderAndReplaceByName)
{
    std::vector<std::string> calls;
    SessionState state;
    platform::db::sqlite::registerServerObjects("test.first", [&](sqlite3*, SessionState* s) {
        EXPECT_EQ(s, &state);
        calls.push_back("first");
    });
    platform::db::sqlite::registerServerObjects("test.second",
                                                [&](sqlite3*, SessionState*) { calls.push_back("second"); });
    platform::db::sqlite::registerServerObjects("test.first", [&](sqlite3* db, SessionState*) {
        // An installer can create functions on the connection it is given.
        sqlite3_create_function_v2(
            db, "test_answer", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 42); }, nullptr, nullptr, nullptr);
        calls.push_back("first again");
    });
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    platform::db::sqlite::installServerObjects(db, &state);
    EXPECT_EQ(calls, (std::vector<std::string>{"first again", "second"}));
    EXPECT_EQ(evaluate(db, "test_answer()"), "i:42");
    sqlite3_close(db);
    platform::db::sqlite::registerServerObjects("test.first", nullptr);
    platform::db::sqlite::registerServerObjects("test.second", nullptr);
}

}  // namespace
