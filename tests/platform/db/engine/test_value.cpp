// Values, day counts and connection parameter lists.

#include "engine_fixture.h"

#include <QTimeZone>

#include <cstring>

using namespace engine_test;

namespace {

struct DayCase {
    const char* name;
    QDateTime dateTime;
    double days;
};

class DayCount : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayCount, ConvertsBothWays)
{
    const DayCase& c = GetParam();
    EXPECT_DOUBLE_EQ(toDays(c.dateTime), c.days);
    EXPECT_EQ(fromDays(c.days), c.dateTime);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, DayCount,
    ::testing::Values(DayCase{"epoch", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
                      DayCase{"first_of_1900", QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
                      DayCase{"leap_day_noon", QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 45351.5},
                      DayCase{"quarter_to_midnight", QDateTime(QDate(2024, 1, 15), QTime(18, 0)), 45306.75},
                      // Before the epoch the fraction still counts forward within the day.
                      DayCase{"before_epoch", QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Value, DayCountIgnoresTheTimeZoneOfTheDateTime)
{
    const QDate d(2024, 3, 10);
    const QTime t(23, 30);
    EXPECT_DOUBLE_EQ(toDays(QDateTime(d, t, Qt::UTC)), toDays(QDateTime(d, t)));
    EXPECT_DOUBLE_EQ(toDays(QDateTime(d, t, QTimeZone(QByteArrayLiteral("Asia/Tokyo")))), toDays(QDateTime(d, t)));
    // A millisecond short of midnight does not round into the next day's date.
    EXPECT_EQ(fromDays(45306.0 + 86399999.4 / 86400000.0).date(), QDate(2024, 1, 15));
}

TEST(Value, ConversionsFollowTheModuleSettings)
{
    const auto saved = platform::format::moduleSettings();
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());

    EXPECT_EQ(Value::integer(42).asString(), "42"_q);
    EXPECT_EQ(Value::number(1.5).asString(), "1,5"_q);
    EXPECT_EQ(Value::dateTime(45306.0).asString(), "15/01/2024"_q);
    EXPECT_EQ(Value::dateTime(45306.75).asString(), "15/01/2024 18:00:00"_q);
    EXPECT_EQ(Value().asString(), QString());
    EXPECT_EQ(Value().asFloat(), 0.0);
    EXPECT_EQ(Value().asBlob(), QByteArray());

    EXPECT_EQ(Value::text(" 12 "_q).asInteger(), 12);
    EXPECT_DOUBLE_EQ(Value::text("2,25"_q).asFloat(), 2.25);
    EXPECT_DOUBLE_EQ(Value::text("16/01/2024 08:30"_q).asDays(), 45307.0 + 8.5 / 24);
    EXPECT_EQ(errorOf([] { Value::text("abc"_q).asFloat(); }), ErrorCode::TypeMismatch);
    EXPECT_EQ(errorOf([] { Value::blob(QByteArray("\x01", 1)).asInteger(); }), ErrorCode::TypeMismatch);

    platform::format::setModuleSettings(saved);
}

TEST(Value, VariantRoundTripKeepsKinds)
{
    const Value values[] = {Value(),
                            Value::integer(-7),
                            Value::number(2.5),
                            Value::text("Pão"_q),
                            Value::dateTime(45351.5),
                            Value::blob(QByteArray("\x00\x01", 2))};
    for (const Value& v : values)
        EXPECT_EQ(Value::fromVariant(v.toVariant()), v) << v.asString().toStdString();
    EXPECT_EQ(Value::fromVariant(QVariant(QDate(2024, 2, 29))), Value::dateTime(45351.0));
    EXPECT_EQ(Value::dateTime(45351.5).toVariant().toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    // Equal numbers of different kinds are different values.
    EXPECT_FALSE(Value::integer(1) == Value::number(1.0));
    EXPECT_FALSE(Value::number(45351.0) == Value::dateTime(45351.0));
}

// A driver's texts assigned one after the other to the same Value, as a column's cells are
// row after row, while the caller keeps a copy of each: every step reads the bytes just
// assigned, and a text equal to the one before stays the very copy the caller holds.
TEST(Value, TextsAssignedInTurnReadAsTheirBytes)
{
    struct Step {
        const char* bytes;
        const char16_t* expected;
        bool sameAsBefore;  // the caller's copy of the step before is still the Value's text
    };
    const Step steps[] = {
        {"FRIGORIFICO", u"FRIGORIFICO", false},
        {"FRIGORIFICO", u"FRIGORIFICO", true},
        {"FRIGORIFICA", u"FRIGORIFICA", false},  // same length, last letter differs
        {"FRIGORIFIC", u"FRIGORIFIC", false},    // a prefix of the one before
        {"Pa\xc3\xa3o", u"Pa\u00e3o", false},    // the same bytes' count as "Paao" would have
        {"Pa\xc3\xa3o", u"Pa\u00e3o", false},    // not ASCII: read again, equal
        {"\xe9", u"\ufffd", false},              // a lone Latin-1 byte is no "é"
        {"\xc3\xa9", u"\u00e9", false},
        {"", u"", false},
    };
    Value v;
    QString held;  // the caller's copy of the step before
    const char16_t* heldText = u"";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        v.assignText(s.bytes, static_cast<qsizetype>(std::strlen(s.bytes)));
        ASSERT_TRUE(v.isText());
        EXPECT_EQ(v.asString(), QString::fromUtf16(s.expected));
        if (s.sameAsBefore) {
            EXPECT_EQ(v.asString().constData(), held.constData());
        }
        EXPECT_EQ(held, QString::fromUtf16(heldText));  // never written over
        held = v.asString();
        heldText = s.expected;
    }
}

// A server's exact number becomes the most compact kind that holds every digit of it.
TEST(Value, ExactNumbersTakeTheKindThatHoldsThem)
{
    enum Kind { Float, Integer, Decimal };
    struct Case {
        const char* text;
        Kind kind;
        const char* digits;  // the decimal's spelling, or the text a float or integer prints
    };
    const Case cases[] = {
        {"12.50", Float, "12.5"},
        {"-0.000", Float, "0"},
        {"000123", Float, "123"},
        {"0.30000000000000004", Float, "0.30000000000000004"},  // 17 digits a double reads back
        {"100000000000000000000000", Float, "1e+23"},           // one digit and zeros
        {"9007199254740993", Integer, "9007199254740993"},      // 2^53 + 1: no double holds it
        {"9223372036854775807", Integer, "9223372036854775807"},
        {"-9223372036854775808", Integer, "-9223372036854775808"},
        {"9223372036854775808", Decimal, "9223372036854775808"},
        {"12345678901234567890", Decimal, "12345678901234567890"},
        {"+00123456789012345678901234567890.1200", Decimal, "123456789012345678901234567890.12"},
        {"-0.12345678901234567890123456789012345678", Decimal, "-0.12345678901234567890123456789012345678"},
        {"1234567890123456.5", Float, "1234567890123456.5"},  // a double holds it exactly
        {"1234567890123456.55", Decimal, "1234567890123456.55"},
        {"  99999999999999999999999999999999999999 ", Decimal, "99999999999999999999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = Value::exactNumber(c.text);
        switch (c.kind) {
        case Float:
            ASSERT_TRUE(v.isFloat());
            EXPECT_EQ(QString::number(v.asFloat(), 'g', 17), QString::number(QByteArray(c.digits).toDouble(), 'g', 17));
            break;
        case Integer:
            ASSERT_TRUE(v.isInteger());
            EXPECT_EQ(QString::number(v.asInteger()), QString::fromLatin1(c.digits));
            break;
        case Decimal:
            ASSERT_TRUE(v.isDecimal());
            ASSERT_TRUE(v.isNumber());
            EXPECT_EQ(std::get<Value::Decimal>(v.storage()).digits, QByteArray(c.digits));
            break;
        }
    }
    for (const char* bad : {"", "-", ".", "1e5", "1.2.3", "12a", "NaN", "1,5"})
        EXPECT_EQ(errorOf([bad] { Value::exactNumber(bad); }), ErrorCode::TypeMismatch) << bad;
}

TEST(Value, DecimalsReadAsTheOtherKindsDo)
{
    const auto saved = platform::format::moduleSettings();
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
    const Value big = Value::exactNumber("123456789012345678901234567890.5");
    EXPECT_EQ(big.asString(), "123456789012345678901234567890,5"_q);
    EXPECT_EQ(big.asFloat(), 123456789012345678901234567890.5);
    EXPECT_EQ(big.toVariant().typeId(), QMetaType::Double);
    EXPECT_EQ(big.toVariant().toDouble(), 123456789012345678901234567890.5);
    EXPECT_EQ(big.asBlob(), QByteArray("123456789012345678901234567890,5"));
    platform::format::setModuleSettings(saved);

    // Rounded half away from zero; past 64 bits there is no integer to give.
    EXPECT_EQ(Value::exactNumber("1234567890123456789.5").asInteger(), 1234567890123456790);
    EXPECT_EQ(Value::exactNumber("-1234567890123456789.5").asInteger(), -1234567890123456790);
    EXPECT_EQ(Value::exactNumber("1234567890123456789.4999999").asInteger(), 1234567890123456789);
    EXPECT_EQ(Value::exactNumber("999999999999999999.99999999").asInteger(), 1000000000000000000);
    EXPECT_EQ(errorOf([] { Value::exactNumber("9223372036854775807.5").asInteger(); }), ErrorCode::TypeMismatch);
    EXPECT_EQ(errorOf([&] { (void)big.asInteger(); }), ErrorCode::TypeMismatch);

    // One spelling per value, so equal digits are equal values and one unit apart is not.
    EXPECT_EQ(Value::exactNumber("0012345678901234567890.10"), Value::exactNumber("12345678901234567890.1"));
    EXPECT_FALSE(Value::exactNumber("12345678901234567890") == Value::exactNumber("12345678901234567891"));
    EXPECT_FALSE(Value::exactNumber("12345678901234567890") == Value::number(12345678901234567890.0));

    Value cell = Value::text("reused"_q);
    cell.assignExactNumber("-98765432109876543210", 21);
    EXPECT_TRUE(cell.isDecimal());
    EXPECT_EQ(cell.asString(), "-98765432109876543210"_q);
}

TEST(Value, FieldTypeNames)
{
    EXPECT_STREQ(fieldTypeName(FieldType::Float), "FLOAT");
    EXPECT_STREQ(fieldTypeName(FieldType::DateTime), "DATETIME");
    EXPECT_STREQ(fieldTypeName(FieldType::Unknown), "UNKNOWN");
}

TEST(ParamList, ParsesLinesAndLooksNamesUpWithoutCase)
{
    const ParamList p = ParamList::fromText("SERVER NAME=ORCL\r\n\r\nLANGUAGE=2\nFILTRO=A=B\nSEM IGUAL\r\n"_q);
    ASSERT_EQ(p.lines().size(), 4u);
    EXPECT_EQ(p.value("server name"_q), "ORCL"_q);
    EXPECT_EQ(p.value("Language"_q), "2"_q);
    EXPECT_EQ(p.value("FILTRO"_q), "A=B"_q);  // split at the first '='
    EXPECT_TRUE(p.contains("sem igual"_q));
    EXPECT_EQ(p.value("SEM IGUAL"_q, "x"_q), QString());
    EXPECT_FALSE(p.contains("PASSWORD"_q));
    EXPECT_EQ(p.value("PASSWORD"_q, "padrão"_q), "padrão"_q);
    EXPECT_EQ(p.toText(), "SERVER NAME=ORCL\r\nLANGUAGE=2\r\nFILTRO=A=B\r\nSEM IGUAL=\r\n"_q);
}

TEST(ParamList, SetReplacesInPlaceOrAppends)
{
    ParamList p = ParamList::fromText("A=1\nB=2"_q);
    p.set("b"_q, "3"_q);
    p.set("C"_q, "4"_q);
    EXPECT_EQ(p.toText(), "A=1\r\nB=3\r\nC=4\r\n"_q);
    EXPECT_TRUE(ParamList::fromText(QString()).isEmpty());
    EXPECT_EQ(ParamList::fromText(QString()).toText(), QString());
}

}  // namespace
