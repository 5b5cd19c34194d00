#pragma once
// Contract objects to XML and back, driven by the registries: member order, stored tests,
// optional, unbounded, nillable and unqualified flags, references to global elements and
// the item names of array members.
//
// A member's element is named after the member, in the namespace of the class that declares
// it (no namespace when unqualified). Array members wrap their items, each named after the
// member's item name ("item" when none is registered) in the array type's namespace; an
// unbounded array member repeats its items in place of the wrapper. A member left empty is
// written as xsi:nil when nillable. An object of a class derived from the member's class
// carries xsi:type.

#include "platform/soap/remotable.h"
#include "platform/soap/type_registry.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace platform::soap {

inline const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kDefaultItemName = QStringLiteral("item");

// A message that does not fit its type. The text says where, in Portuguese.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole object as a document: the root element is the type's XML name in its namespace.
QByteArray toXml(const Remotable& object, const TypeRegistry& registry = RemClassRegistry());
// Reads a document written for type (its root must be the type's XML name and namespace).
RemotablePtr fromXml(const QByteArray& xml, const TypeInfo& type, const TypeRegistry& registry = RemClassRegistry());

// The element for an object, in a writer the caller drives.
void writeObject(QXmlStreamWriter& writer, const Remotable& object, const QString& nameSpace, const QString& name,
                 const TypeRegistry& registry = RemClassRegistry());
// Reads the element the reader stands on (a start element) as an object of type.
RemotablePtr readObject(QXmlStreamReader& reader, const TypeInfo& type,
                        const TypeRegistry& registry = RemClassRegistry());

// A filled object for samples and tests: every member assigned (optional ones marked),
// nested objects down to depth levels, two items per array.
RemotablePtr sampleObject(const TypeInfo& type, int depth = 3);

}  // namespace platform::soap
