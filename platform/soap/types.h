#pragma once
// Descriptions of what the SOAP registries hold: data-contract types with their members,
// and invokable interfaces with their operations. A description is the identity of a
// type or interface (the registries key on its address); whoever declares it owns it and
// keeps it alive for as long as it is registered.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace platform::soap {

// Member and parameter flags, combined by addition.
enum MemberFlag : int {
    kOptional = 1,     // may be left out; written only when specified
    kUnbounded = 2,    // repeating element (array items written without a wrapper)
    kNillable = 4,     // may be written as xsi:nil
    kUnqualified = 8,  // element without namespace
    kReference = 128,  // reference to a global element
};

enum class TypeKind { Builtin, Class, Array, Enumeration, Alias };

// Plain types a member or parameter can have.
enum class Builtin {
    None,
    String,      // Unicode text ("string")
    WideString,  // Unicode text ("WideString")
    Integer,     // signed 32 bits
    Int64,
    SmallInt,  // signed 16 bits
    Byte,      // unsigned 8 bits
    Double,
    Boolean,
    DateTime,     // XML date-time with time zone (TXSDateTime)
    Decimal,      // XML decimal (TXSDecimal)
    Variant,      // a value of any simple type
    XmlDocument,  // a whole XML document (inline schema of a data set)
};

struct TypeInfo;

struct MemberInfo {
    QString name;
    const TypeInfo* type = nullptr;
    int flags = 0;

    bool optional() const { return flags & kOptional; }
};

struct TypeInfo {
    QString unit;  // the declaring unit; empty for the plain types
    QString name;  // the type's own name (the class name, "NotaFiscal4")
    TypeKind kind = TypeKind::Builtin;
    Builtin builtin = Builtin::None;
    // Class: its base contract class (nullptr: derived directly from the remotable base)
    // and the members it declares itself, in declaration order.
    const TypeInfo* parent = nullptr;
    std::vector<MemberInfo> members;
    bool elementClass = false;  // derives from its type class and adds nothing
    // Array: the item type. Enumeration: its member names, which are the XML values.
    const TypeInfo* itemType = nullptr;
    QStringList values;

    bool isClass() const { return kind == TypeKind::Class; }
    bool isArray() const { return kind == TypeKind::Array; }
    bool isText() const
    {
        return builtin == Builtin::String || builtin == Builtin::WideString || kind == TypeKind::Alias;
    }
    // True when this class is other or derives from it.
    bool derivesFrom(const TypeInfo* other) const;
    // Every member, inherited ones first (the order of the elements in the XML content).
    std::vector<const MemberInfo*> allMembers() const;
    const MemberInfo* member(const QString& name) const;  // own or inherited; nullptr if none
};

// The plain types, by the names the catalogue uses ("string", "Integer", "TXSDateTime", ...).
const TypeInfo* builtinType(const QString& name);
// Why a namespace URI cannot be declared in a document ("" when it can): a character no
// URI carries (blanks, quotes, angle brackets, controls), or '&', which a namespace
// declaration would have to escape.
QString namespaceProblem(const QString& uri);

// XML Schema name of a plain type ("int", "string", "dateTime", "anyType", ...).
QString xsdName(Builtin b);

enum class ParamMode { In, InOut, Out };

struct ParamInfo {
    QString name;
    const TypeInfo* type = nullptr;
    ParamMode mode = ParamMode::In;
};

struct OperationInfo {
    QString name;
    std::vector<ParamInfo> params;
    const TypeInfo* result = nullptr;  // nullptr: no result
};

// An invokable interface: name, GUID and operations in declaration order.
struct InterfaceInfo {
    QString unit;
    QString name;
    QString guid;  // "84AE44A1-D31A-3469-0250-07F89224BC94"
    std::vector<OperationInfo> operations;

    const OperationInfo* operation(const QString& name) const;
};

// Property strings: "[Key="value", Key2="value2"]". parse returns key -> value; a text that is
// not of this form gives an empty map. Values hold no double quotes.
std::map<QString, QString> parseProperties(const QString& text);
QString formatProperties(const std::vector<std::pair<QString, QString>>& keyValues);

}  // namespace platform::soap
