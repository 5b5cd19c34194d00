#include "platform/soap/types.h"

#include <QHash>
#include <QRegularExpression>

namespace platform::soap {

bool TypeInfo::derivesFrom(const TypeInfo* other) const
{
    for (const TypeInfo* t = this; t; t = t->parent)
        if (t == other)
            return true;
    return false;
}

std::vector<const MemberInfo*> TypeInfo::allMembers() const
{
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->parent)
        chain.push_back(t);
    std::vector<const MemberInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const MemberInfo& m : (*it)->members)
            out.push_back(&m);
    return out;
}

const MemberInfo* TypeInfo::member(const QString& name) const
{
    for (const TypeInfo* t = this; t; t = t->parent)
        for (const MemberInfo& m : t->members)
            if (m.name == name)
                return &m;
    return nullptr;
}

namespace {

struct BuiltinTable {
    QHash<QString, TypeInfo> byName;
    BuiltinTable()
    {
        const std::pair<const char*, Builtin> rows[] = {
            {"string", Builtin::String},        {"WideString", Builtin::WideString},
            {"Integer", Builtin::Integer},      {"Int64", Builtin::Int64},
            {"SmallInt", Builtin::SmallInt},    {"Byte", Builtin::Byte},
            {"Double", Builtin::Double},        {"Boolean", Builtin::Boolean},
            {"TXSDateTime", Builtin::DateTime}, {"TXSDecimal", Builtin::Decimal},
            {"Variant", Builtin::Variant},      {"IXMLDocument", Builtin::XmlDocument},
        };
        for (const auto& [name, b] : rows) {
            TypeInfo t;
            t.name = QString::fromLatin1(name);
            t.kind = TypeKind::Builtin;
            t.builtin = b;
            byName.insert(t.name, t);
        }
    }
};

const BuiltinTable& builtins()
{
    static const BuiltinTable table;
    return table;
}

}  // namespace

const TypeInfo* builtinType(const QString& name)
{
    const auto& t = builtins().byName;
    const auto it = t.constFind(name);
    return it == t.constEnd() ? nullptr : &it.value();
}

QString namespaceProblem(const QString& uri)
{
    for (const QChar c : uri) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            continue;  // an IRI may hold any letter
        const bool fits = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                          || QStringView(u"-._~:/?#[]@!$'()*+,;=%").contains(c);
        if (!fits)
            return u < 0x20 || u == 0x7f ? QStringLiteral("contém um caractere de controle")
                                         : QStringLiteral("contém o caractere '%1'").arg(c);
    }
    return QString();
}

QString xsdName(Builtin b)
{
    switch (b) {
    case Builtin::String:
    case Builtin::WideString: return QStringLiteral("string");
    case Builtin::Integer: return QStringLiteral("int");
    case Builtin::Int64: return QStringLiteral("long");
    case Builtin::SmallInt: return QStringLiteral("short");
    case Builtin::Byte: return QStringLiteral("unsignedByte");
    case Builtin::Double: return QStringLiteral("double");
    case Builtin::Boolean: return QStringLiteral("boolean");
    case Builtin::DateTime: return QStringLiteral("dateTime");
    case Builtin::Decimal: return QStringLiteral("decimal");
    case Builtin::Variant: return QStringLiteral("anyType");
    case Builtin::XmlDocument: return QStringLiteral("anyType");
    case Builtin::None: break;
    }
    return QString();
}

const OperationInfo* InterfaceInfo::operation(const QString& name) const
{
    for (const OperationInfo& op : operations)
        if (op.name == name)
            return &op;
    return nullptr;
}

std::map<QString, QString> parseProperties(const QString& text)
{
    std::map<QString, QString> out;
    const QString t = text.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        return out;
    static const QRegularExpression pair(QStringLiteral(R"(\s*(\w+)\s*=\s*"([^"]*)\"\s*(,|$))"));
    const QString body = t.mid(1, t.size() - 2);
    qsizetype pos = 0;
    while (pos < body.size()) {
        const auto m = pair.match(body, pos, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return {};
        out[m.captured(1)] = m.captured(2);
        pos = m.capturedEnd();
    }
    return out;
}

QString formatProperties(const std::vector<std::pair<QString, QString>>& keyValues)
{
    if (keyValues.empty())
        return QString();
    QStringList parts;
    for (const auto& [k, v] : keyValues)
        parts << QStringLiteral("%1=\"%2\"").arg(k, v);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace platform::soap
