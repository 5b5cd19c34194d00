#include "platform/soap/wsdl.h"

#include "platform/soap/xml_codec.h"

#include <QXmlStreamWriter>

#include <map>
#include <set>
#include <stdexcept>

namespace platform::soap {
namespace {

const QString kWsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kSoapBinding = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
const QString kHttpTransport = QStringLiteral("http://schemas.xmlsoap.org/soap/http");

// The class that carries the members of an element class.
const TypeInfo* definingType(const TypeInfo* t)
{
    while (t->elementClass && t->parent)
        t = t->parent;
    return t;
}

// An element declared inside a wrapper element of the port's own schema.
struct WrapperPart {
    QString name;
    const TypeInfo* type = nullptr;
    int flags = 0;
    QString itemName;  // an array's items, when the parameter names them; empty: the type's own
};
struct Wrapper {
    QString name;
    std::vector<WrapperPart> parts;
};

struct Model {
    const TypeRegistry& reg;
    // namespace -> XML name -> defining type, in the order first met
    std::map<QString, std::vector<std::pair<QString, const TypeInfo*>>> types;
    std::map<QString, std::vector<Wrapper>> wrappers;
    // array type -> extra item names needed (members naming their items otherwise)
    std::map<const TypeInfo*, std::set<QString>> itemVariants;
    std::set<const TypeInfo*> seen;

    explicit Model(const TypeRegistry& r) : reg(r) {}

    XmlName nameOf(const TypeInfo* t) const
    {
        const auto x = reg.xmlNameOf(t);
        if (!x)
            throw std::invalid_argument("type not registered: " + t->name.toStdString());
        return *x;
    }

    QString naturalItemName(const TypeInfo* array) const
    {
        const TypeInfo* item = array->itemType;
        if (item->kind == TypeKind::Builtin)
            return xsdName(item->builtin);
        return nameOf(item).name;
    }

    void add(const TypeInfo* t)
    {
        if (!t || t->kind == TypeKind::Builtin)
            return;
        t = definingType(t);
        if (!seen.insert(t).second)
            return;
        const XmlName x = nameOf(t);
        auto& list = types[x.nameSpace];
        bool present = false;
        for (const auto& [name, type] : list)
            present = present || name == x.name;
        if (!present)
            list.emplace_back(x.name, t);
        add(t->parent);
        add(t->itemType);
        for (const MemberInfo& m : t->members) {
            add(m.type);
            if (m.type->isArray() && !(m.flags & kUnbounded)) {
                QString item = reg.itemName(t, m.name);
                if (item.isEmpty())
                    item = kDefaultItemName;
                if (item != naturalItemName(m.type))
                    itemVariants[definingArray(m.type)].insert(item);
            }
        }
    }

    const TypeInfo* definingArray(const TypeInfo* array) const
    {
        const XmlName x = nameOf(array);
        const auto it = types.find(x.nameSpace);
        if (it != types.end())
            for (const auto& [name, type] : it->second)
                if (name == x.name)
                    return type;
        return array;
    }
};

QString variantTypeName(const QString& arrayName, const QString& item) { return arrayName + u'.' + item; }

// The XML writer puts namespace declarations out as they are: a namespace it could not
// write would leave a malformed document behind.
void requireWritable(const QString& uri)
{
    const QString why = namespaceProblem(uri);
    if (!why.isEmpty())
        throw std::invalid_argument(
            QStringLiteral("o espaço de nomes \"%1\" não pode ser escrito: %2").arg(uri, why).toStdString());
}

class SchemaWriter {
public:
    SchemaWriter(const Model& model, const QString& ns, std::map<QString, QString> files)
        : model_(model), ns_(ns), files_(std::move(files))
    {
    }

    void write(QXmlStreamWriter& w, bool withLocations)
    {
        collectPrefixes();
        w.writeStartElement(kXsdNamespace, QStringLiteral("schema"));
        for (const auto& [uri, prefix] : prefixes_)
            w.writeNamespace(uri, prefix);
        w.writeAttribute(QStringLiteral("targetNamespace"), ns_);
        w.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
        for (const auto& [uri, prefix] : prefixes_) {
            if (uri == ns_ || uri == kXsdNamespace)
                continue;
            w.writeStartElement(kXsdNamespace, QStringLiteral("import"));
            w.writeAttribute(QStringLiteral("namespace"), uri);
            if (withLocations && files_.count(uri))
                w.writeAttribute(QStringLiteral("schemaLocation"), files_.at(uri));
            w.writeEndElement();
        }
        if (const auto it = model_.types.find(ns_); it != model_.types.end())
            for (const auto& [name, type] : it->second)
                writeType(w, name, type);
        if (const auto it = model_.wrappers.find(ns_); it != model_.wrappers.end())
            for (const Wrapper& wr : it->second)
                writeWrapper(w, wr);
        w.writeEndElement();
    }

private:
    void use(const TypeInfo* t)
    {
        if (t->kind == TypeKind::Builtin)
            return;
        const QString uri = model_.nameOf(t).nameSpace;
        if (!prefixes_.count(uri))
            prefixes_[uri] = uri == ns_ ? QStringLiteral("tns") : QStringLiteral("q%1").arg(prefixes_.size());
    }

    void collectPrefixes()
    {
        prefixes_[kXsdNamespace] = QStringLiteral("xs");
        prefixes_[ns_] = QStringLiteral("tns");
        if (const auto it = model_.types.find(ns_); it != model_.types.end()) {
            for (const auto& [name, t] : it->second) {
                if (t->parent)
                    use(definingType(t->parent));
                if (t->itemType)
                    use(t->itemType);
                for (const MemberInfo& m : t->members) {
                    use(m.type);
                    if (m.type->isArray())
                        use(m.type->itemType);
                }
            }
        }
        if (const auto it = model_.wrappers.find(ns_); it != model_.wrappers.end())
            for (const Wrapper& wr : it->second)
                for (const WrapperPart& p : wr.parts)
                    if (p.type)
                        use(p.type);
    }

    QString qname(const TypeInfo* t) const
    {
        if (t->kind == TypeKind::Builtin)
            return QStringLiteral("xs:") + xsdName(t->builtin);
        const XmlName x = model_.nameOf(t);
        return prefixes_.at(x.nameSpace) + u':' + x.name;
    }

    void elementAttributes(QXmlStreamWriter& w, int flags) const
    {
        if (flags & kOptional)
            w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        if (flags & kNillable)
            w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        if (flags & kUnqualified)
            w.writeAttribute(QStringLiteral("form"), QStringLiteral("unqualified"));
    }

    void writeItems(QXmlStreamWriter& w, const TypeInfo* array, const QString& itemName) const
    {
        w.writeStartElement(kXsdNamespace, QStringLiteral("sequence"));
        w.writeStartElement(kXsdNamespace, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), itemName);
        w.writeAttribute(QStringLiteral("type"), qname(array->itemType));
        w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
        w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        w.writeEndElement();
        w.writeEndElement();
    }

    void globalElement(QXmlStreamWriter& w, const QString& name) const
    {
        w.writeStartElement(kXsdNamespace, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + name);
        w.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        w.writeEndElement();
    }

    void writeMember(QXmlStreamWriter& w, const TypeInfo* owner, const MemberInfo& m) const
    {
        const TypeInfo* t = m.type;
        if (t->builtin == Builtin::XmlDocument) {
            // A reference to a global element of another vocabulary (an inline schema).
            w.writeStartElement(kXsdNamespace, QStringLiteral("any"));
            w.writeAttribute(QStringLiteral("namespace"), QStringLiteral("##other"));
            w.writeAttribute(QStringLiteral("processContents"), QStringLiteral("skip"));
            if (m.flags & kOptional)
                w.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
            w.writeEndElement();
            return;
        }
        w.writeStartElement(kXsdNamespace, QStringLiteral("element"));
        if (t->isArray() && (m.flags & kUnbounded)) {
            const QString item = model_.reg.itemName(owner, m.name);
            w.writeAttribute(QStringLiteral("name"), item.isEmpty() ? m.name : item);
            w.writeAttribute(QStringLiteral("type"), qname(t->itemType));
            elementAttributes(w, m.flags);
            w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
            w.writeEndElement();
            return;
        }
        w.writeAttribute(QStringLiteral("name"), m.name);
        if (t->isArray()) {
            QString item = model_.reg.itemName(owner, m.name);
            if (item.isEmpty())
                item = kDefaultItemName;
            if (item != model_.naturalItemName(t)) {
                const XmlName x = model_.nameOf(t);
                w.writeAttribute(QStringLiteral("type"),
                                 prefixes_.at(x.nameSpace) + u':' + variantTypeName(x.name, item));
            } else {
                w.writeAttribute(QStringLiteral("type"), qname(t));
            }
        } else {
            w.writeAttribute(QStringLiteral("type"), qname(t));
        }
        elementAttributes(w, m.flags);
        w.writeEndElement();
    }

    void writeType(QXmlStreamWriter& w, const QString& name, const TypeInfo* t) const
    {
        switch (t->kind) {
        case TypeKind::Class: {
            w.writeStartElement(kXsdNamespace, QStringLiteral("complexType"));
            w.writeAttribute(QStringLiteral("name"), name);
            const bool derived = t->parent != nullptr;
            if (derived) {
                w.writeStartElement(kXsdNamespace, QStringLiteral("complexContent"));
                w.writeStartElement(kXsdNamespace, QStringLiteral("extension"));
                w.writeAttribute(QStringLiteral("base"), qname(definingType(t->parent)));
            }
            w.writeStartElement(kXsdNamespace, QStringLiteral("sequence"));
            for (const MemberInfo& m : t->members)
                writeMember(w, t, m);
            w.writeEndElement();
            if (derived) {
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
            globalElement(w, name);
            break;
        }
        case TypeKind::Array: {
            w.writeStartElement(kXsdNamespace, QStringLiteral("complexType"));
            w.writeAttribute(QStringLiteral("name"), name);
            writeItems(w, t, model_.naturalItemName(t));
            w.writeEndElement();
            globalElement(w, name);
            if (const auto it = model_.itemVariants.find(t); it != model_.itemVariants.end()) {
                for (const QString& item : it->second) {
                    w.writeStartElement(kXsdNamespace, QStringLiteral("complexType"));
                    w.writeAttribute(QStringLiteral("name"), variantTypeName(name, item));
                    writeItems(w, t, item);
                    w.writeEndElement();
                }
            }
            break;
        }
        case TypeKind::Enumeration:
        case TypeKind::Alias: {
            w.writeStartElement(kXsdNamespace, QStringLiteral("simpleType"));
            w.writeAttribute(QStringLiteral("name"), name);
            w.writeStartElement(kXsdNamespace, QStringLiteral("restriction"));
            w.writeAttribute(QStringLiteral("base"), QStringLiteral("xs:string"));
            for (const QString& v : t->values) {
                w.writeStartElement(kXsdNamespace, QStringLiteral("enumeration"));
                w.writeAttribute(QStringLiteral("value"), v);
                w.writeEndElement();
            }
            w.writeEndElement();
            w.writeEndElement();
            globalElement(w, name);
            break;
        }
        case TypeKind::Builtin: break;
        }
    }

    void writeWrapper(QXmlStreamWriter& w, const Wrapper& wr) const
    {
        w.writeStartElement(kXsdNamespace, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), wr.name);
        w.writeStartElement(kXsdNamespace, QStringLiteral("complexType"));
        w.writeStartElement(kXsdNamespace, QStringLiteral("sequence"));
        for (const WrapperPart& p : wr.parts) {
            w.writeStartElement(kXsdNamespace, QStringLiteral("element"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            if (p.type->isArray() && !p.itemName.isEmpty() && p.itemName != model_.naturalItemName(p.type)) {
                const XmlName x = model_.nameOf(p.type);
                w.writeAttribute(QStringLiteral("type"),
                                 prefixes_.at(x.nameSpace) + u':' + variantTypeName(x.name, p.itemName));
            } else {
                w.writeAttribute(QStringLiteral("type"), qname(p.type));
            }
            elementAttributes(w, p.flags);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }

    const Model& model_;
    QString ns_;
    std::map<QString, QString> files_;
    std::map<QString, QString> prefixes_;
};

std::vector<QString> namespacesOf(const Model& m)
{
    std::vector<QString> out;
    for (const auto& [ns, list] : m.types)
        out.push_back(ns);
    for (const auto& [ns, list] : m.wrappers)
        if (!m.types.count(ns))
            out.push_back(ns);
    return out;
}

std::map<QString, QString> fileNames(const std::vector<QString>& namespaces)
{
    std::map<QString, QString> files;
    int n = 0;
    for (const QString& ns : namespaces)
        files[ns] = QStringLiteral("schema%1.xsd").arg(++n);
    return files;
}

}  // namespace

std::vector<SchemaDocument> schemasFor(const std::vector<const TypeInfo*>& roots, const TypeRegistry& registry)
{
    Model model(registry);
    for (const TypeInfo* t : roots)
        model.add(t);
    const auto namespaces = namespacesOf(model);
    const auto files = fileNames(namespaces);
    for (const QString& uri : namespaces)
        requireWritable(uri);
    std::vector<SchemaDocument> out;
    for (const QString& ns : namespaces) {
        SchemaDocument doc{ns, files.at(ns), {}};
        QXmlStreamWriter w(&doc.xsd);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        SchemaWriter(model, ns, files).write(w, true);
        w.writeEndDocument();
        out.push_back(std::move(doc));
    }
    return out;
}

QString schemaFileOf(const std::vector<SchemaDocument>& schemas, const TypeInfo& type, const TypeRegistry& registry)
{
    const auto x = registry.xmlNameOf(&type);
    if (!x)
        return QString();
    for (const SchemaDocument& s : schemas)
        if (s.nameSpace == x->nameSpace)
            return s.fileName;
    return QString();
}

QByteArray wsdlFor(const InterfaceInfo& iface, const QString& location, const InvocationRegistry& invocations,
                   const TypeRegistry& types)
{
    const auto entry = invocations.entry(&iface);
    if (!entry)
        throw std::invalid_argument("interface not registered: " + iface.name.toStdString());
    const QString ns = entry->nameSpace;
    const bool document = entry->invokeOptions == InvokeOption::Document;

    Model model(types);
    // A part as the registry describes it: its flags and the name of its array's items.
    const auto part = [&](const QString& op, const QString& name, const TypeInfo* type) {
        const auto p = invocations.paramInfo(&iface, op, name);
        WrapperPart out{name, type, p ? p->flags : 0, p ? p->itemName() : QString()};
        if (type && type->isArray() && !out.itemName.isEmpty() && out.itemName != model.naturalItemName(type))
            model.itemVariants[model.definingArray(type)].insert(out.itemName);
        return out;
    };
    const auto returnName = [&](const OperationInfo& op) {
        const auto m = invocations.methodInfo(&iface, op.name);
        const QString n = m ? m->returnName() : QString();
        return n.isEmpty() ? (document ? op.name + QStringLiteral("Result") : QStringLiteral("return")) : n;
    };
    for (const OperationInfo& op : iface.operations) {
        for (const ParamInfo& p : op.params)
            model.add(p.type);
        model.add(op.result);
        if (document) {
            Wrapper in{op.name, {}};
            Wrapper out{op.name + QStringLiteral("Response"), {}};
            for (const ParamInfo& p : op.params) {
                const WrapperPart described = part(op.name, p.name, p.type);
                if (p.mode != ParamMode::Out)
                    in.parts.push_back(described);
                if (p.mode != ParamMode::In)
                    out.parts.push_back(described);
            }
            if (op.result)
                out.parts.insert(out.parts.begin(), part(op.name, returnName(op), op.result));
            model.wrappers[ns].push_back(std::move(in));
            model.wrappers[ns].push_back(std::move(out));
        }
    }
    const auto namespaces = namespacesOf(model);
    const auto files = fileNames(namespaces);
    for (const QString& uri : namespaces)
        requireWritable(uri);
    requireWritable(ns);

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(kWsdl, QStringLiteral("wsdl"));
    w.writeStartElement(kWsdl, QStringLiteral("definitions"));
    w.writeNamespace(kSoapBinding, QStringLiteral("soap"));
    w.writeNamespace(kXsdNamespace, QStringLiteral("xs"));
    w.writeNamespace(ns, QStringLiteral("tns"));
    // Every type namespace gets a prefix here, for the part types of rpc messages.
    std::map<QString, QString> prefixes{{ns, QStringLiteral("tns")}};
    for (const QString& other : namespaces)
        if (!prefixes.count(other)) {
            prefixes[other] = QStringLiteral("d%1").arg(prefixes.size());
            w.writeNamespace(other, prefixes[other]);
        }
    w.writeAttribute(QStringLiteral("name"), iface.name);
    w.writeAttribute(QStringLiteral("targetNamespace"), ns);

    w.writeStartElement(kWsdl, QStringLiteral("types"));
    for (const QString& schemaNs : namespaces)
        SchemaWriter(model, schemaNs, files).write(w, false);
    w.writeEndElement();

    const auto typeQName = [&](const TypeInfo* t) {
        if (t->kind == TypeKind::Builtin)
            return QStringLiteral("xs:") + xsdName(t->builtin);
        const XmlName x = model.nameOf(t);
        return prefixes.at(x.nameSpace) + u':' + x.name;
    };
    for (const OperationInfo& op : iface.operations) {
        for (const bool request : {true, false}) {
            w.writeStartElement(kWsdl, QStringLiteral("message"));
            w.writeAttribute(QStringLiteral("name"),
                             op.name + (request ? QStringLiteral("Request") : QStringLiteral("Response")));
            if (document) {
                w.writeStartElement(kWsdl, QStringLiteral("part"));
                w.writeAttribute(QStringLiteral("name"), QStringLiteral("parameters"));
                w.writeAttribute(QStringLiteral("element"),
                                 QStringLiteral("tns:") + op.name + (request ? QString() : QStringLiteral("Response")));
                w.writeEndElement();
            } else {
                if (!request && op.result) {
                    w.writeStartElement(kWsdl, QStringLiteral("part"));
                    w.writeAttribute(QStringLiteral("name"), returnName(op));
                    w.writeAttribute(QStringLiteral("type"), typeQName(op.result));
                    w.writeEndElement();
                }
                for (const ParamInfo& p : op.params) {
                    if (request ? p.mode == ParamMode::Out : p.mode == ParamMode::In)
                        continue;
                    w.writeStartElement(kWsdl, QStringLiteral("part"));
                    w.writeAttribute(QStringLiteral("name"), p.name);
                    w.writeAttribute(QStringLiteral("type"), typeQName(p.type));
                    w.writeEndElement();
                }
            }
            w.writeEndElement();
        }
    }

    w.writeStartElement(kWsdl, QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), iface.name);
    for (const OperationInfo& op : iface.operations) {
        w.writeStartElement(kWsdl, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), op.name);
        w.writeEmptyElement(kWsdl, QStringLiteral("input"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:%1Request").arg(op.name));
        w.writeEmptyElement(kWsdl, QStringLiteral("output"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:%1Response").arg(op.name));
        w.writeEndElement();
    }
    w.writeEndElement();

    const QString style = document ? QStringLiteral("document") : QStringLiteral("rpc");
    w.writeStartElement(kWsdl, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), iface.name + QStringLiteral("Binding"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + iface.name);
    w.writeEmptyElement(kSoapBinding, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("style"), style);
    w.writeAttribute(QStringLiteral("transport"), kHttpTransport);
    for (const OperationInfo& op : iface.operations) {
        w.writeStartElement(kWsdl, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), op.name);
        w.writeEmptyElement(kSoapBinding, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("soapAction"), invocations.soapAction(&iface, op.name));
        w.writeAttribute(QStringLiteral("style"), style);
        for (const char* dir : {"input", "output"}) {
            w.writeStartElement(kWsdl, QString::fromLatin1(dir));
            w.writeEmptyElement(kSoapBinding, QStringLiteral("body"));
            w.writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
            if (!document)
                w.writeAttribute(QStringLiteral("namespace"), ns);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(kWsdl, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), iface.name + QStringLiteral("Service"));
    w.writeStartElement(kWsdl, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), iface.name + QStringLiteral("Port"));
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:%1Binding").arg(iface.name));
    w.writeEmptyElement(kSoapBinding, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), location);
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

}  // namespace platform::soap
