#include "xml/XmlDocument.h"

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "core/FileError.h"
#include "core/HttpFetch.h"
#include "core/WebAddress.h"
#include "xml/XmlParse.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tovrel {

namespace {

struct DocumentText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Document)
};

QString TooLargeReason()
{
    return DocumentText::tr("the file is larger than %1 MiB").arg(kMaxBodyBytes / (1024 * 1024));
}

Error TooLargeFile(const QString &fileName)
{
    return Error(Error::Kind::TooLarge, DocumentText::tr("%1: %2").arg(fileName, TooLargeReason()), fileName,
                 TooLargeReason());
}

// Reads a document file, which must be a regular file no larger than a
// reply may be. Anything else is refused before it is read: a FIFO would
// block the program until something writes to it, and a device such as
// /dev/zero would be read until memory runs out.
QByteArray ReadFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        throw FileError(fileName, SystemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        throw FileError(fileName, DocumentText::tr("not a regular file"));
    // Not blocking on open, in case a FIFO has taken the file's place since.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw FileError(fileName, SystemErrorText(errno));
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw FileError(fileName, file.errorString());
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw FileError(fileName, DocumentText::tr("not a regular file"));
    if (status.st_size > kMaxBodyBytes)
        throw TooLargeFile(fileName);
    // A file that grew meanwhile is read on, to a byte past the cap.
    QByteArray bytes = file.read(status.st_size + 1);
    if (bytes.size() > status.st_size && file.error() == QFileDevice::NoError)
        bytes += file.read(kMaxBodyBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        throw FileError(fileName, file.errorString());
    if (bytes.size() > kMaxBodyBytes)
        throw TooLargeFile(fileName);
    return bytes;
}

// libxml2 writes a namespace name between its quotes as it stands, so a name
// holding "&" or "<" (read from "&amp;" or "&lt;") would be written out as a
// document that no longer parses. While the document is written, each such
// name stands in its escaped form.
class EscapedNamespaceNames {
public:
    explicit EscapedNamespaceNames(xmlNodePtr root) { escapeBelow(root); }
    ~EscapedNamespaceNames()
    {
        for (const auto &[ns, original] : replaced_) {
            xmlFree(const_cast<xmlChar *>(ns->href));
            ns->href = original;
        }
    }
    EscapedNamespaceNames(const EscapedNamespaceNames &) = delete;
    EscapedNamespaceNames &operator=(const EscapedNamespaceNames &) = delete;

private:
    void escapeBelow(xmlNodePtr node)
    {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
                if (!ns->href || (!xmlStrchr(ns->href, '&') && !xmlStrchr(ns->href, '<')))
                    continue;
                const QByteArray escaped =
                    QByteArray(reinterpret_cast<const char *>(ns->href)).replace('&', "&amp;").replace('<', "&lt;");
                replaced_.emplace_back(ns, ns->href);
                ns->href = xmlStrdup(reinterpret_cast<const xmlChar *>(escaped.constData()));
            }
            escapeBelow(node->children);
        }
    }

    std::vector<std::pair<xmlNsPtr, const xmlChar *>> replaced_;
};

} // namespace

void XmlDocument::Load(const QString &address)
{
    load(address, false);
}

void XmlDocument::Open(const QString &fileName)
{
    fileName_ = fileName;
    load(fileName, true);
}

void XmlDocument::load(const QString &address, bool toBeChanged)
{
    root_ = XmlNode();
    editable_.reset();
    try {
        if (IsWebAddress(address)) {
            // Parsed as it arrives: the wait, its progress window and its
            // cancel cover the parse too.
            DocumentParser parser(ShownAddress(address));
            HttpGet(address, fetchPolicy_, parser);
            root_ = parser.documentElement();
        } else if (toBeChanged) {
            editable_ = ParseEditableXml(ReadFile(address), address);
        } else {
            root_ = ParseXml(ReadFile(address), address);
        }
        loadError_.clear();
    } catch (const Error &error) {
        loadError_ = error.message();
        throw;
    }
}

void XmlDocument::Save()
{
    if (fileName_.isEmpty())
        throw Error(Error::Kind::Internal, DocumentText::tr("The document has no file to be saved to"));
    DocumentElement(); // raises when nothing is loaded
    if (!editable_)
        throw Error(Error::Kind::Internal, DocumentText::tr("The document was loaded to be read, not to be saved"));
    xmlChar *text = nullptr;
    int size = 0;
    {
        const EscapedNamespaceNames escaped(xmlDocGetRootElement(editable_.get()));
        xmlDocDumpFormatMemoryEnc(editable_.get(), &text, &size, "UTF-8", 1);
    }
    const std::unique_ptr<xmlChar, decltype(xmlFree)> owned(text, xmlFree);
    if (!text)
        throw FileError(fileName_, DocumentText::tr("the document could not be written out"));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(text), size);

    // A file that does not read back would lose everything it held: the old
    // one is kept instead. It is read back as the next start will read it,
    // with the same limits, its size first.
    if (bytes.size() > kMaxBodyBytes)
        throw Error(Error::Kind::TooLarge,
                    DocumentText::tr("Not saved, the new file would not read back: %1")
                        .arg(DocumentText::tr("%1: %2").arg(fileName_, TooLargeReason())),
                    fileName_, TooLargeReason());
    try {
        ParseEditableXml(bytes, fileName_);
    } catch (const Error &error) {
        throw Error(Error::Kind::Content,
                    DocumentText::tr("Not saved, the new file would not read back: %1").arg(error.message()), fileName_,
                    error.message());
    }
    WriteFileAtomically(fileName_, bytes);
}

XmlNode XmlDocument::DocumentElement() const
{
    if (!Active())
        throw Error(Error::Kind::Content,
                    loadError_.isEmpty() ? DocumentText::tr("No document is loaded")
                                         : DocumentText::tr("The document is not loaded (%1)").arg(loadError_),
                    fileName_, loadError_);
    if (editable_)
        return XmlNode(editable_, xmlDocGetRootElement(editable_.get()));
    return root_;
}

} // namespace Tovrel
