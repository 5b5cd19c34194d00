#pragma once
// XML Schema and WSDL 1.1 from the registries.
//
// schemasFor: one schema per namespace for the types reachable from the given ones (their
// members, items and bases), each importing the others it uses by file name, so a message
// can be checked with any schema validator. wsdlFor: a port's WSDL with those schemas
// inline, its messages, port type, SOAP binding (document/literal, or rpc for ports without
// the document option) and service.

#include "platform/soap/invocation_registry.h"
#include "platform/soap/type_registry.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform::soap {

struct SchemaDocument {
    QString nameSpace;
    QString fileName;  // "schema1.xsd", ...: what the other schemas import
    QByteArray xsd;
};

std::vector<SchemaDocument> schemasFor(const std::vector<const TypeInfo*>& roots,
                                       const TypeRegistry& registry = RemClassRegistry());

// The file of the schemas that declares type's global element; empty when not among them.
QString schemaFileOf(const std::vector<SchemaDocument>& schemas, const TypeInfo& type,
                     const TypeRegistry& registry = RemClassRegistry());

// location: the service address written into the port. Throws std::invalid_argument when
// the interface is not registered.
QByteArray wsdlFor(const InterfaceInfo& iface, const QString& location,
                   const InvocationRegistry& invocations = InvRegistry(),
                   const TypeRegistry& types = RemClassRegistry());

}  // namespace platform::soap
