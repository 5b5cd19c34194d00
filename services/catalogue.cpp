#include "services/catalogue.h"
#include "services/catalogue_units.h"

#include "platform/soap/invocation_registry.h"
#include "platform/soap/type_registry.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QVarLengthArray>

#include <charconv>
#include <stdexcept>
#include <unordered_set>

using namespace platform::soap;

namespace services {
namespace {

const QString kDataContractBase = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kArraysNamespace = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
const QString kStreamNamespace = QStringLiteral("http://schemas.microsoft.com/Message");
const QString kDefaultServiceNamespace = QStringLiteral("http://tempuri.org/");

struct SettingKey {
    const char* fileKey;
    const char* envName;
    QString CatalogueSettings::*field;
    const char* fallback;
};

const SettingKey kSettingKeys[] = {
    {"ravex_host", "KORVO_SOAP_RAVEX_HOST", &CatalogueSettings::ravexHost, "rastreamento.invalid"},
    {"safetrace_host", "KORVO_SOAP_SAFETRACE_HOST", &CatalogueSettings::safeTraceHost, "rastreabilidade.invalid"},
    {"pamcard_host", "KORVO_SOAP_PAMCARD_HOST", &CatalogueSettings::pamCardHost, "pagamento-frete.invalid"},
};

QString base(const QString& host)
{
    QString h = host.trimmed();
    while (h.endsWith(u'/'))
        h.chop(1);
    return h.contains(QLatin1String("://")) ? h : QStringLiteral("http://") + h;
}

// A plain pointer: the catalogue goes when the module releases it, never during the
// process's static destruction.
Catalogue* g_registered = nullptr;

[[noreturn]] void malformed(const QString& unit, int line, const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("catálogo de serviços, unidade %1, linha %2: %3").arg(unit).arg(line).arg(why).toStdString());
}

// One line's tab-separated fields, as views into the unit's data: splitting allocates
// nothing, and only the fields that are kept become strings.
class Fields {
public:
    explicit Fields(QByteArrayView line)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = line.indexOf('\t', from);
            if (tab < 0) {
                views_.append(line.sliced(from));
                break;
            }
            views_.append(line.sliced(from, tab - from));
            from = tab + 1;
        }
    }
    qsizetype size() const { return views_.size(); }
    QByteArrayView operator[](qsizetype i) const { return i < views_.size() ? views_[i] : QByteArrayView(); }

private:
    QVarLengthArray<QByteArrayView, 8> views_;
};

// A line's tag: the text before its first tab.
QByteArrayView tagOf(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

QString field(const Fields& f, int i)
{
    const QByteArrayView v = f[i];
    if (v.isEmpty() || v == "-")
        return QString();
    return QString::fromUtf8(v);
}

int number(QByteArrayView v)
{
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

// Calls fn(line) for each line of data, without copying any.
template <typename Fn>
void forEachLine(QByteArrayView data, Fn&& fn)
{
    qsizetype from = 0;
    while (from <= data.size()) {
        qsizetype nl = data.indexOf('\n', from);
        if (nl < 0)
            nl = data.size();
        fn(data.sliced(from, nl - from));
        from = nl + 1;
    }
}

}  // namespace

QString catalogueSettingsPath()
{
    QString b = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (b.isEmpty())
        b = QStringLiteral("%1/.config").arg(qEnvironmentVariable("HOME"));
    return b + QStringLiteral("/korvo/catalogo.conf");
}

CatalogueSettings loadCatalogueSettings(const QString& path)
{
    CatalogueSettings s;
    QFile f(path);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            s.warnings << QStringLiteral("%1: não pôde ser lido (%2)").arg(path, f.errorString());
        } else {
            QTextStream in(&f);
            int lineNo = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                ++lineNo;
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                const qsizetype eq = line.indexOf(u'=');
                const QString key = line.left(eq).trimmed().toLower();
                bool known = false;
                for (const SettingKey& k : kSettingKeys) {
                    if (eq > 0 && key == QLatin1String(k.fileKey)) {
                        s.*(k.field) = line.mid(eq + 1).trimmed();
                        known = true;
                    }
                }
                if (!known)
                    s.warnings << QStringLiteral("%1:%2: linha não reconhecida").arg(path).arg(lineNo);
            }
        }
    }
    for (const SettingKey& k : kSettingKeys) {
        if (qEnvironmentVariableIsSet(k.envName))
            s.*(k.field) = qEnvironmentVariable(k.envName);
        if ((s.*(k.field)).trimmed().isEmpty())
            s.*(k.field) = QString::fromLatin1(k.fallback);
        // The host becomes part of the providers' namespaces, written into every message.
        if (const QString why = platform::soap::namespaceProblem(s.*(k.field)); !why.isEmpty()) {
            s.warnings << QStringLiteral("%1: o endereço \"%2\" %3; usado %4")
                              .arg(QLatin1String(k.fileKey), s.*(k.field), why, QLatin1String(k.fallback));
            s.*(k.field) = QString::fromLatin1(k.fallback);
        }
    }
    return s;
}

CatalogueSettings loadCatalogueSettings() { return loadCatalogueSettings(catalogueSettingsPath()); }

const QStringList& unitNames()
{
    static const QStringList names = {
        QStringLiteral("WSIntegracaoRavex"),
        QStringLiteral("WSIntegracaoSafeTrace"),
        QStringLiteral("WS_CEP"),
        QStringLiteral("WSCargas"),
        QStringLiteral("WSNFe"),
        QStringLiteral("WSCTe"),
        QStringLiteral("WSMDFe"),
        QStringLiteral("InvoiceCareServices1"),
        QStringLiteral("WS_MDE"),
        QStringLiteral("U_RoterizacaoVisilogWS"),
        QStringLiteral("ApisulLog"),
        QStringLiteral("WS_PamCard"),
        QStringLiteral("U_AverbacaoSeguroATM"),
    };
    return names;
}

// One registry call, prepared while loading and replayed by registerAll in the same order.
struct Catalogue::Pending {
    enum class Kind { Interface, Action, Options, Method, Param, XSClass, XSInfo, Prop };
    struct Step {
        Kind kind;
        const InterfaceInfo* iface = nullptr;
        const TypeInfo* type = nullptr;
        QString a, b, c;  // namespace / encoding / names / properties, by kind
        int flags = 0;
    };
    std::vector<Step> steps;
    // Each short form resolved once; the many types of one namespace share its text.
    QHash<QByteArrayView, QString> namespaces;
};

Catalogue::Catalogue(const CatalogueSettings& settings) : settings_(settings), pending_(std::make_unique<Pending>())
{
    for (const QString& name : unitNames()) {
        const UnitData* data = nullptr;
        for (int i = 0; i < kUnitDataCount && !data; ++i)
            if (name == QLatin1String(kUnitData[i].unit))
                data = &kUnitData[i];
        if (!data)
            throw std::runtime_error(
                QStringLiteral("catálogo de serviços: dados da unidade %1 ausentes").arg(name).toStdString());
        load(name, QByteArray::fromRawData(data->data, qsizetype(data->size)));
    }
}

Catalogue::~Catalogue()
{
    if (registered_)
        unregisterAll();
}

QString Catalogue::resolveNamespace(const QString& s) const
{
    if (s.startsWith(QLatin1String("dc:")))
        return kDataContractBase + s.mid(3);
    if (s == QLatin1String("arrays"))
        return kArraysNamespace;
    if (s == QLatin1String("stream"))
        return kStreamNamespace;
    if (s == QLatin1String("tempuri"))
        return kDefaultServiceNamespace;
    if (s == QLatin1String("$ravex"))
        return base(settings_.ravexHost) + QStringLiteral("/sivirafull/Service.asmx");
    if (s == QLatin1String("$safetrace"))
        return base(settings_.safeTraceHost) + u'/';
    if (s == QLatin1String("$pamcard"))
        return base(settings_.pamCardHost);
    return s;
}

void Catalogue::load(const QString& unitName, const QByteArray& data)
{
    auto unit = std::make_unique<Unit>();
    unit->name = unitName;
    auto& steps = pending_->steps;
    // About one registry call per fifty bytes of data; a guess, only to spare regrowing.
    steps.reserve(steps.size() + std::size_t(data.size() / 50) + 1);
    static const QString none;
    const auto ns = [this](QByteArrayView shortForm) -> const QString& {
        if (shortForm.isEmpty() || shortForm == "-")
            return none;
        auto it = pending_->namespaces.find(shortForm);
        if (it == pending_->namespaces.end())
            it = pending_->namespaces.insert(shortForm, resolveNamespace(QString::fromUtf8(shortForm)));
        return it.value();
    };

    // First pass: every type by name, so members may name types declared further down.
    forEachLine(data, [&](QByteArrayView line) {
        const QByteArrayView tag = tagOf(line);
        TypeKind kind;
        if (tag == "class" || tag == "element")
            kind = TypeKind::Class;
        else if (tag == "array")
            kind = TypeKind::Array;
        else if (tag == "enum")
            kind = TypeKind::Enumeration;
        else if (tag == "alias")
            kind = TypeKind::Alias;
        else
            return;
        TypeInfo& t = unit->types.emplace_back();
        t.unit = unitName;
        t.name = field(Fields(line), 1);
        t.kind = kind;
        t.elementClass = tag == "element";
        if (unit->typeByName.contains(t.name))
            malformed(unitName, 0, QStringLiteral("tipo %1 declarado duas vezes").arg(t.name));
        unit->typeByName.insert(t.name, &t);
    });

    const auto typeNamed = [&](const QString& name, int lineNo) -> const TypeInfo* {
        if (const TypeInfo* b = builtinType(name))
            return b;
        if (const TypeInfo* t = unit->typeByName.value(name))
            return t;
        malformed(unitName, lineNo, QStringLiteral("tipo desconhecido %1").arg(name));
    };
    // Most lines name a type already met: those are found by their bytes, without a string.
    QHash<QByteArrayView, const TypeInfo*> typesSeen;
    const auto typeIn = [&](QByteArrayView name, int lineNo) -> const TypeInfo* {
        const TypeInfo*& t = typesSeen[name];
        if (!t)
            t = typeNamed(QString::fromUtf8(name), lineNo);
        return t;
    };
    const auto interfaceNamed = [&](const QString& name, int lineNo) -> InterfaceInfo* {
        for (InterfaceInfo& i : unit->interfaces)
            if (i.name == name)
                return &i;
        malformed(unitName, lineNo, QStringLiteral("interface desconhecida %1").arg(name));
    };

    using K = Pending::Kind;
    TypeInfo* currentClass = nullptr;
    TypeInfo* lastTypeClass = nullptr;
    InterfaceInfo* currentIface = nullptr;
    OperationInfo* currentOp = nullptr;
    // Operations are appended while their lines are read; pointers into the vector stay
    // valid because each interface's operations come in one run of lines.
    int lineNo = 0;
    forEachLine(data, [&](QByteArrayView line) {
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#'))
            return;
        const Fields f(line);
        const QByteArrayView tag = f[0];
        const auto need = [&](int n) {
            if (f.size() < n)
                malformed(unitName, lineNo, QStringLiteral("campos insuficientes"));
        };
        if (tag == "interface") {
            need(7);
            InterfaceInfo& i = unit->interfaces.emplace_back();
            i.unit = unitName;
            i.name = field(f, 1);
            i.guid = field(f, 2);
            const QString& space = ns(f[3]);
            steps.push_back({K::Interface, &i, nullptr, space, field(f, 4), QString(), 0});
            steps.push_back({K::Action, &i, nullptr, field(f, 5).replace(QStringLiteral("{ns}"), space), {}, {}, 0});
            if (f[6] == "document")
                steps.push_back({K::Options, &i, nullptr, {}, {}, {}, 1});
        } else if (tag == "op") {
            need(4);
            currentIface = interfaceNamed(field(f, 1), lineNo);
            OperationInfo& op = currentIface->operations.emplace_back();
            op.name = field(f, 2);
            const QString result = field(f, 3);
            op.result = result.isEmpty() ? nullptr : typeNamed(result, lineNo);
            currentOp = &op;
        } else if (tag == "param") {
            need(4);
            if (!currentOp)
                malformed(unitName, lineNo, QStringLiteral("parâmetro fora de operação"));
            ParamInfo p;
            p.name = field(f, 1);
            p.type = typeIn(f[2], lineNo);
            p.mode = f[3] == "var" ? ParamMode::InOut : f[3] == "out" ? ParamMode::Out : ParamMode::In;
            currentOp->params.push_back(p);
        } else if (tag == "methodinfo") {
            need(3);
            if (!currentOp)
                malformed(unitName, lineNo, QStringLiteral("entrada de método fora de operação"));
            steps.push_back({K::Method, currentIface, nullptr, currentOp->name, field(f, 1), {}, number(f[2])});
        } else if (tag == "paraminfo") {
            need(5);
            if (!currentOp)
                malformed(unitName, lineNo, QStringLiteral("entrada de parâmetro fora de operação"));
            std::vector<std::pair<QString, QString>> props;
            if (!field(f, 2).isEmpty())
                props.emplace_back(QStringLiteral("Namespace"), ns(f[2]));
            if (!field(f, 3).isEmpty())
                props.emplace_back(QStringLiteral("ArrayItemName"), field(f, 3));
            steps.push_back(
                {K::Param, currentIface, nullptr, currentOp->name, field(f, 1), formatProperties(props), number(f[4])});
        } else if (tag == "class") {
            need(5);
            TypeInfo* t = unit->typeByName.value(field(f, 1));
            const QString parent = field(f, 4);
            if (!parent.isEmpty()) {
                t->parent = typeNamed(parent, lineNo);
                if (!t->parent->isClass())
                    malformed(unitName, lineNo, QStringLiteral("%1 não é uma classe").arg(parent));
            }
            steps.push_back({K::XSClass, nullptr, t, ns(f[3]), t->name, field(f, 2), 0});
            currentClass = lastTypeClass = t;
        } else if (tag == "member") {
            need(5);
            if (!currentClass)
                malformed(unitName, lineNo, QStringLiteral("membro fora de classe"));
            MemberInfo m;
            m.name = field(f, 1);
            m.type = typeIn(f[2], lineNo);
            m.flags = number(f[3]);
            currentClass->members.push_back(m);
            const QString item = field(f, 4);
            if (!item.isEmpty())
                steps.push_back({K::Prop,
                                 nullptr,
                                 currentClass,
                                 m.name,
                                 formatProperties({{QStringLiteral("ArrayItemName"), item}}),
                                 {},
                                 0});
        } else if (tag == "element") {
            need(4);
            if (!lastTypeClass)
                malformed(unitName, lineNo, QStringLiteral("classe de elemento sem classe de tipo"));
            TypeInfo* t = unit->typeByName.value(field(f, 1));
            t->parent = lastTypeClass;
            const QString xml = field(f, 2);
            steps.push_back({K::XSClass, nullptr, t, ns(f[3]), t->name, xml == t->name ? QString() : xml, 0});
            currentClass = nullptr;
        } else if (tag == "array" || tag == "enum" || tag == "alias") {
            need(4);
            TypeInfo* t = unit->typeByName.value(field(f, 1));
            if (tag == "array") {
                need(5);
                t->itemType = typeIn(f[4], lineNo);
            } else if (tag == "enum") {
                for (int i = 4; i < f.size(); ++i)
                    t->values << QString::fromUtf8(f[i]);
            }
            steps.push_back({K::XSInfo, nullptr, t, ns(f[3]), t->name, field(f, 2), 0});
            currentClass = nullptr;
        } else {
            malformed(unitName, lineNo, QStringLiteral("linha desconhecida"));
        }
    });
    units_.push_back(std::move(unit));
}

const Unit* Catalogue::unit(const QString& name) const
{
    for (const auto& u : units_)
        if (u->name == name)
            return u.get();
    return nullptr;
}

const InterfaceInfo* Catalogue::interface(const QString& name) const
{
    for (const auto& u : units_)
        for (const InterfaceInfo& i : u->interfaces)
            if (i.name == name)
                return &i;
    return nullptr;
}

void Catalogue::registerAll()
{
    InvocationRegistry& inv = InvRegistry();
    TypeRegistry& rem = RemClassRegistry();
    using K = Pending::Kind;
    for (const Pending::Step& s : pending_->steps) {
        switch (s.kind) {
        case K::Interface: inv.registerInterface(s.iface, s.a, s.b, QString(), QString()); break;
        case K::Action: inv.registerDefaultSOAPAction(s.iface, s.a); break;
        case K::Options: inv.registerInvokeOptions(s.iface, InvokeOption::Document); break;
        case K::Method: inv.registerMethodInfo(s.iface, s.a, QString(), s.b, s.flags); break;
        case K::Param: inv.registerParamInfo(s.iface, s.a, s.b, QString(), s.c, s.flags); break;
        case K::XSClass: rem.registerXSClass(s.type, s.a, s.b, s.c); break;
        case K::XSInfo: rem.registerXSInfo(s.type, s.a, s.b, s.c); break;
        case K::Prop: rem.registerExternalPropName(s.type, s.a, s.b); break;
        }
    }
    registered_ = true;
}

void Catalogue::unregisterAll()
{
    registered_ = false;
    // At process exit the registries may already be gone, and with them the registrations.
    std::unordered_set<const TypeInfo*> types;
    for (const auto& u : units_) {
        for (const TypeInfo& t : u->types)
            types.insert(&t);
        if (InvocationRegistry::instanceAlive())
            for (const InterfaceInfo& i : u->interfaces)
                InvRegistry().unregister(&i);
    }
    if (TypeRegistry::instanceAlive())
        RemClassRegistry().unregister(types);
}

void registerCatalogue(const CatalogueSettings& settings)
{
    releaseCatalogue();
    auto c = std::make_unique<Catalogue>(settings);
    c->registerAll();
    g_registered = c.release();
}

void registerCatalogue() { registerCatalogue(loadCatalogueSettings()); }

void releaseCatalogue()
{
    // At process exit the registries are destroyed before the module's unload code runs;
    // what is left then goes with the process.
    if (!TypeRegistry::instanceAlive() || !InvocationRegistry::instanceAlive()) {
        g_registered = nullptr;
        return;
    }
    delete g_registered;
    g_registered = nullptr;
}

const Catalogue* catalogue() { return g_registered; }

}  // namespace services
