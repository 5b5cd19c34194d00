#include "platform/soap/type_registry.h"

namespace platform::soap {
namespace {

QString xmlKey(const QString& nameSpace, const QString& xmlName) { return nameSpace + u'\n' + xmlName; }

}  // namespace

void TypeRegistry::rebuildIndexLocked()
{
    byType_.clear();
    firstByXml_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        byType_.emplace(entries_[i].type, i);
        const QString key = xmlKey(entries_[i].nameSpace, entries_[i].xmlName());
        if (!firstByXml_.contains(key))
            firstByXml_.insert(key, i);
    }
}

void TypeRegistry::add(TypeRegistration r)
{
    QMutexLocker lock(&mutex_);
    // A type registered again keeps its first place and takes the new names.
    if (const auto it = byType_.find(r.type); it != byType_.end()) {
        entries_[it->second] = std::move(r);
        rebuildIndexLocked();
        return;
    }
    byType_.emplace(r.type, entries_.size());
    const QString key = xmlKey(r.nameSpace, r.xmlName());
    if (!firstByXml_.contains(key))
        firstByXml_.insert(key, entries_.size());
    entries_.push_back(std::move(r));
}

void TypeRegistry::registerXSClass(const TypeInfo* type, const QString& nameSpace, const QString& name,
                                   const QString& externalName, bool scalar)
{
    add({type, nameSpace, name, externalName, scalar, true});
}

void TypeRegistry::registerXSInfo(const TypeInfo* type, const QString& nameSpace, const QString& name,
                                  const QString& externalName)
{
    add({type, nameSpace, name, externalName, false, false});
}

void TypeRegistry::registerExternalPropName(const TypeInfo* type, const QString& member, const QString& properties)
{
    QMutexLocker lock(&mutex_);
    for (MemberPropRegistration& p : props_) {
        if (p.type == type && p.member == member) {
            p.properties = properties;
            return;
        }
    }
    props_.push_back({type, member, properties});
}

const TypeRegistration* TypeRegistry::findLocked(const TypeInfo* type) const
{
    const auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : &entries_[it->second];
}

std::optional<XmlName> TypeRegistry::xmlNameOf(const TypeInfo* type) const
{
    QMutexLocker lock(&mutex_);
    const TypeRegistration* r = findLocked(type);
    if (!r)
        return std::nullopt;
    return XmlName{r->nameSpace, r->xmlName()};
}

const TypeInfo* TypeRegistry::typeOf(const QString& nameSpace, const QString& xmlName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = firstByXml_.constFind(xmlKey(nameSpace, xmlName));
    return it == firstByXml_.constEnd() ? nullptr : entries_[it.value()].type;
}

QString TypeRegistry::memberProperties(const TypeInfo* type, const QString& member) const
{
    QMutexLocker lock(&mutex_);
    for (const TypeInfo* t = type; t; t = t->parent) {
        bool declares = false;
        for (const MemberInfo& m : t->members)
            declares = declares || m.name == member;
        if (!declares)
            continue;
        for (const MemberPropRegistration& p : props_)
            if (p.type == t && p.member == member)
                return p.properties;
        return QString();
    }
    return QString();
}

QString TypeRegistry::itemName(const TypeInfo* type, const QString& member) const
{
    const auto props = parseProperties(memberProperties(type, member));
    const auto it = props.find(QStringLiteral("ArrayItemName"));
    return it == props.end() ? QString() : it->second;
}

void TypeRegistry::unregister(const std::unordered_set<const TypeInfo*>& types)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(entries_, [&](const TypeRegistration& r) { return types.count(r.type) != 0; });
    std::erase_if(props_, [&](const MemberPropRegistration& p) { return types.count(p.type) != 0; });
    rebuildIndexLocked();
}

std::vector<TypeRegistration> TypeRegistry::registrations() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

std::vector<MemberPropRegistration> TypeRegistry::memberProps() const
{
    QMutexLocker lock(&mutex_);
    return props_;
}

namespace {

// Set while the process-wide instance exists: what is released during static destruction
// (a module going away at exit) may find it already destroyed.
bool g_instanceAlive = false;

struct Instance {
    TypeRegistry registry;
    Instance() { g_instanceAlive = true; }
    ~Instance() { g_instanceAlive = false; }
};

}  // namespace

bool TypeRegistry::instanceAlive() { return g_instanceAlive; }

TypeRegistry& RemClassRegistry()
{
    static Instance instance;
    return instance.registry;
}

}  // namespace platform::soap
