// Messages from the registry: sample objects written as XML, validated with xmllint against
// the XML Schemas emitted for them, read back equal; every port's WSDL well formed, and
// the types its operations use valid against their emitted schemas.
#include "platform/soap/wsdl.h"
#include "platform/soap/xml_codec.h"
#include "services/catalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace platform::soap;

namespace {

struct Lint {
    int exitCode = -1;
    QString output;
};

Lint xmllint(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), args);
    if (!p.waitForStarted(10000))
        return {-1, QStringLiteral("xmllint did not start (package libxml2-utils)")};
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class Messages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        services::CatalogueSettings s;
        s.ravexHost = QStringLiteral("frota.example.com");
        s.safeTraceHost = QStringLiteral("carnes.example.com");
        s.pamCardHost = QStringLiteral("frete.example.com");
        services::registerCatalogue(s);
    }
    static void TearDownTestSuite() { services::releaseCatalogue(); }

    static const TypeInfo* type(const char* unit, const char* name)
    {
        return services::catalogue()->unit(QString::fromLatin1(unit))->type(QString::fromLatin1(name));
    }

    // Writes the schemas for t into dir and validates the file against them.
    static Lint validate(const QTemporaryDir& dir, const TypeInfo& t, const QString& messageFile)
    {
        const auto schemas = schemasFor({&t});
        for (const SchemaDocument& s : schemas)
            writeFile(dir.filePath(s.fileName), s.xsd);
        return xmllint({QStringLiteral("--noout"), QStringLiteral("--schema"), dir.filePath(schemaFileOf(schemas, t)),
                        messageFile});
    }

    QTemporaryDir dir_;
};

TEST_F(Messages, RichTypesRoundTripAndValidate)
{
    const std::pair<const char*, const char*> rows[] = {
        {"WSCargas", "NotaFiscal4"},
        {"WSCargas", "CargaIntegracao2"},
        {"WSCargas", "Cliente2"},                             // variants in an array of anyType
        {"WSCargas", "Booking2"},                             // required and required-nillable members
        {"WS_PamCard", "requestTO"},                          // unqualified members, unbounded items named "fields"
        {"WSIntegracaoRavex", "Viagem"},                      // arrays without item names
        {"WSIntegracaoRavex", "sgrEditarProgramacaoResult"},  // a reference to a global element
        {"ApisulLog", "SMPModeloIntegracao2"},                // members inherited from a base in another class
        {"WSCTe", "CTe4"},
        {"WS_MDE", "NFeStruct"},
    };
    ASSERT_TRUE(dir_.isValid());
    for (const auto& [unit, name] : rows) {
        SCOPED_TRACE(name);
        const TypeInfo* t = type(unit, name);
        ASSERT_NE(t, nullptr);
        const RemotablePtr sample = sampleObject(*t);
        const QByteArray xml = toXml(*sample);
        const QString file = dir_.filePath(QString::fromLatin1(name) + QStringLiteral(".xml"));
        writeFile(file, xml);
        const Lint lint = validate(dir_, *t, file);
        EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString() << "\n" << xml.left(4000).toStdString();
        const RemotablePtr back = fromXml(xml, *t);
        EXPECT_TRUE(back->equals(*sample)) << xml.left(2000).toStdString();
        EXPECT_EQ(toXml(*back), xml);
    }
}

TEST_F(Messages, WhatTheFlagsMeanOnTheWire)
{
    // NotaFiscal4 with two members assigned: only those are written; Volumes, an optional
    // Integer never assigned, is absent rather than 0.
    Remotable nf(*type("WSCargas", "NotaFiscal4"));
    nf.setValue(QStringLiteral("Numero"), qint64(0));
    nf.setObject(QStringLiteral("Emitente"), nullptr);
    std::vector<RemotablePtr> produtos;
    produtos.push_back(std::make_unique<Remotable>(*type("WSCargas", "Produto3")));
    nf.setObjects(QStringLiteral("Produtos"), std::move(produtos));
    const QString xml = QString::fromUtf8(toXml(nf));
    EXPECT_TRUE(xml.contains(QStringLiteral(">0</"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("Volumes")));
    EXPECT_FALSE(xml.contains(QStringLiteral("Chave")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Emitente xsi:nil=\"true\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<(\\w+:)?Produto[ />]")))) << xml.toStdString();
    const RemotablePtr back = fromXml(xml.toUtf8(), *type("WSCargas", "NotaFiscal4"));
    EXPECT_TRUE(back->equals(nf));
    EXPECT_FALSE(back->specified(QStringLiteral("Volumes")));

    // requestTO: unqualified elements, the items repeated as "fields" without a wrapper.
    Remotable req(*type("WS_PamCard", "requestTO"));
    req.setValue(QStringLiteral("context"), QStringLiteral("InsertFreightContract"));
    std::vector<RemotablePtr> fields;
    for (const char* key : {"viagem.id", "viagem.valor"}) {
        auto f = std::make_unique<Remotable>(*type("WS_PamCard", "fieldTO"));
        f->setValue(QStringLiteral("key"), QString::fromLatin1(key));
        f->setValue(QStringLiteral("value"), QStringLiteral("1"));
        fields.push_back(std::move(f));
    }
    req.setObjects(QStringLiteral("fields"), std::move(fields));
    const QString pam = QString::fromUtf8(toXml(req));
    EXPECT_TRUE(pam.contains(QStringLiteral("<context>InsertFreightContract</context>"))) << pam.toStdString();
    EXPECT_EQ(pam.count(QStringLiteral("<fields>")), 2) << pam.toStdString();
    EXPECT_TRUE(fromXml(pam.toUtf8(), *type("WS_PamCard", "requestTO"))->equals(req));
}

TEST_F(Messages, ValidationAndReadingRejectWhatDoesNotFit)
{
    const TypeInfo* t = type("WSCargas", "NotaFiscal4");
    const RemotablePtr sample = sampleObject(*t);
    QString xml = QString::fromUtf8(toXml(*sample));
    const QString value = std::get<QString>(sample->value(QStringLiteral("TipoOperacaoNotaFiscal")));
    xml.replace(QStringLiteral(">%1<").arg(value), QStringLiteral(">Devolucao<"));
    const QString file = dir_.filePath(QStringLiteral("bad.xml"));
    writeFile(file, xml.toUtf8());
    const Lint lint = validate(dir_, *t, file);
    EXPECT_NE(lint.exitCode, 0) << "an enumeration value outside the list must not validate";
    EXPECT_THROW(fromXml(xml.toUtf8(), *t), XmlError);

    QString unknown = QString::fromUtf8(toXml(*sample));
    unknown.replace(QStringLiteral("Volumes>"), QStringLiteral("Volumez>"));
    EXPECT_THROW(fromXml(unknown.toUtf8(), *t), XmlError);
    EXPECT_THROW(fromXml(toXml(*sample), *type("WSCargas", "Carga4")), XmlError) << "wrong root element";
}

// The freight-payment port answers with the items named as the contract registers them
// ("fields"), not after their type ("fieldTO"): a client built from the WSDL must accept the
// response the contract describes.
TEST_F(Messages, ResponseItemsInTheWsdlAreNamedAsTheContractSays)
{
    const InterfaceInfo* iface = nullptr;
    for (const InterfaceInfo& i : services::catalogue()->unit(QStringLiteral("WS_PamCard"))->interfaces)
        if (i.name == QLatin1String("WSTransacional"))
            iface = &i;
    ASSERT_NE(iface, nullptr);
    const QByteArray wsdl = wsdlFor(*iface, QStringLiteral("http://localhost/soap"));
    // The type of the response's "return" element, and the item elements of each complex type.
    QString returnType, wrapper;
    std::map<QString, QStringList> itemsOf;
    QString complexType;
    QXmlStreamReader x(wsdl);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const QString name = x.attributes().value(QStringLiteral("name")).toString();
        if (x.name() == QLatin1String("complexType"))
            complexType = name;
        if (x.name() != QLatin1String("element"))
            continue;
        if (x.attributes().hasAttribute(QStringLiteral("type")) && !complexType.isEmpty())
            itemsOf[complexType] << name;
        if (name == QLatin1String("executeResponse"))
            wrapper = name;
        if (wrapper == QLatin1String("executeResponse") && name == QLatin1String("return"))
            returnType = x.attributes().value(QStringLiteral("type")).toString().section(u':', 1);
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    ASSERT_FALSE(returnType.isEmpty());
    EXPECT_EQ(itemsOf[returnType], QStringList{QStringLiteral("fields")}) << returnType.toStdString();
}

TEST_F(Messages, EveryPortHasAWellFormedWsdlAndValidOperationTypes)
{
    for (const auto& unit : services::catalogue()->units()) {
        for (const InterfaceInfo& iface : unit->interfaces) {
            SCOPED_TRACE(iface.name.toStdString());
            const QByteArray wsdl = wsdlFor(iface, QStringLiteral("http://localhost/soap"));
            const QString file = dir_.filePath(iface.name + QStringLiteral(".wsdl"));
            writeFile(file, wsdl);
            const Lint wellFormed = xmllint({QStringLiteral("--noout"), file});
            EXPECT_EQ(wellFormed.exitCode, 0) << wellFormed.output.toStdString();
            // Each operation appears in port type and binding, with its SOAP action.
            for (const OperationInfo& op : iface.operations) {
                EXPECT_TRUE(wsdl.contains(QStringLiteral("<wsdl:operation name=\"%1\"").arg(op.name).toUtf8()));
                const QString action = InvRegistry().soapAction(&iface, op.name);
                EXPECT_TRUE(wsdl.contains(QStringLiteral("soapAction=\"%1\"").arg(action).toUtf8()))
                    << op.name.toStdString();
            }
            // The classes the operations take or return: sample messages valid against the schemas.
            std::set<const TypeInfo*> classes;
            for (const OperationInfo& op : iface.operations) {
                for (const ParamInfo& p : op.params)
                    if (p.type->isClass())
                        classes.insert(p.type);
                if (op.result && op.result->isClass())
                    classes.insert(op.result);
            }
            for (const TypeInfo* t : classes) {
                const RemotablePtr sample = sampleObject(*t, 2);
                const QString msg = dir_.filePath(t->name + QStringLiteral(".xml"));
                writeFile(msg, toXml(*sample));
                const Lint lint = validate(dir_, *t, msg);
                EXPECT_EQ(lint.exitCode, 0) << t->name.toStdString() << ": " << lint.output.left(2000).toStdString();
            }
        }
    }
}

}  // namespace
