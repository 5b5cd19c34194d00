#pragma once
// What the remotable type registry holds, unit by unit: counted from its registrations,
// whatever registered them.

#include <QString>

#include <vector>

namespace services {

struct UnitCounts {
    QString unit;
    int classes = 0;  // type and element classes
    int elementClasses = 0;
    int arrays = 0;
    int enumerations = 0;
    int aliases = 0;     // text aliases
    int itemNames = 0;   // array members with a registered item name
    int namespaces = 0;  // distinct namespaces of the unit's registrations

    friend bool operator==(const UnitCounts&, const UnitCounts&) = default;
};

// One row per unit that has registered types, in the order the units first registered.
std::vector<UnitCounts> countsFromRegistry();

// The rows as a Markdown table with the columns Unit, Classes, of which element classes,
// Arrays, Enumerations, Other, Array item names, Namespaces.
QString formatCounts(const std::vector<UnitCounts>& rows);

}  // namespace services
