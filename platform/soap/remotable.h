#pragma once
// The contract object: one instance of a data-contract class described by a TypeInfo.
//
// Each member has a value and, when the member is optional, a specified mark: false when
// the object is created, set by the member's setter, never cleared. The stored test of an
// optional member is its mark; every other member is always stored (written even if
// nothing was assigned to it).
//
// Ownership: the object owns the nested contract objects held by its members and the
// objects held in its array members; each is held by exactly one member or slot. A setter
// that replaces an object or an array of objects hands the previous ones back to the caller
// (who may keep or drop them) instead of freeing them or leaking them.
//
// Destruction, for the members each class declares, from the most derived class to the
// base: first every array of objects (declaration order; each slot emptied, then its object
// freed, in index order), then every single object (member emptied, then object freed).

#include "platform/soap/types.h"

#include <QString>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform::soap {

// XML date-time with its time zone, held exactly as its lexical form.
class XSDateTime {
public:
    static std::optional<XSDateTime> fromXml(const QString& text);
    QString toXml() const { return text_; }
    friend bool operator==(const XSDateTime&, const XSDateTime&) = default;

private:
    QString text_;
};

// XML decimal, held exactly as its canonical lexical form (no leading '+', no superfluous
// zeros).
class XSDecimal {
public:
    static std::optional<XSDecimal> fromXml(const QString& text);
    QString toXml() const { return text_; }
    friend bool operator==(const XSDecimal&, const XSDecimal&) = default;

private:
    QString text_;
};

// A plain value: nothing, text (also enumeration names and text aliases), any integer,
// floating point, Boolean, date-time, decimal, or a variant of a simple type.
using Scalar = std::variant<std::monostate, QString, qint64, double, bool, XSDateTime, XSDecimal, QVariant>;

// The form setDocument keeps a document in.
QString canonicalDocument(const QString& xml);
// Copies the element the reader stands on (a start element), with everything inside it,
// keeping its namespace declarations and dropping whitespace-only text; the reader ends on
// the element's end.
void copyCurrentElement(QXmlStreamReader& reader, QXmlStreamWriter& writer);

class Remotable;
using RemotablePtr = std::unique_ptr<Remotable>;

class Remotable {
public:
    // type must be a class. Every member empty, every specified mark false.
    explicit Remotable(const TypeInfo& type);
    ~Remotable();
    Remotable(const Remotable&) = delete;
    Remotable& operator=(const Remotable&) = delete;

    const TypeInfo& type() const { return *type_; }

    // Setters. Each stores the value and marks an optional member specified. A member of
    // another kind, an unknown member or an enumeration name not in the list throws
    // std::invalid_argument.
    void setValue(const QString& member, Scalar value);
    RemotablePtr setObject(const QString& member, RemotablePtr object);
    std::vector<RemotablePtr> setObjects(const QString& member, std::vector<RemotablePtr> items);
    void setItems(const QString& member, std::vector<Scalar> items);  // array of plain values
    // An XML document member, kept in a canonical form (no XML declaration, no whitespace-
    // only text), so a document read back compares equal. Malformed XML throws.
    void setDocument(const QString& member, const QString& xml);

    bool specified(const QString& member) const;
    // The stored test: the specified mark of an optional member, true for any other.
    bool stored(const QString& member) const;
    const Scalar& value(const QString& member) const;
    Remotable* object(const QString& member) const;
    const std::vector<RemotablePtr>& objects(const QString& member) const;
    const std::vector<Scalar>& items(const QString& member) const;
    QString document(const QString& member) const;

    // Same class, same marks, same values, nested objects equal in turn.
    bool equals(const Remotable& other) const;

    // Test hook: called with each object as its destruction starts. Not thread-safe; set it
    // only while no other thread creates or destroys contract objects.
    static void setDestructionObserver(std::function<void(const Remotable&)> observer);

private:
    struct Slot {
        Scalar value;
        RemotablePtr object;
        std::vector<RemotablePtr> objects;
        std::vector<Scalar> items;
        QString document;
        bool specified = false;
    };

    size_t indexOf(const QString& member) const;
    Slot& slotFor(const QString& member, const char* expecting, bool (*accepts)(const TypeInfo*));
    void mark(size_t index);

    const TypeInfo* type_;
    std::vector<const MemberInfo*> members_;
    std::vector<Slot> slots_;
};

}  // namespace platform::soap
