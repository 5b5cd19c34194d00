#pragma once
// The invocation registry: per invokable interface its namespace, WSDL encoding, default
// SOAP action and invoke options, and per operation and parameter the entries that give
// a response element's name, a parameter's namespace, item name and flags. Process-wide,
// reached through InvRegistry(); every operation takes the registry's own lock.

#include "platform/soap/types.h"

#include <QMutex>
#include <QString>

#include <optional>
#include <vector>

namespace platform::soap {

enum class InvokeOption { None, Document };

struct MethodEntry {
    QString operation;
    QString externalName;
    QString properties;  // "[ReturnName="BuscarCTesResult"]"
    int returnFlags = 0;

    QString returnName() const;  // from the properties; empty when none
};

struct ParamEntry {
    QString operation;
    QString parameter;  // or the return name, for the response element
    QString externalName;
    QString properties;  // "", "[Namespace="…"]", "[ArrayItemName="…"]" or both
    int flags = 0;

    QString nameSpace() const;
    QString itemName() const;
};

struct InterfaceEntry {
    const InterfaceInfo* iface = nullptr;
    QString nameSpace;
    QString encoding;
    QString documentation;
    QString externalName;
    QString defaultSoapAction;  // template; "%operationName%" stands for the operation
    InvokeOption invokeOptions = InvokeOption::None;
    std::vector<MethodEntry> methods;
    std::vector<ParamEntry> params;
};

class InvocationRegistry {
public:
    // Whether the process-wide instance exists (false before its first use and once it has
    // been destroyed at exit).
    static bool instanceAlive();

    void registerInterface(const InterfaceInfo* iface, const QString& nameSpace, const QString& encoding,
                           const QString& documentation = QString(), const QString& externalName = QString());
    void registerDefaultSOAPAction(const InterfaceInfo* iface, const QString& actionTemplate);
    void registerInvokeOptions(const InterfaceInfo* iface, InvokeOption options);
    void registerMethodInfo(const InterfaceInfo* iface, const QString& operation, const QString& externalName,
                            const QString& properties, int returnFlags);
    void registerParamInfo(const InterfaceInfo* iface, const QString& operation, const QString& parameter,
                           const QString& externalName, const QString& properties, int flags);

    // Look-ups return copies, so they stay valid whatever registers later.
    std::optional<InterfaceEntry> interfaceByName(const QString& name) const;
    std::optional<InterfaceEntry> interfaceByGuid(const QString& guid) const;  // any letter case
    std::optional<InterfaceEntry> entry(const InterfaceInfo* iface) const;
    // The default action with "%operationName%" replaced; empty when the template is empty
    // or the interface unknown.
    QString soapAction(const InterfaceInfo* iface, const QString& operation) const;
    std::optional<MethodEntry> methodInfo(const InterfaceInfo* iface, const QString& operation) const;
    std::optional<ParamEntry> paramInfo(const InterfaceInfo* iface, const QString& operation,
                                        const QString& parameter) const;

    void unregister(const InterfaceInfo* iface);
    std::vector<InterfaceEntry> interfaces() const;  // in registration order

private:
    InterfaceEntry* findLocked(const InterfaceInfo* iface);
    const InterfaceEntry* findLocked(const InterfaceInfo* iface) const;
    InterfaceEntry& requireLocked(const InterfaceInfo* iface);

    mutable QMutex mutex_;
    std::vector<InterfaceEntry> entries_;
};

// The process-wide registry.
InvocationRegistry& InvRegistry();

}  // namespace platform::soap
