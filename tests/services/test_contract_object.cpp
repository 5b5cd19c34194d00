// The contract object: specified marks, stored tests, setters that hand back what they
// replace, and the order in which an object releases what it owns.
#include "platform/soap/remotable.h"
#include "services/catalogue.h"

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

class ContractObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        services::CatalogueSettings s;
        s.ravexHost = s.safeTraceHost = s.pamCardHost = QStringLiteral("example.com");
        catalogue_ = std::make_unique<services::Catalogue>(s);
        cargas_ = catalogue_->unit(QStringLiteral("WSCargas"));
    }
    void TearDown() override { Remotable::setDestructionObserver(nullptr); }

    RemotablePtr make(const char* name)
    {
        return std::make_unique<Remotable>(*cargas_->type(QString::fromLatin1(name)));
    }

    std::unique_ptr<services::Catalogue> catalogue_;
    const services::Unit* cargas_ = nullptr;
};

TEST_F(ContractObject, OptionalMembersAreStoredOnlyOnceSet)
{
    RemotablePtr nf = make("NotaFiscal4");
    EXPECT_FALSE(nf->specified(QStringLiteral("Numero")));
    EXPECT_FALSE(nf->stored(QStringLiteral("Numero")));
    nf->setValue(QStringLiteral("Numero"), qint64(0));
    EXPECT_TRUE(nf->stored(QStringLiteral("Numero")));
    // Nothing clears a mark: assigning "nothing" keeps the member stored.
    nf->setValue(QStringLiteral("Numero"), std::monostate());
    EXPECT_TRUE(nf->specified(QStringLiteral("Numero")));

    // A required member is always stored.
    RemotablePtr booking = make("Booking2");
    EXPECT_TRUE(booking->stored(QStringLiteral("ModeOfTransport")));
    booking->setValue(QStringLiteral("ModeOfTransport"), qint64(2));
    EXPECT_FALSE(booking->specified(QStringLiteral("ModeOfTransport")));
}

TEST_F(ContractObject, SettersRefuseWhatTheMemberCannotHold)
{
    RemotablePtr nf = make("NotaFiscal4");
    EXPECT_THROW(nf->setValue(QStringLiteral("NoSuchMember"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(nf->setValue(QStringLiteral("Emitente"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(nf->setValue(QStringLiteral("TipoOperacaoNotaFiscal"), QStringLiteral("Devolucao")),
                 std::invalid_argument);
    EXPECT_NO_THROW(nf->setValue(QStringLiteral("TipoOperacaoNotaFiscal"), QStringLiteral("Saida")));
    EXPECT_THROW(nf->setObject(QStringLiteral("Emitente"), make("Produto3")), std::invalid_argument);
    EXPECT_FALSE(nf->specified(QStringLiteral("Emitente")));
    EXPECT_THROW(Remotable(*cargas_->type(QStringLiteral("ArrayOfProduto"))), std::invalid_argument);
}

TEST_F(ContractObject, ASetterHandsBackTheObjectItReplaces)
{
    RemotablePtr nf = make("NotaFiscal4");
    RemotablePtr first = make("Pessoa2");
    Remotable* firstRaw = first.get();
    EXPECT_EQ(nf->setObject(QStringLiteral("Emitente"), std::move(first)), nullptr);
    RemotablePtr previous = nf->setObject(QStringLiteral("Emitente"), make("Pessoa2"));
    EXPECT_EQ(previous.get(), firstRaw);
    EXPECT_NE(nf->object(QStringLiteral("Emitente")), firstRaw);

    std::vector<RemotablePtr> items;
    items.push_back(make("Produto3"));
    EXPECT_TRUE(nf->setObjects(QStringLiteral("Produtos"), std::move(items)).empty());
    EXPECT_EQ(nf->setObjects(QStringLiteral("Produtos"), {}).size(), 1u);
}

TEST_F(ContractObject, DestructionReleasesArraysThenObjectsInDeclarationOrder)
{
    // CargaIntegracao2 declares object members and arrays of objects, interleaved.
    const TypeInfo* carga = cargas_->type(QStringLiteral("CargaIntegracao2"));
    auto root = std::make_unique<Remotable>(*carga);
    std::vector<std::pair<QString, const Remotable*>> expected;  // member, object
    std::vector<QString> objectMembers, arrayMembers;
    for (const MemberInfo& m : carga->members) {
        if (m.type->isClass())
            objectMembers.push_back(m.name);
        else if (m.type->isArray() && m.type->itemType->isClass())
            arrayMembers.push_back(m.name);
    }
    ASSERT_GE(objectMembers.size(), 3u);
    ASSERT_GE(arrayMembers.size(), 2u);
    for (const QString& a : arrayMembers) {
        std::vector<RemotablePtr> items;
        for (int k = 0; k < 2; ++k) {
            items.push_back(std::make_unique<Remotable>(*carga->member(a)->type->itemType));
            expected.emplace_back(a, items.back().get());
        }
        root->setObjects(a, std::move(items));
    }
    for (const QString& o : objectMembers) {
        RemotablePtr obj = std::make_unique<Remotable>(*carga->member(o)->type);
        expected.emplace_back(o, obj.get());
        root->setObject(o, std::move(obj));
    }

    std::vector<const Remotable*> order;
    Remotable::setDestructionObserver([&order](const Remotable& r) { order.push_back(&r); });
    const Remotable* rootRaw = root.get();
    root.reset();
    Remotable::setDestructionObserver(nullptr);

    ASSERT_EQ(order.size(), expected.size() + 1);
    EXPECT_EQ(order.front(), rootRaw);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(order[i + 1], expected[i].second) << "at " << i << " (" << expected[i].first.toStdString() << ")";
}

TEST_F(ContractObject, EqualityLooksAtMarksAndNestedObjects)
{
    RemotablePtr a = make("NotaFiscal4");
    RemotablePtr b = make("NotaFiscal4");
    EXPECT_TRUE(a->equals(*b));
    a->setValue(QStringLiteral("Volumes"), qint64(0));
    EXPECT_FALSE(a->equals(*b)) << "a specified 0 differs from an unassigned member";
    b->setValue(QStringLiteral("Volumes"), qint64(0));
    EXPECT_TRUE(a->equals(*b));
    a->setObject(QStringLiteral("Emitente"), make("Pessoa2"));
    b->setObject(QStringLiteral("Emitente"), make("Pessoa2"));
    EXPECT_TRUE(a->equals(*b));
    a->object(QStringLiteral("Emitente"))->setValue(QStringLiteral("CPFCNPJ"), QStringLiteral("1"));
    EXPECT_FALSE(a->equals(*b));
}

TEST(XmlValues, DateTimeAndDecimalKeepTheirExactValue)
{
    EXPECT_EQ(XSDateTime::fromXml(QStringLiteral("2026-12-15T08:30:00-03:00"))->toXml(),
              QStringLiteral("2026-12-15T08:30:00-03:00"));
    EXPECT_EQ(XSDateTime::fromXml(QStringLiteral("2026-12-15T08:30:00.125Z"))->toXml(),
              QStringLiteral("2026-12-15T08:30:00.125Z"));
    EXPECT_FALSE(XSDateTime::fromXml(QStringLiteral("15/12/2026")));
    EXPECT_FALSE(XSDateTime::fromXml(QStringLiteral("2026-13-01T00:00:00")));
    EXPECT_EQ(XSDecimal::fromXml(QStringLiteral("+0012.3400"))->toXml(), QStringLiteral("12.34"));
    EXPECT_EQ(XSDecimal::fromXml(QStringLiteral("-0.000"))->toXml(), QStringLiteral("0"));
    EXPECT_EQ(XSDecimal::fromXml(QStringLiteral(".5"))->toXml(), QStringLiteral("0.5"));
    EXPECT_EQ(XSDecimal::fromXml(QStringLiteral("123456789012345678901234567890.000000001"))->toXml(),
              QStringLiteral("123456789012345678901234567890.000000001"));
    EXPECT_FALSE(XSDecimal::fromXml(QStringLiteral("1,5")));
    EXPECT_FALSE(XSDecimal::fromXml(QStringLiteral(".")));
}

}  // namespace
