#include "services/summary.h"

#include "platform/soap/type_registry.h"

#include <QSet>
#include <QStringList>

#include <map>

using namespace platform::soap;

namespace services {

std::vector<UnitCounts> countsFromRegistry()
{
    std::vector<UnitCounts> rows;
    std::vector<QSet<QString>> namespaces;
    std::map<QString, size_t> rowOf;
    const auto row = [&](const QString& unit) -> size_t {
        const auto [it, added] = rowOf.emplace(unit, rows.size());
        if (added) {
            rows.push_back({});
            rows.back().unit = unit;
            namespaces.emplace_back();
        }
        return it->second;
    };
    const TypeRegistry& reg = RemClassRegistry();
    for (const TypeRegistration& r : reg.registrations()) {
        const size_t i = row(r.type->unit);
        UnitCounts& c = rows[i];
        namespaces[i].insert(r.nameSpace);
        switch (r.type->kind) {
        case TypeKind::Class:
            ++c.classes;
            if (r.type->elementClass)
                ++c.elementClasses;
            break;
        case TypeKind::Array: ++c.arrays; break;
        case TypeKind::Enumeration: ++c.enumerations; break;
        case TypeKind::Alias: ++c.aliases; break;
        case TypeKind::Builtin: break;
        }
    }
    for (const MemberPropRegistration& p : reg.memberProps())
        if (parseProperties(p.properties).count(QStringLiteral("ArrayItemName")))
            ++rows[row(p.type->unit)].itemNames;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].namespaces = int(namespaces[i].size());
    return rows;
}

QString formatCounts(const std::vector<UnitCounts>& rows)
{
    QStringList out;
    out << QStringLiteral(
        "| Unit | Classes | of which element classes | Arrays | Enumerations | Other | Array item names | Namespaces |")
        << QStringLiteral("|---|---|---|---|---|---|---|---|");
    for (const UnitCounts& c : rows) {
        const QString other = c.aliases ? QStringLiteral("%1 text aliases").arg(c.aliases) : QStringLiteral("0");
        out << QStringLiteral("| `%1` | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                   .arg(c.unit)
                   .arg(c.classes)
                   .arg(c.elementClasses)
                   .arg(c.arrays)
                   .arg(c.enumerations)
                   .arg(other)
                   .arg(c.itemNames)
                   .arg(c.namespaces);
    }
    return out.join(u'\n') + u'\n';
}

}  // namespace services
