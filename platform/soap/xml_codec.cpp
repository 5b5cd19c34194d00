#include "platform/soap/xml_codec.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

namespace platform::soap {
namespace {

const QString kZeroDateTime = QStringLiteral("1899-12-30T00:00:00");

QString memberNamespace(const TypeInfo& owner, const MemberInfo& m, const TypeRegistry& reg)
{
    if (m.flags & kUnqualified)
        return QString();
    // The class that declares the member.
    for (const TypeInfo* t = &owner; t; t = t->parent)
        for (const MemberInfo& own : t->members)
            if (&own == &m) {
                const auto x = reg.xmlNameOf(t);
                return x ? x->nameSpace : QString();
            }
    return QString();
}

const TypeInfo* declaringClass(const TypeInfo& owner, const MemberInfo& m)
{
    for (const TypeInfo* t = &owner; t; t = t->parent)
        for (const MemberInfo& own : t->members)
            if (&own == &m)
                return t;
    return &owner;
}

QString itemNameOf(const TypeInfo& owner, const MemberInfo& m, const TypeRegistry& reg)
{
    const QString n = reg.itemName(declaringClass(owner, m), m.name);
    return n.isEmpty() ? kDefaultItemName : n;
}

QString arrayNamespace(const TypeInfo& array, const TypeRegistry& reg)
{
    const auto x = reg.xmlNameOf(&array);
    return x ? x->nameSpace : QString();
}

void writeNil(QXmlStreamWriter& w, const QString& ns, const QString& name)
{
    w.writeStartElement(ns, name);
    w.writeAttribute(kXsiNamespace, QStringLiteral("nil"), QStringLiteral("true"));
    w.writeEndElement();
}

QString variantXsdType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return QStringLiteral("boolean");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QStringLiteral("long");
    case QMetaType::Double: return QStringLiteral("double");
    default: return QStringLiteral("string");
    }
}

// Text of a plain value; nullopt when there is nothing to write.
std::optional<QString> scalarText(const TypeInfo& t, const Scalar& v)
{
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 17);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto* dt = std::get_if<XSDateTime>(&v))
        return dt->toXml();
    if (const auto* dec = std::get_if<XSDecimal>(&v))
        return dec->toXml();
    if (const auto* var = std::get_if<QVariant>(&v)) {
        if (var->typeId() == QMetaType::Bool)
            return var->toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (var->typeId() == QMetaType::Double)
            return QString::number(var->toDouble(), 'g', 17);
        return var->isNull() ? std::optional<QString>() : var->toString();
    }
    Q_UNUSED(t);
    return std::nullopt;
}

// What a member that is always stored says when nothing was assigned to it.
std::optional<QString> defaultText(const TypeInfo& t)
{
    switch (t.builtin) {
    case Builtin::Integer:
    case Builtin::Int64:
    case Builtin::SmallInt:
    case Builtin::Byte:
    case Builtin::Double:
    case Builtin::Decimal: return QStringLiteral("0");
    case Builtin::Boolean: return QStringLiteral("false");
    case Builtin::DateTime: return kZeroDateTime;
    case Builtin::String:
    case Builtin::WideString: return QString();
    default: break;
    }
    if (t.kind == TypeKind::Alias)
        return QString();
    if (t.kind == TypeKind::Enumeration && !t.values.isEmpty())
        return t.values.front();
    return std::nullopt;
}

void writeScalar(QXmlStreamWriter& w, const QString& ns, const QString& name, const TypeInfo& t, const Scalar& v,
                 bool nillable)
{
    std::optional<QString> text = scalarText(t, v);
    if (!text && nillable) {
        writeNil(w, ns, name);
        return;
    }
    if (!text)
        text = defaultText(t);
    w.writeStartElement(ns, name);
    if (t.builtin == Builtin::Variant) {
        const QVariant* var = std::get_if<QVariant>(&v);
        w.writeAttribute(kXsiNamespace, QStringLiteral("type"),
                         QStringLiteral("xs:") + (var ? variantXsdType(*var) : QStringLiteral("string")));
    }
    w.writeCharacters(text.value_or(QString()));
    w.writeEndElement();
}

void copyDocument(QXmlStreamWriter& w, const QString& xml)
{
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        throw XmlError(QStringLiteral("documento XML inválido: %1").arg(r.errorString()).toStdString());
    copyCurrentElement(r, w);
}

void writeMembers(QXmlStreamWriter& w, const Remotable& o, const TypeRegistry& reg);

void writeObjectElement(QXmlStreamWriter& w, const Remotable& o, const TypeInfo& declared, const QString& ns,
                        const QString& name, const TypeRegistry& reg)
{
    w.writeStartElement(ns, name);
    if (&o.type() != &declared) {
        const auto x = reg.xmlNameOf(&o.type());
        if (!x)
            throw XmlError(QStringLiteral("tipo %1 não registrado").arg(o.type().name).toStdString());
        const QString prefix = QStringLiteral("t");
        w.writeNamespace(x->nameSpace, prefix);
        w.writeAttribute(kXsiNamespace, QStringLiteral("type"), prefix + u':' + x->name);
    }
    writeMembers(w, o, reg);
    w.writeEndElement();
}

void writeMembers(QXmlStreamWriter& w, const Remotable& o, const TypeRegistry& reg)
{
    const TypeInfo& type = o.type();
    for (const MemberInfo* m : type.allMembers()) {
        if (!o.stored(m->name))
            continue;
        const QString ns = memberNamespace(type, *m, reg);
        const bool nillable = m->flags & kNillable;
        const TypeInfo& mt = *m->type;
        if (mt.builtin == Builtin::XmlDocument) {
            const QString doc = o.document(m->name);
            if (doc.isEmpty()) {
                if (nillable)
                    writeNil(w, ns, m->name);
                continue;
            }
            copyDocument(w, doc);
        } else if (mt.isClass()) {
            const Remotable* child = o.object(m->name);
            if (!child) {
                if (nillable)
                    writeNil(w, ns, m->name);
                continue;
            }
            writeObjectElement(w, *child, mt, ns, m->name, reg);
        } else if (mt.isArray()) {
            const TypeInfo& item = *mt.itemType;
            const QString itemName = itemNameOf(type, *m, reg);
            const bool unbounded = m->flags & kUnbounded;
            const QString itemNs = unbounded ? ns : arrayNamespace(mt, reg);
            const QString elementName = unbounded
                                            ? (reg.itemName(declaringClass(type, *m), m->name).isEmpty() ? m->name
                                                                                                         : itemName)
                                            : itemName;
            const size_t count = item.isClass() ? o.objects(m->name).size() : o.items(m->name).size();
            if (!unbounded) {
                if (count == 0 && nillable) {
                    writeNil(w, ns, m->name);
                    continue;
                }
                w.writeStartElement(ns, m->name);
            }
            for (size_t i = 0; i < count; ++i) {
                if (item.isClass()) {
                    const Remotable* it = o.objects(m->name)[i].get();
                    if (it)
                        writeObjectElement(w, *it, item, itemNs, elementName, reg);
                    else
                        writeNil(w, itemNs, elementName);
                } else {
                    writeScalar(w, itemNs, elementName, item, o.items(m->name)[i], true);
                }
            }
            if (!unbounded)
                w.writeEndElement();
        } else {
            writeScalar(w, ns, m->name, mt, o.value(m->name), nillable);
        }
    }
}

// ---- reading

[[noreturn]] void fail(const QXmlStreamReader& r, const QString& what)
{
    throw XmlError(
        QStringLiteral("linha %1, coluna %2: %3").arg(r.lineNumber()).arg(r.columnNumber()).arg(what).toStdString());
}

// A message nests its objects a few levels deep and carries a handful of attributes per
// element; these bounds are far above any contract's and keep a hostile document from
// exhausting the stack or the reader's attribute checks, which grow with the square of the
// attributes of one element.
constexpr int kMaxDepth = 100;         // objects inside objects
constexpr int kMaxElementDepth = 256;  // elements inside elements (array wrappers and values too)
constexpr int kMaxAttributes = 256;

[[noreturn]] void failAt(QByteArrayView xml, qsizetype offset, const QString& what)
{
    const QByteArrayView before = xml.first(std::min(offset, xml.size()));
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    throw XmlError(QStringLiteral("linha %1, coluna %2: %3").arg(line).arg(column).arg(what).toStdString());
}

// One pass over the text before the reader sees it: the nesting depth and the attributes of
// each element within bounds, and no document type declaration (a message has none, and its
// entities could expand a small text into a large one).
void checkLimits(QByteArrayView xml)
{
    const qsizetype n = xml.size();
    const auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = xml.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = xml.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n)
            break;
        i = lt + 1;
        const QByteArrayView rest = xml.sliced(i);
        if (rest.startsWith("!--")) {
            i = skipPast(i + 3, "-->");
        } else if (rest.startsWith("![CDATA[")) {
            i = skipPast(i + 8, "]]>");
        } else if (rest.startsWith("!")) {
            failAt(xml, lt, QStringLiteral("declarações de tipo de documento (DTD) não são aceitas"));
        } else if (rest.startsWith("?")) {
            i = skipPast(i + 1, "?>");
        } else if (rest.startsWith("/")) {
            --depth;
            i = skipPast(i + 1, ">");
        } else {
            int attributes = 0;
            char quote = 0;
            bool empty = false;
            for (; i < n; ++i) {
                const char c = xml[i];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > kMaxAttributes)
                        failAt(xml, lt, QStringLiteral("elemento com mais de %1 atributos").arg(kMaxAttributes));
                } else if (c == '>') {
                    empty = xml[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            if (!empty && ++depth > kMaxElementDepth)
                failAt(xml, lt, QStringLiteral("elementos aninhados em mais de %1 níveis").arg(kMaxElementDepth));
        }
    }
}

bool isNil(const QXmlStreamReader& r)
{
    const QStringView v = r.attributes().value(kXsiNamespace, QStringLiteral("nil"));
    return v == QLatin1String("true") || v == QLatin1String("1");
}

Scalar parseScalar(QXmlStreamReader& r, const TypeInfo& t, const QString& text)
{
    bool ok = true;
    switch (t.builtin) {
    case Builtin::Integer:
    case Builtin::Int64:
    case Builtin::SmallInt:
    case Builtin::Byte: {
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok)
            fail(r, QStringLiteral("\"%1\" não é um número inteiro").arg(text));
        // The XSD type each is declared as: int, short, unsignedByte; long takes all.
        const auto [low, high] = t.builtin == Builtin::Integer    ? std::pair<qint64, qint64>(INT32_MIN, INT32_MAX)
                                 : t.builtin == Builtin::SmallInt ? std::pair<qint64, qint64>(INT16_MIN, INT16_MAX)
                                 : t.builtin == Builtin::Byte     ? std::pair<qint64, qint64>(0, UINT8_MAX)
                                                                  : std::pair<qint64, qint64>(INT64_MIN, INT64_MAX);
        if (v < low || v > high)
            fail(r, QStringLiteral("%1 fora do intervalo de %2 (%3 a %4)")
                        .arg(v)
                        .arg(xsdName(t.builtin))
                        .arg(low)
                        .arg(high));
        return v;
    }
    case Builtin::Double: {
        const double v = text.trimmed().toDouble(&ok);
        if (!ok)
            fail(r, QStringLiteral("\"%1\" não é um número").arg(text));
        return v;
    }
    case Builtin::Boolean: {
        const QString s = text.trimmed();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        fail(r, QStringLiteral("\"%1\" não é um valor lógico").arg(text));
    }
    case Builtin::DateTime: {
        const auto v = XSDateTime::fromXml(text);
        if (!v)
            fail(r, QStringLiteral("\"%1\" não é uma data e hora").arg(text));
        return *v;
    }
    case Builtin::Decimal: {
        const auto v = XSDecimal::fromXml(text);
        if (!v)
            fail(r, QStringLiteral("\"%1\" não é um número decimal").arg(text));
        return *v;
    }
    default: break;
    }
    if (t.kind == TypeKind::Enumeration && !t.values.contains(text))
        fail(r, QStringLiteral("\"%1\" não é um valor de %2").arg(text, t.name));
    return text;
}

Scalar readScalar(QXmlStreamReader& r, const TypeInfo& t)
{
    if (isNil(r)) {
        r.skipCurrentElement();
        return std::monostate();
    }
    if (t.builtin == Builtin::Variant) {
        const QString xsiType = r.attributes().value(kXsiNamespace, QStringLiteral("type")).toString();
        const QString text = r.readElementText();
        const QString local = xsiType.mid(xsiType.indexOf(u':') + 1);
        if (local == QLatin1String("boolean"))
            return QVariant(text == QLatin1String("true") || text == QLatin1String("1"));
        if (local == QLatin1String("long") || local == QLatin1String("int"))
            return QVariant(text.toLongLong());
        if (local == QLatin1String("double"))
            return QVariant(text.toDouble());
        return QVariant(text);
    }
    const QString text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (r.hasError())
        fail(r, r.errorString());
    return parseScalar(r, t, text);
}

QString captureElement(QXmlStreamReader& r)
{
    QString out;
    QXmlStreamWriter w(&out);
    copyCurrentElement(r, w);
    if (r.hasError())
        fail(r, r.errorString());
    return out;
}

const TypeInfo* resolveXsiType(QXmlStreamReader& r, const TypeInfo& declared, const TypeRegistry& reg)
{
    const QString xsiType = r.attributes().value(kXsiNamespace, QStringLiteral("type")).toString();
    if (xsiType.isEmpty())
        return &declared;
    const qsizetype colon = xsiType.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : xsiType.left(colon);
    const QString local = xsiType.mid(colon + 1);
    // The reader shows the declarations of the current element only; the writer puts the
    // prefix there. A prefix declared further up leaves the namespace unknown, and the
    // class is then looked for by its XML name within the declared class's family.
    QString uri;
    for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations())
        if (d.prefix() == prefix)
            uri = d.namespaceUri().toString();
    // The first registration may belong to another unit: prefer a class of the declared family.
    if (const TypeInfo* t = reg.typeOf(uri, local); t && t->derivesFrom(&declared))
        return t;
    for (const TypeRegistration& reg1 : reg.registrations())
        if ((uri.isEmpty() || reg1.nameSpace == uri) && reg1.xmlName() == local && reg1.type->derivesFrom(&declared))
            return reg1.type;
    fail(r, QStringLiteral("xsi:type \"%1\" não deriva de %2").arg(xsiType, declared.name));
}

RemotablePtr readObjectAs(QXmlStreamReader& r, const TypeInfo& type, const TypeRegistry& reg, int depth);

// The items of an unbounded member, one element each, gathered while its repetitions follow
// one another and stored once (storing them one by one would copy the list for each).
struct Repetitions {
    const MemberInfo* member = nullptr;
    std::vector<RemotablePtr> objects;
    std::vector<Scalar> scalars;

    void flush(Remotable& o)
    {
        if (!member)
            return;
        if (member->type->itemType->isClass()) {
            std::vector<RemotablePtr> items = o.setObjects(member->name, {});
            std::move(objects.begin(), objects.end(), std::back_inserter(items));
            o.setObjects(member->name, std::move(items));
        } else {
            std::vector<Scalar> items = o.items(member->name);
            std::move(scalars.begin(), scalars.end(), std::back_inserter(items));
            o.setItems(member->name, std::move(items));
        }
        member = nullptr;
        objects.clear();
        scalars.clear();
    }
};

void readMembers(QXmlStreamReader& r, Remotable& o, const TypeRegistry& reg, int depth)
{
    if (depth > kMaxDepth)
        fail(r, QStringLiteral("objetos aninhados em mais de %1 níveis").arg(kMaxDepth));
    const TypeInfo& type = o.type();
    const auto members = type.allMembers();
    size_t next = 0;
    Repetitions repeated;
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        const QString ns = r.namespaceUri().toString();
        // Elements follow member order: look from the last member read onwards.
        const MemberInfo* m = nullptr;
        for (size_t i = next; i < members.size() && !m; ++i) {
            const MemberInfo* c = members[i];
            const bool unbounded = (c->flags & kUnbounded) && c->type->isArray();
            const QString element = unbounded ? (reg.itemName(declaringClass(type, *c), c->name).isEmpty()
                                                     ? c->name
                                                     : reg.itemName(declaringClass(type, *c), c->name))
                                              : c->name;
            const bool isReference = c->type->builtin == Builtin::XmlDocument && (c->flags & kReference);
            if ((isReference && element == name) || (element == name && memberNamespace(type, *c, reg) == ns)) {
                m = c;
                next = unbounded ? i : i + 1;
            }
        }
        if (!m)
            fail(r, QStringLiteral("elemento inesperado {%1}%2 em %3").arg(ns, name, type.name));
        if (repeated.member != m)
            repeated.flush(o);
        const TypeInfo& mt = *m->type;
        if (mt.builtin == Builtin::XmlDocument) {
            o.setDocument(m->name, isNil(r) ? (r.skipCurrentElement(), QString()) : captureElement(r));
        } else if (mt.isClass()) {
            if (isNil(r)) {
                r.skipCurrentElement();
                o.setObject(m->name, nullptr);
            } else {
                o.setObject(m->name, readObjectAs(r, mt, reg, depth + 1));
            }
        } else if (mt.isArray()) {
            const TypeInfo& item = *mt.itemType;
            if (m->flags & kUnbounded) {
                // Each repetition is one item, appended to those read so far.
                repeated.member = m;
                if (item.isClass())
                    repeated.objects.push_back(isNil(r) ? (r.skipCurrentElement(), nullptr)
                                                        : readObjectAs(r, item, reg, depth + 1));
                else
                    repeated.scalars.push_back(readScalar(r, item));
                continue;
            }
            if (isNil(r)) {
                r.skipCurrentElement();
                if (item.isClass())
                    o.setObjects(m->name, {});
                else
                    o.setItems(m->name, {});
                continue;
            }
            const QString itemName = itemNameOf(type, *m, reg);
            std::vector<RemotablePtr> objects;
            std::vector<Scalar> scalars;
            while (r.readNextStartElement()) {
                if (r.name() != itemName)
                    fail(r, QStringLiteral("item \"%1\" onde se esperava \"%2\"").arg(r.name().toString(), itemName));
                if (item.isClass())
                    objects.push_back(isNil(r) ? (r.skipCurrentElement(), nullptr)
                                               : readObjectAs(r, item, reg, depth + 1));
                else
                    scalars.push_back(readScalar(r, item));
            }
            if (item.isClass())
                o.setObjects(m->name, std::move(objects));
            else
                o.setItems(m->name, std::move(scalars));
        } else {
            o.setValue(m->name, readScalar(r, mt));
        }
    }
    if (r.hasError())
        fail(r, r.errorString());
    repeated.flush(o);
}

RemotablePtr readObjectAs(QXmlStreamReader& r, const TypeInfo& declared, const TypeRegistry& reg, int depth)
{
    const TypeInfo* actual = resolveXsiType(r, declared, reg);
    auto o = std::make_unique<Remotable>(*actual);
    readMembers(r, *o, reg, depth);
    return o;
}

// ---- samples

void fillSample(Remotable& o, int depth, std::set<const TypeInfo*>& path, int& counter);

Scalar sampleScalar(const TypeInfo& t, const QString& hint, int& counter)
{
    ++counter;
    switch (t.builtin) {
    case Builtin::String:
    case Builtin::WideString: return QStringLiteral("%1 nº %2 — ação").arg(hint).arg(counter);
    case Builtin::Integer:
    case Builtin::Int64: return qint64(1000 + counter);
    case Builtin::SmallInt: return qint64(counter % 30000);
    case Builtin::Byte: return qint64(counter % 250);
    case Builtin::Double: return 0.25 + counter;
    case Builtin::Boolean: return counter % 2 == 0;
    case Builtin::DateTime:
        return *XSDateTime::fromXml(
            QStringLiteral("2026-12-%1T08:30:00-03:00").arg(1 + counter % 28, 2, 10, QLatin1Char('0')));
    case Builtin::Decimal: return *XSDecimal::fromXml(QStringLiteral("%1.25").arg(counter));
    case Builtin::Variant: return QVariant(QStringLiteral("variante %1").arg(counter));
    default: break;
    }
    if (t.kind == TypeKind::Enumeration && !t.values.isEmpty())
        return t.values.at(counter % t.values.size());
    if (t.kind == TypeKind::Alias)
        return QStringLiteral("%1 %2").arg(hint).arg(counter);
    return std::monostate();
}

void fillSample(Remotable& o, int depth, std::set<const TypeInfo*>& path, int& counter)
{
    path.insert(&o.type());
    for (const MemberInfo* m : o.type().allMembers()) {
        const TypeInfo& mt = *m->type;
        if (mt.builtin == Builtin::XmlDocument) {
            o.setDocument(m->name,
                          QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" id=\"amostra\"/>"));
        } else if (mt.isClass()) {
            if (depth > 0 && !path.count(&mt)) {
                auto child = std::make_unique<Remotable>(mt);
                fillSample(*child, depth - 1, path, counter);
                o.setObject(m->name, std::move(child));
            } else if (m->flags & kNillable) {
                o.setObject(m->name, nullptr);
            }
        } else if (mt.isArray()) {
            const TypeInfo& item = *mt.itemType;
            if (item.isClass()) {
                std::vector<RemotablePtr> items;
                if (depth > 0 && !path.count(&item)) {
                    for (int k = 0; k < 2; ++k) {
                        items.push_back(std::make_unique<Remotable>(item));
                        fillSample(*items.back(), depth - 1, path, counter);
                    }
                }
                if (!items.empty() || (m->flags & kNillable) || !(m->flags & kOptional))
                    o.setObjects(m->name, std::move(items));
            } else {
                o.setItems(m->name, {sampleScalar(item, m->name, counter), sampleScalar(item, m->name, counter)});
            }
        } else {
            o.setValue(m->name, sampleScalar(mt, m->name, counter));
        }
    }
    path.erase(&o.type());
}

}  // namespace

void writeObject(QXmlStreamWriter& writer, const Remotable& object, const QString& nameSpace, const QString& name,
                 const TypeRegistry& registry)
{
    writeObjectElement(writer, object, object.type(), nameSpace, name, registry);
}

RemotablePtr readObject(QXmlStreamReader& reader, const TypeInfo& type, const TypeRegistry& registry)
{
    return readObjectAs(reader, type, registry, 1);
}

QByteArray toXml(const Remotable& object, const TypeRegistry& registry)
{
    const auto x = registry.xmlNameOf(&object.type());
    if (!x)
        throw XmlError(QStringLiteral("tipo %1 não registrado").arg(object.type().name).toStdString());
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(kXsiNamespace, QStringLiteral("xsi"));
    w.writeNamespace(kXsdNamespace, QStringLiteral("xs"));
    writeObject(w, object, x->nameSpace, x->name, registry);
    w.writeEndDocument();
    return out;
}

RemotablePtr fromXml(const QByteArray& xml, const TypeInfo& type, const TypeRegistry& registry)
{
    const auto x = registry.xmlNameOf(&type);
    if (!x)
        throw XmlError(QStringLiteral("tipo %1 não registrado").arg(type.name).toStdString());
    checkLimits(xml);
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        fail(r, r.hasError() ? r.errorString() : QStringLiteral("documento vazio"));
    if (r.name() != x->name || r.namespaceUri() != x->nameSpace)
        fail(r, QStringLiteral("elemento raiz {%1}%2, esperado {%3}%4")
                    .arg(r.namespaceUri().toString(), r.name().toString(), x->nameSpace, x->name));
    RemotablePtr o = readObjectAs(r, type, registry, 1);
    // After the root only comments, processing instructions and blanks may follow.
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError() || r.isStartElement() || (r.isCharacters() && !r.isWhitespace()))
            fail(r, QStringLiteral("conteúdo depois do elemento raiz"));
    }
    return o;
}

RemotablePtr sampleObject(const TypeInfo& type, int depth)
{
    auto o = std::make_unique<Remotable>(type);
    std::set<const TypeInfo*> path;
    int counter = 0;
    fillSample(*o, depth, path, counter);
    return o;
}

}  // namespace platform::soap
