#include "xml/XmlDocument.h"

#include "xml/AtomicFile.h"
#include "xml/Error.h"
#include "xml/HttpFetch.h"
#include "xml/XmlParse.h"

#include <QFile>

namespace {

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    return bytes;
}

} // namespace

bool IsWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void XmlDocument::Load(const QString &address)
{
    document_.reset();
    try {
        if (IsWebAddress(address)) {
            const FetchedBody body = HttpGet(address, fetchTimeout_);
            document_ = ParseXml(body.bytes, address, body.charset);
        } else {
            document_ = ParseXml(readFile(address), address);
        }
        loadError_.clear();
    } catch (const Error &error) {
        loadError_ = error.message();
        throw;
    }
}

void XmlDocument::Open(const QString &fileName)
{
    fileName_ = fileName;
    Load(fileName);
}

void XmlDocument::Save()
{
    if (fileName_.isEmpty())
        throw Error(QStringLiteral("The document has no file to be saved to"));
    DocumentElement(); // raises when nothing is loaded
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document_.get(), &text, &size, "UTF-8", 1);
    const std::unique_ptr<xmlChar, decltype(xmlFree)> owned(text, xmlFree);
    if (!text)
        throw Error(QStringLiteral("%1: the document could not be written out").arg(fileName_));

    WriteFileAtomically(fileName_, QByteArray::fromRawData(reinterpret_cast<const char *>(text), size));
}

XmlNode XmlDocument::DocumentElement() const
{
    if (!document_)
        throw Error(loadError_.isEmpty() ? QStringLiteral("No document is loaded")
                                         : QStringLiteral("The document is not loaded (%1)").arg(loadError_));
    return XmlNode(document_, xmlDocGetRootElement(document_.get()));
}
