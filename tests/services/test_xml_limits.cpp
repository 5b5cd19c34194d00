// The contract reader against hostile messages: nesting, repetition, attributes, what
// follows the root and numbers outside their XSD type each end in a clear XmlError (never
// the stack, never minutes of work), while messages of ordinary shape still read.
#include "platform/soap/remotable.h"
#include "platform/soap/type_registry.h"
#include "platform/soap/types.h"
#include "platform/soap/wsdl.h"
#include "platform/soap/xml_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace platform::soap;

const QString kNs = QStringLiteral("urn:korvo:teste");

// A small recursive contract of its own, registered in a registry of the test's:
//   No { valor: Integer; curto: SmallInt?; octeto: Byte?; longo: Int64?; filho: No?;
//        codigos: Integer* (unbounded); nos: No* (unbounded) }
struct Contract {
    TypeInfo no;
    TypeInfo codigos;
    TypeInfo nos;
    TypeRegistry registry;

    Contract()
    {
        no.unit = QStringLiteral("Teste");
        no.name = QStringLiteral("No");
        no.kind = TypeKind::Class;
        codigos.unit = nos.unit = no.unit;
        codigos.name = QStringLiteral("ArrayOfInt");
        codigos.kind = TypeKind::Array;
        codigos.itemType = builtinType(QStringLiteral("Integer"));
        nos.name = QStringLiteral("ArrayOfNo");
        nos.kind = TypeKind::Array;
        nos.itemType = &no;
        no.members = {
            {QStringLiteral("valor"), builtinType(QStringLiteral("Integer")), 0},
            {QStringLiteral("curto"), builtinType(QStringLiteral("SmallInt")), kOptional},
            {QStringLiteral("octeto"), builtinType(QStringLiteral("Byte")), kOptional},
            {QStringLiteral("longo"), builtinType(QStringLiteral("Int64")), kOptional},
            {QStringLiteral("filho"), &no, kOptional},
            {QStringLiteral("codigos"), &codigos, kOptional | kUnbounded},
            {QStringLiteral("nos"), &nos, kOptional | kUnbounded},
        };
        registry.registerXSClass(&no, kNs, QStringLiteral("No"), QString());
        registry.registerXSInfo(&codigos, kNs, QStringLiteral("ArrayOfInt"), QString());
        registry.registerXSInfo(&nos, kNs, QStringLiteral("ArrayOfNo"), QString());
    }

    RemotablePtr read(const QByteArray& xml) { return fromXml(xml, no, registry); }
};

QByteArray open() { return "<No xmlns=\"urn:korvo:teste\"><valor>1</valor>"; }

QByteArray nested(int levels)
{
    QByteArray x = "<No xmlns=\"urn:korvo:teste\">";
    for (int i = 1; i < levels; ++i)
        x += "<valor>1</valor><filho>";
    x += "<valor>1</valor>";
    for (int i = 1; i < levels; ++i)
        x += "</filho>";
    return x + "</No>";
}

QByteArray repeated(int items)
{
    QByteArray x = open();
    for (int i = 0; i < items; ++i)
        x += "<codigos>" + QByteArray::number(i) + "</codigos>";
    return x + "</No>";
}

QByteArray attributes(int count)
{
    QByteArray x = "<No xmlns=\"urn:korvo:teste\"";
    for (int i = 0; i < count; ++i)
        x += " a" + QByteArray::number(i) + "=\"x\"";
    return x + "><valor>1</valor></No>";
}

QByteArray withMember(const QByteArray& member) { return open() + member + "</No>"; }

int depthOf(const Remotable& o)
{
    int d = 1;
    for (const Remotable* c = o.object(QStringLiteral("filho")); c; c = c->object(QStringLiteral("filho")))
        ++d;
    return d;
}

TEST(XmlLimits, RefusedWithAClearError)
{
    const struct {
        const char* name;
        QByteArray xml;
        const char* error;  // part of the XmlError's text
    } cases[] = {
        {"objects nested past 100 levels", nested(101), "objetos aninhados em mais de 100 níveis"},
        {"nesting of 12,500 levels", nested(12500), "elementos aninhados em mais de 256 níveis"},
        {"257 attributes on one element", attributes(257), "mais de 256 atributos"},
        {"100,000 attributes", attributes(100000), "mais de 256 atributos"},
        {"a document type declaration",
         "<!DOCTYPE No [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
             + withMember("<longo>&b;</longo>"),
         "DTD"},
        {"a second root", withMember("") + "<No xmlns=\"urn:korvo:teste\"><valor>2</valor></No>",
         "depois do elemento raiz"},
        {"text after the root", withMember("") + "lixo", "depois do elemento raiz"},
        {"Integer above 32 bits", withMember("").replace("<valor>1<", "<valor>2147483648<"),
         "fora do intervalo de int"},
        {"Integer below 32 bits", withMember("").replace("<valor>1<", "<valor>-2147483649<"),
         "fora do intervalo de int"},
        {"SmallInt above 16 bits", withMember("<curto>32768</curto>"), "fora do intervalo de short"},
        {"SmallInt below 16 bits", withMember("<curto>-32769</curto>"), "fora do intervalo de short"},
        {"Byte below zero", withMember("<octeto>-1</octeto>"), "fora do intervalo de unsignedByte"},
        {"Byte above 255", withMember("<octeto>256</octeto>"), "fora do intervalo de unsignedByte"},
        {"an unbounded item out of range", withMember("<codigos>1</codigos><codigos>9999999999</codigos>"),
         "fora do intervalo de int"},
    };
    Contract c;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            c.read(k.xml);
            ADD_FAILURE() << "read without error";
        } catch (const XmlError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(k.error))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("linha "))) << e.what();
        }
    }
}

TEST(XmlLimits, OrdinaryShapesStillRead)
{
    Contract c;
    EXPECT_EQ(depthOf(*c.read(nested(100))), 100);
    EXPECT_EQ(c.read(attributes(200))->value(QStringLiteral("valor")), Scalar(qint64(1)));

    const RemotablePtr bounds = c.read(
        withMember("<curto>-32768</curto><octeto>255</octeto><longo>-9223372036854775808</longo>")
            .replace("<valor>1<", "<valor>-2147483648<"));
    EXPECT_EQ(bounds->value(QStringLiteral("valor")), Scalar(qint64(INT32_MIN)));
    EXPECT_EQ(bounds->value(QStringLiteral("curto")), Scalar(qint64(-32768)));
    EXPECT_EQ(bounds->value(QStringLiteral("octeto")), Scalar(qint64(255)));
    EXPECT_EQ(bounds->value(QStringLiteral("longo")), Scalar(qint64(INT64_MIN)));

    // Comments, processing instructions, CDATA and quoted '>' or '=' are no elements or
    // attributes; blanks and a comment may follow the root.
    const RemotablePtr mixed = c.read(
        "<?xml version=\"1.0\"?><!-- <a b=\"c\"> --><No xmlns=\"urn:korvo:teste\" x=\"a>b=c\">"
        "<valor><![CDATA[7]]></valor><filho><valor>8</valor></filho></No>\n<!-- fim -->\n");
    EXPECT_EQ(mixed->value(QStringLiteral("valor")), Scalar(qint64(7)));
    EXPECT_EQ(depthOf(*mixed), 2);

    // Repetitions keep their order and all their items, of plain values and of objects.
    const RemotablePtr many = c.read(repeated(100000));
    ASSERT_EQ(many->items(QStringLiteral("codigos")).size(), 100000u);
    EXPECT_EQ(many->items(QStringLiteral("codigos"))[99999], Scalar(qint64(99999)));
    QByteArray objects = open();
    for (int i = 0; i < 3; ++i)
        objects += "<nos><valor>" + QByteArray::number(i) + "</valor></nos>";
    const RemotablePtr three = c.read(objects + "</No>");
    ASSERT_EQ(three->objects(QStringLiteral("nos")).size(), 3u);
    EXPECT_EQ(three->objects(QStringLiteral("nos"))[2]->value(QStringLiteral("valor")), Scalar(qint64(2)));
}

// A namespace the writer cannot declare (it would end the declaration early) is refused
// before anything is written, never left as a malformed schema.
TEST(XmlLimits, NamespaceThatCannotBeWrittenIsRefused)
{
    Contract c;
    TypeInfo other;
    other.unit = QStringLiteral("Teste");
    other.name = QStringLiteral("Outro");
    other.kind = TypeKind::Class;
    other.members = {{QStringLiteral("valor"), builtinType(QStringLiteral("Integer")), 0}};
    c.registry.registerXSClass(&other, QStringLiteral("http://frota\"<&.example.org/"), QStringLiteral("Outro"),
                               QString());
    try {
        schemasFor({&other}, c.registry);
        ADD_FAILURE() << "schema written";
    } catch (const std::invalid_argument& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("não pode ser escrito"))) << e.what();
    }
    EXPECT_EQ(schemasFor({&c.no}, c.registry).size(), 1u);
    EXPECT_EQ(namespaceProblem(QStringLiteral("https://frete.example.com:8443/ws?x=1#a")), QString());
    EXPECT_FALSE(namespaceProblem(QStringLiteral("http://a b")).isEmpty());
    EXPECT_FALSE(namespaceProblem(QStringLiteral("http://a&b")).isEmpty());
}

}  // namespace
