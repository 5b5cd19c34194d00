// Fuzz target over the contract reader: an input is a message as it could arrive from a
// provider, read as each of a few contract types of the catalogue (a cargo, an invoice, a
// freight-payment request, a whole load) and, when it reads, written back. A message
// refused with XmlError (or a value the contract refuses, std::invalid_argument) is an
// ordinary outcome; a crash, a sanitizer report, another exception or an input slower than
// -timeout is a finding.

#include "platform/soap/xml_codec.h"
#include "services/catalogue.h"

#include <QByteArray>
#include <QCoreApplication>

#include <stdexcept>
#include <vector>

namespace {

std::vector<const platform::soap::TypeInfo*> g_types;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QCoreApplication app(qtArgc, qtArgv);
    services::CatalogueSettings settings;
    settings.ravexHost = QStringLiteral("frota.example.com");
    settings.safeTraceHost = QStringLiteral("carnes.example.com");
    settings.pamCardHost = QStringLiteral("frete.example.com");
    services::registerCatalogue(settings);
    const struct {
        const char* unit;
        const char* type;
    } roots[] = {{"WSCargas", "Carga4"}, {"WSCargas", "NotaFiscal4"}, {"WS_PamCard", "requestTO"}, {"WSCTe", "CTe"}};
    for (const auto& r : roots)
        if (const auto* unit = services::catalogue()->unit(QString::fromLatin1(r.unit)))
            if (const auto* t = unit->type(QString::fromLatin1(r.type)))
                g_types.push_back(t);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const platform::soap::TypeInfo* t : g_types) {
        try {
            const platform::soap::RemotablePtr o = platform::soap::fromXml(xml, *t);
            (void)platform::soap::toXml(*o);
        } catch (const platform::soap::XmlError&) {
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
