#pragma once
// The service contract catalogue: fifteen SOAP ports and their data-contract types, kept as
// data (one file per service unit under catalogue/, compiled into the module) and registered
// in the platform's invocation and remotable type registries when the module is loaded.
//
// Unit files are tab-separated lines, in registration order:
//   interface NAME GUID NAMESPACE ENCODING ACTION STYLE     (ACTION: "{ns}" is the namespace)
//   op IFACE NAME RESULT / param NAME TYPE MODE [nillable]   (the operation's signature)
//   methodinfo PROPS FLAGS / paraminfo NAME NAMESPACE ITEMNAME FLAGS   (registry entries)
//   class NAME XMLNAME NAMESPACE PARENT / member NAME TYPE FLAGS ITEMNAME / element NAME XMLNAME NAMESPACE
//   array NAME XMLNAME NAMESPACE ITEMTYPE / enum NAME XMLNAME NAMESPACE VALUE... / alias NAME XMLNAME NAMESPACE
// "-" stands for an empty field. NAMESPACE is a URI or a short form: dc:PATH (the data-
// contract base followed by a dotted path), arrays, stream, tempuri, or $ravex, $safetrace,
// $pamcard for the providers' URIs, which come from the catalogue's settings.

#include "platform/soap/types.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace services {

// Host names of the providers whose namespaces name them. Each may also be a whole base
// ("https://host:8443"); a bare host name is taken as "http://" + name.
struct CatalogueSettings {
    QString ravexHost;      // fleet tracking: URI = base + "/sivirafull/Service.asmx"
    QString safeTraceHost;  // meat traceability: URI = base + "/"
    QString pamCardHost;    // freight payment: URI = base
    QStringList warnings;
};

// Path of the optional settings file (key=value lines: ravex_host, safetrace_host,
// pamcard_host). The environment (KORVO_SOAP_RAVEX_HOST, KORVO_SOAP_SAFETRACE_HOST,
// KORVO_SOAP_PAMCARD_HOST) overrides the file. Unset names fall back to reserved ".invalid"
// hosts, so nothing reaches a real provider by accident.
QString catalogueSettingsPath();
CatalogueSettings loadCatalogueSettings(const QString& path);
CatalogueSettings loadCatalogueSettings();

struct Unit {
    QString name;
    std::deque<platform::soap::TypeInfo> types;  // registration order; stable addresses
    std::deque<platform::soap::InterfaceInfo> interfaces;
    QHash<QString, platform::soap::TypeInfo*> typeByName;

    const platform::soap::TypeInfo* type(const QString& name) const { return typeByName.value(name); }
};

// The unit names in registration order.
const QStringList& unitNames();

class Catalogue {
public:
    // Reads the units' data and builds their descriptions; throws std::runtime_error on a
    // malformed or inconsistent file.
    explicit Catalogue(const CatalogueSettings& settings);
    ~Catalogue();

    const std::vector<std::unique_ptr<Unit>>& units() const { return units_; }
    const Unit* unit(const QString& name) const;
    const platform::soap::InterfaceInfo* interface(const QString& name) const;
    QString resolveNamespace(const QString& shortForm) const;

    // Registers everything, unit by unit, in the registries' process-wide instances.
    void registerAll();
    // Removes this catalogue's registrations again.
    void unregisterAll();

private:
    struct Pending;
    void load(const QString& unitName, const QByteArray& data);

    CatalogueSettings settings_;
    std::vector<std::unique_ptr<Unit>> units_;
    std::unique_ptr<Pending> pending_;  // registry calls, in order, prepared while loading
    bool registered_ = false;
};

// At load: builds the catalogue and registers it (before the host calls anything).
void registerCatalogue(const CatalogueSettings& settings);
void registerCatalogue();
// At unload: takes the registrations out and frees the descriptions.
void releaseCatalogue();
// The registered catalogue, or nullptr.
const Catalogue* catalogue();

}  // namespace services
