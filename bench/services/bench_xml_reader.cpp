// Contract reader benchmark: a freight-payment request (WS_PamCard requestTO) whose
// "fields" repeat N times, written by the codec and read back, and a document whose root
// carries N attributes.
//
//   bench_xml_reader [items ...]      (default: 10000 40000 160000)
//
// Prints one line per case and size: "case=... n=... bytes=... read_seconds=... result=...".
// Linear reading shows as a time that grows with n, not with n squared.

#include "platform/soap/remotable.h"
#include "platform/soap/xml_codec.h"
#include "services/catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform::soap;

namespace {

void report(const char* name, int n, const QByteArray& xml, const TypeInfo& type)
{
    QElapsedTimer t;
    t.start();
    QString result;
    try {
        const RemotablePtr o = fromXml(xml, type);
        result = QStringLiteral("%1 itens").arg(o->objects(QStringLiteral("fields")).size());
    } catch (const XmlError& e) {
        result = QString::fromUtf8(e.what());
    }
    std::printf("case=%s n=%d bytes=%lld read_seconds=%.4f result=%s\n", name, n, static_cast<long long>(xml.size()),
                t.nsecsElapsed() / 1e9, result.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 40000, 160000};
    services::CatalogueSettings settings;
    settings.pamCardHost = QStringLiteral("frete.example.com");
    services::registerCatalogue(settings);
    const TypeInfo& request =
        *services::catalogue()->unit(QStringLiteral("WS_PamCard"))->type(QStringLiteral("requestTO"));
    const TypeInfo& field = *services::catalogue()->unit(QStringLiteral("WS_PamCard"))->type(QStringLiteral("fieldTO"));
    for (int n : sizes) {
        Remotable req(request);
        req.setValue(QStringLiteral("context"), QStringLiteral("InsertFreightContract"));
        std::vector<RemotablePtr> fields;
        for (int i = 0; i < n; ++i) {
            auto f = std::make_unique<Remotable>(field);
            f->setValue(QStringLiteral("key"), QStringLiteral("viagem.parcela.%1").arg(i));
            f->setValue(QStringLiteral("value"), QString::number(i));
            fields.push_back(std::move(f));
        }
        req.setObjects(QStringLiteral("fields"), std::move(fields));
        report("repeated_member", n, toXml(req), request);
    }
    for (int n : sizes) {
        QByteArray xml = toXml(Remotable(request));
        // Right after the root element's name.
        const qsizetype root = xml.indexOf('<', xml.indexOf("?>"));
        qsizetype at = root;
        while (at < xml.size() && xml[at] != ' ' && xml[at] != '>' && xml[at] != '/')
            ++at;
        QByteArray attrs;
        for (int i = 0; i < n; ++i)
            attrs += " a" + QByteArray::number(i) + "=\"x\"";
        xml.insert(at, attrs);
        report("attributes", n, xml, request);
    }
    services::releaseCatalogue();
    return 0;
}
