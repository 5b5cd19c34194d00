#include "platform/soap/invocation_registry.h"

#include <stdexcept>

namespace platform::soap {
namespace {

QString property(const QString& properties, const char* key)
{
    const auto map = parseProperties(properties);
    const auto it = map.find(QString::fromLatin1(key));
    return it == map.end() ? QString() : it->second;
}

}  // namespace

QString MethodEntry::returnName() const { return property(properties, "ReturnName"); }
QString ParamEntry::nameSpace() const { return property(properties, "Namespace"); }
QString ParamEntry::itemName() const { return property(properties, "ArrayItemName"); }

InterfaceEntry* InvocationRegistry::findLocked(const InterfaceInfo* iface)
{
    for (InterfaceEntry& e : entries_)
        if (e.iface == iface)
            return &e;
    return nullptr;
}

const InterfaceEntry* InvocationRegistry::findLocked(const InterfaceInfo* iface) const
{
    for (const InterfaceEntry& e : entries_)
        if (e.iface == iface)
            return &e;
    return nullptr;
}

InterfaceEntry& InvocationRegistry::requireLocked(const InterfaceInfo* iface)
{
    InterfaceEntry* e = findLocked(iface);
    if (!e)
        throw std::logic_error("interface not registered: "
                               + (iface ? iface->name.toStdString() : std::string("null")));
    return *e;
}

void InvocationRegistry::registerInterface(const InterfaceInfo* iface, const QString& nameSpace,
                                           const QString& encoding, const QString& documentation,
                                           const QString& externalName)
{
    QMutexLocker lock(&mutex_);
    InterfaceEntry* e = findLocked(iface);
    if (!e) {
        entries_.push_back({});
        e = &entries_.back();
        e->iface = iface;
    }
    e->nameSpace = nameSpace;
    e->encoding = encoding;
    e->documentation = documentation;
    e->externalName = externalName;
}

void InvocationRegistry::registerDefaultSOAPAction(const InterfaceInfo* iface, const QString& actionTemplate)
{
    QMutexLocker lock(&mutex_);
    requireLocked(iface).defaultSoapAction = actionTemplate;
}

void InvocationRegistry::registerInvokeOptions(const InterfaceInfo* iface, InvokeOption options)
{
    QMutexLocker lock(&mutex_);
    requireLocked(iface).invokeOptions = options;
}

void InvocationRegistry::registerMethodInfo(const InterfaceInfo* iface, const QString& operation,
                                            const QString& externalName, const QString& properties, int returnFlags)
{
    QMutexLocker lock(&mutex_);
    InterfaceEntry& e = requireLocked(iface);
    for (MethodEntry& m : e.methods) {
        if (m.operation == operation) {
            m = {operation, externalName, properties, returnFlags};
            return;
        }
    }
    e.methods.push_back({operation, externalName, properties, returnFlags});
}

void InvocationRegistry::registerParamInfo(const InterfaceInfo* iface, const QString& operation,
                                           const QString& parameter, const QString& externalName,
                                           const QString& properties, int flags)
{
    QMutexLocker lock(&mutex_);
    InterfaceEntry& e = requireLocked(iface);
    for (ParamEntry& p : e.params) {
        if (p.operation == operation && p.parameter == parameter) {
            p = {operation, parameter, externalName, properties, flags};
            return;
        }
    }
    e.params.push_back({operation, parameter, externalName, properties, flags});
}

std::optional<InterfaceEntry> InvocationRegistry::interfaceByName(const QString& name) const
{
    QMutexLocker lock(&mutex_);
    for (const InterfaceEntry& e : entries_)
        if (e.iface->name == name)
            return e;
    return std::nullopt;
}

std::optional<InterfaceEntry> InvocationRegistry::interfaceByGuid(const QString& guid) const
{
    QMutexLocker lock(&mutex_);
    QString g = guid.trimmed();
    if (g.startsWith(u'{') && g.endsWith(u'}'))
        g = g.mid(1, g.size() - 2);
    for (const InterfaceEntry& e : entries_)
        if (e.iface->guid.compare(g, Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

std::optional<InterfaceEntry> InvocationRegistry::entry(const InterfaceInfo* iface) const
{
    QMutexLocker lock(&mutex_);
    const InterfaceEntry* e = findLocked(iface);
    return e ? std::optional<InterfaceEntry>(*e) : std::nullopt;
}

QString InvocationRegistry::soapAction(const InterfaceInfo* iface, const QString& operation) const
{
    QMutexLocker lock(&mutex_);
    const InterfaceEntry* e = findLocked(iface);
    if (!e || e->defaultSoapAction.isEmpty())
        return QString();
    QString action = e->defaultSoapAction;
    return action.replace(QStringLiteral("%operationName%"), operation);
}

std::optional<MethodEntry> InvocationRegistry::methodInfo(const InterfaceInfo* iface, const QString& operation) const
{
    QMutexLocker lock(&mutex_);
    if (const InterfaceEntry* e = findLocked(iface))
        for (const MethodEntry& m : e->methods)
            if (m.operation == operation)
                return m;
    return std::nullopt;
}

std::optional<ParamEntry> InvocationRegistry::paramInfo(const InterfaceInfo* iface, const QString& operation,
                                                        const QString& parameter) const
{
    QMutexLocker lock(&mutex_);
    if (const InterfaceEntry* e = findLocked(iface))
        for (const ParamEntry& p : e->params)
            if (p.operation == operation && p.parameter == parameter)
                return p;
    return std::nullopt;
}

void InvocationRegistry::unregister(const InterfaceInfo* iface)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(entries_, [iface](const InterfaceEntry& e) { return e.iface == iface; });
}

std::vector<InterfaceEntry> InvocationRegistry::interfaces() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

namespace {

// Set while the process-wide instance exists: what is released during static destruction
// (a module going away at exit) may find it already destroyed.
bool g_instanceAlive = false;

struct Instance {
    InvocationRegistry registry;
    Instance() { g_instanceAlive = true; }
    ~Instance() { g_instanceAlive = false; }
};

}  // namespace

bool InvocationRegistry::instanceAlive() { return g_instanceAlive; }

InvocationRegistry& InvRegistry()
{
    static Instance instance;
    return instance.registry;
}

}  // namespace platform::soap
