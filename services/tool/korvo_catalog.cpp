// korvo-catalog: the service contract catalogue from the command line.
//   summary                      the per-unit counts of the registered types
//   wsdl PORT [FILE]             a port's WSDL (to FILE, or to standard output)
//   xml TYPE FILE [--schemas DIR]  a sample message of TYPE ("Unit.Type" or the first unit's
//                                type of that name) written to FILE, read back and compared;
//                                with --schemas, the XML Schemas to check it against
#include "platform/soap/invocation_registry.h"
#include "platform/soap/wsdl.h"
#include "platform/soap/xml_codec.h"
#include "services/catalogue.h"
#include "services/summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace platform::soap;

namespace {

int usage()
{
    std::fputs("uso: korvo-catalog summary\n"
               "     korvo-catalog wsdl PORTA [ARQUIVO]\n"
               "     korvo-catalog xml TIPO ARQUIVO [--schemas PASTA]\n",
               stderr);
    return 2;
}

int error(const QString& text)
{
    std::fprintf(stderr, "korvo-catalog: %s\n", qPrintable(text));
    return 1;
}

bool writeFile(const QString& path, const QByteArray& data, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        *why = QStringLiteral("não foi possível gravar %1 (%2)").arg(path, f.errorString());
        return false;
    }
    return true;
}

const TypeInfo* findType(const services::Catalogue& c, const QString& spec)
{
    const qsizetype dot = spec.indexOf(u'.');
    if (dot > 0) {
        const services::Unit* u = c.unit(spec.left(dot));
        return u ? u->type(spec.mid(dot + 1)) : nullptr;
    }
    for (const auto& u : c.units())
        if (const TypeInfo* t = u->type(spec))
            return t;
    return nullptr;
}

int wsdl(const services::Catalogue& c, const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2)
        return usage();
    const InterfaceInfo* iface = c.interface(args[0]);
    if (!iface)
        return error(QStringLiteral("porta desconhecida: %1").arg(args[0]));
    QByteArray doc;
    try {
        doc = wsdlFor(*iface, QStringLiteral("http://localhost:8080/soap/%1").arg(iface->name));
    } catch (const std::exception& e) {
        return error(QString::fromUtf8(e.what()));
    }
    if (args.size() == 1) {
        std::fwrite(doc.constData(), 1, size_t(doc.size()), stdout);
        return 0;
    }
    QString why;
    return writeFile(args[1], doc, &why) ? 0 : error(why);
}

int xml(const services::Catalogue& c, QStringList args)
{
    QString schemaDir;
    if (const qsizetype i = args.indexOf(QStringLiteral("--schemas")); i >= 0) {
        if (i + 1 >= args.size())
            return usage();
        schemaDir = args[i + 1];
        args.remove(i, 2);
    }
    if (args.size() != 2)
        return usage();
    const TypeInfo* type = findType(c, args[0]);
    if (!type || !type->isClass())
        return error(QStringLiteral("tipo desconhecido ou que não é uma classe: %1").arg(args[0]));
    try {
        const RemotablePtr sample = sampleObject(*type);
        const QByteArray doc = toXml(*sample);
        QString why;
        if (!writeFile(args[1], doc, &why))
            return error(why);
        QFile f(args[1]);
        if (!f.open(QIODevice::ReadOnly))
            return error(QStringLiteral("não foi possível ler %1 (%2)").arg(args[1], f.errorString()));
        const RemotablePtr back = fromXml(f.readAll(), *type);
        if (!back->equals(*sample))
            return error(QStringLiteral("a mensagem lida de volta difere da escrita"));
        if (!schemaDir.isEmpty()) {
            QDir().mkpath(schemaDir);
            const auto schemas = schemasFor({type});
            for (const SchemaDocument& s : schemas)
                if (!writeFile(QDir(schemaDir).filePath(s.fileName), s.xsd, &why))
                    return error(why);
            std::printf("esquema: %s\n", qPrintable(QDir(schemaDir).filePath(schemaFileOf(schemas, *type))));
        }
        std::printf("%s: %lld bytes gravados e lidos de volta sem diferença\n", qPrintable(args[1]),
                    static_cast<long long>(doc.size()));
        return 0;
    } catch (const std::exception& e) {
        return error(QString::fromUtf8(e.what()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        const services::CatalogueSettings settings = services::loadCatalogueSettings();
        for (const QString& w : settings.warnings)
            std::fprintf(stderr, "korvo-catalog: %s\n", qPrintable(w));
        services::registerCatalogue(settings);
    } catch (const std::exception& e) {
        return error(QString::fromUtf8(e.what()));
    }
    const services::Catalogue& c = *services::catalogue();
    int rc = 2;
    if (command == QLatin1String("summary") && args.isEmpty()) {
        const QString table = services::formatCounts(services::countsFromRegistry());
        std::fputs(table.toUtf8().constData(), stdout);
        rc = 0;
    } else if (command == QLatin1String("wsdl")) {
        rc = wsdl(c, args);
    } else if (command == QLatin1String("xml")) {
        rc = xml(c, args);
    } else {
        usage();
    }
    services::releaseCatalogue();
    return rc;
}
