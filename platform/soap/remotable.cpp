#include "platform/soap/remotable.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <stdexcept>

namespace platform::soap {
namespace {

std::function<void(const Remotable&)>& observer()
{
    static std::function<void(const Remotable&)> o;
    return o;
}

bool isObjectArray(const TypeInfo* t) { return t->isArray() && t->itemType && t->itemType->isClass(); }
bool isPlainArray(const TypeInfo* t) { return t->isArray() && t->itemType && !t->itemType->isClass(); }
bool isClass(const TypeInfo* t) { return t->isClass(); }
bool isDocument(const TypeInfo* t) { return t->builtin == Builtin::XmlDocument; }
bool isPlain(const TypeInfo* t)
{
    return t->kind == TypeKind::Enumeration || t->kind == TypeKind::Alias
           || (t->kind == TypeKind::Builtin && t->builtin != Builtin::XmlDocument);
}

}  // namespace

std::optional<XSDateTime> XSDateTime::fromXml(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^-?\d{4,}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:[0-5]\d(\.\d+)?(Z|[+-](0\d|1[0-4]):[0-5]\d)?$)"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    XSDateTime d;
    d.text_ = t;
    return d;
}

std::optional<XSDecimal> XSDecimal::fromXml(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString whole = m.captured(2);
    QString frac = m.captured(3);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (frac.endsWith(u'0'))
        frac.chop(1);
    const bool zero = whole == QLatin1String("0") && frac.isEmpty();
    XSDecimal d;
    d.text_ = (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + whole
              + (frac.isEmpty() ? QString() : u'.' + frac);
    return d;
}

Remotable::Remotable(const TypeInfo& type) : type_(&type)
{
    if (!type.isClass())
        throw std::invalid_argument("not a contract class: " + type.name.toStdString());
    members_ = type.allMembers();
    slots_.resize(members_.size());
}

Remotable::~Remotable()
{
    if (observer())
        observer()(*this);
    // Members the class declares itself first, then those of each parent in turn.
    const size_t total = members_.size();
    size_t end = total;
    for (const TypeInfo* t = type_; t; t = t->parent) {
        const size_t begin = end - t->members.size();
        for (size_t i = begin; i < end; ++i) {
            for (RemotablePtr& item : slots_[i].objects) {
                RemotablePtr taken = std::move(item);  // slot emptied before the object goes
                taken.reset();
            }
            slots_[i].objects.clear();
        }
        for (size_t i = begin; i < end; ++i) {
            RemotablePtr taken = std::move(slots_[i].object);
            taken.reset();
        }
        end = begin;
    }
}

size_t Remotable::indexOf(const QString& member) const
{
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i]->name == member)
            return i;
    throw std::invalid_argument("no member " + member.toStdString() + " in " + type_->name.toStdString());
}

Remotable::Slot& Remotable::slotFor(const QString& member, const char* expecting, bool (*accepts)(const TypeInfo*))
{
    const size_t i = indexOf(member);
    if (!accepts(members_[i]->type))
        throw std::invalid_argument("member " + member.toStdString() + " of " + type_->name.toStdString() + " is not "
                                    + expecting);
    return slots_[i];
}

void Remotable::mark(size_t index)
{
    if (members_[index]->optional())
        slots_[index].specified = true;
}

void Remotable::setValue(const QString& member, Scalar value)
{
    Slot& s = slotFor(member, "a plain value", isPlain);
    const TypeInfo* t = members_[indexOf(member)]->type;
    if (t->kind == TypeKind::Enumeration && !std::holds_alternative<std::monostate>(value)) {
        const QString* name = std::get_if<QString>(&value);
        if (!name || !t->values.contains(*name))
            throw std::invalid_argument("not a value of " + t->name.toStdString());
    }
    s.value = std::move(value);
    mark(indexOf(member));
}

RemotablePtr Remotable::setObject(const QString& member, RemotablePtr object)
{
    Slot& s = slotFor(member, "an object", isClass);
    const TypeInfo* t = members_[indexOf(member)]->type;
    if (object && !object->type().derivesFrom(t))
        throw std::invalid_argument("object of " + object->type().name.toStdString() + " for member of "
                                    + t->name.toStdString());
    RemotablePtr previous = std::move(s.object);
    s.object = std::move(object);
    mark(indexOf(member));
    return previous;
}

std::vector<RemotablePtr> Remotable::setObjects(const QString& member, std::vector<RemotablePtr> items)
{
    Slot& s = slotFor(member, "an array of objects", isObjectArray);
    const TypeInfo* itemType = members_[indexOf(member)]->type->itemType;
    for (const RemotablePtr& item : items)
        if (item && !item->type().derivesFrom(itemType))
            throw std::invalid_argument("item of " + item->type().name.toStdString() + " for array of "
                                        + itemType->name.toStdString());
    std::vector<RemotablePtr> previous = std::move(s.objects);
    s.objects = std::move(items);
    mark(indexOf(member));
    return previous;
}

void Remotable::setItems(const QString& member, std::vector<Scalar> items)
{
    Slot& s = slotFor(member, "an array of plain values", isPlainArray);
    s.items = std::move(items);
    mark(indexOf(member));
}

void copyCurrentElement(QXmlStreamReader& r, QXmlStreamWriter& w)
{
    // Written with the prefixes as read. Every prefix the copy uses is declared inside the
    // copy, where it is first needed, so the copy stands alone wherever it is put.
    std::vector<std::vector<QString>> scopes;
    const auto declared = [&scopes](const QString& prefix) {
        for (const auto& s : scopes)
            if (std::find(s.begin(), s.end(), prefix) != s.end())
                return true;
        return false;
    };
    do {
        if (r.isStartElement()) {
            std::vector<QString> here;
            std::vector<std::pair<QString, QString>> decls;  // prefix, URI
            const auto declare = [&](const QString& prefix, const QString& uri) {
                if (prefix == QLatin1String("xml") || declared(prefix)
                    || std::find(here.begin(), here.end(), prefix) != here.end())
                    return;
                here.push_back(prefix);
                decls.emplace_back(prefix, uri);
            };
            for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations())
                declare(d.prefix().toString(), d.namespaceUri().toString());
            declare(r.prefix().toString(), r.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                if (!a.prefix().isEmpty())
                    declare(a.prefix().toString(), a.namespaceUri().toString());
            w.writeStartElement(r.qualifiedName().toString());
            for (const auto& [prefix, uri] : decls)
                w.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, uri);
            for (const QXmlStreamAttribute& a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            scopes.push_back(std::move(here));
        } else if (r.isEndElement()) {
            w.writeEndElement();
            scopes.pop_back();
            if (scopes.empty())
                return;
        } else if ((r.isCharacters() || r.isCDATA()) && !r.isWhitespace()) {
            w.writeCharacters(r.text().toString());
        }
        r.readNext();
    } while (!r.atEnd() && !r.hasError());
}

QString canonicalDocument(const QString& xml)
{
    if (xml.isEmpty())
        return xml;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        throw std::invalid_argument("not an XML document: " + r.errorString().toStdString());
    QString out;
    QXmlStreamWriter w(&out);
    copyCurrentElement(r, w);
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    if (r.hasError())
        throw std::invalid_argument("not an XML document: " + r.errorString().toStdString());
    return out;
}

void Remotable::setDocument(const QString& member, const QString& xml)
{
    Slot& s = slotFor(member, "an XML document", isDocument);
    s.document = canonicalDocument(xml);
    mark(indexOf(member));
}

bool Remotable::specified(const QString& member) const { return slots_[indexOf(member)].specified; }

bool Remotable::stored(const QString& member) const
{
    const size_t i = indexOf(member);
    return members_[i]->optional() ? slots_[i].specified : true;
}

const Scalar& Remotable::value(const QString& member) const { return slots_[indexOf(member)].value; }
Remotable* Remotable::object(const QString& member) const { return slots_[indexOf(member)].object.get(); }
const std::vector<RemotablePtr>& Remotable::objects(const QString& member) const
{
    return slots_[indexOf(member)].objects;
}
const std::vector<Scalar>& Remotable::items(const QString& member) const { return slots_[indexOf(member)].items; }
QString Remotable::document(const QString& member) const { return slots_[indexOf(member)].document; }

bool Remotable::equals(const Remotable& other) const
{
    if (type_ != other.type_)
        return false;
    const auto same = [](const RemotablePtr& a, const RemotablePtr& b) {
        return (!a && !b) || (a && b && a->equals(*b));
    };
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& a = slots_[i];
        const Slot& b = other.slots_[i];
        if (a.specified != b.specified || a.value != b.value || a.items != b.items || a.document != b.document
            || !same(a.object, b.object) || a.objects.size() != b.objects.size())
            return false;
        for (size_t k = 0; k < a.objects.size(); ++k)
            if (!same(a.objects[k], b.objects[k]))
                return false;
    }
    return true;
}

void Remotable::setDestructionObserver(std::function<void(const Remotable&)> o) { observer() = std::move(o); }

}  // namespace platform::soap
