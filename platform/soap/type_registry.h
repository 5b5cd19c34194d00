#pragma once
// The remotable type registry: which XML namespace and name each data-contract type is
// written under, and the item names of array members. Process-wide, reached through
// RemClassRegistry(); every operation takes the registry's own lock.
//
// Look-ups:
// - type -> XML: the namespace and the external name of its registration, or the
//   registered name where there is no external name;
// - XML -> type: the registrations are scanned in registration order and the first one of
//   that namespace whose XML name matches wins (a type class registered before its element
//   class, the unit that registered first before the others);
// - class and member -> the member's property string and item name.

#include "platform/soap/types.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::soap {

struct TypeRegistration {
    const TypeInfo* type = nullptr;
    QString nameSpace;
    QString name;          // always the type's own name
    QString externalName;  // the XML name where it differs from name, else empty
    bool scalar = false;
    bool isClass = false;  // RegisterXSClass (true) or RegisterXSInfo (false)

    QString xmlName() const { return externalName.isEmpty() ? name : externalName; }
};

struct MemberPropRegistration {
    const TypeInfo* type = nullptr;
    QString member;
    QString properties;  // "[ArrayItemName="Produto"]"
};

struct XmlName {
    QString nameSpace;
    QString name;
};

class TypeRegistry {
public:
    // Whether the process-wide instance exists (false before its first use and once it has
    // been destroyed at exit).
    static bool instanceAlive();

    void registerXSClass(const TypeInfo* type, const QString& nameSpace, const QString& name,
                         const QString& externalName, bool scalar = false);
    void registerXSInfo(const TypeInfo* type, const QString& nameSpace, const QString& name,
                        const QString& externalName);
    void registerExternalPropName(const TypeInfo* type, const QString& member, const QString& properties);

    std::optional<XmlName> xmlNameOf(const TypeInfo* type) const;
    const TypeInfo* typeOf(const QString& nameSpace, const QString& xmlName) const;
    // The item name of an array member, looked up on the class that declares it (inherited
    // members found through their class). Empty when none is registered.
    QString itemName(const TypeInfo* type, const QString& member) const;
    QString memberProperties(const TypeInfo* type, const QString& member) const;

    // Removes every registration of these types (a unit going away).
    void unregister(const std::unordered_set<const TypeInfo*>& types);

    // Copies, in registration order (for summaries and tests).
    std::vector<TypeRegistration> registrations() const;
    std::vector<MemberPropRegistration> memberProps() const;

private:
    const TypeRegistration* findLocked(const TypeInfo* type) const;
    void add(TypeRegistration r);
    void rebuildIndexLocked();

    mutable QMutex mutex_;
    std::vector<TypeRegistration> entries_;
    std::unordered_map<const TypeInfo*, size_t> byType_;
    QHash<QString, size_t> firstByXml_;  // namespace + '\n' + XML name -> first registration
    std::vector<MemberPropRegistration> props_;
};

// The process-wide registry.
TypeRegistry& RemClassRegistry();

}  // namespace platform::soap
