// The well-formedness check on arbitrary bytes, against two other XML readers: whatever it
// accepts, pugixml accepts, and so does Qt's stream reader unless it is stricter than XML 1.0
// there; what Qt's reader accepts, the check accepts too unless it is one of the things the check
// refuses on purpose or where Qt's reader is more lenient than XML (see the two lists below).
#include "common/xml_check.h"
#include "harness.h"

#include <QXmlStreamReader>
#include <pugixml.hpp>

using namespace swx;

namespace {

// Qt's reader's complaint about the document, or an empty text.
QString Qt_Error(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() + QLatin1Char(' ') : QString();
}

bool Qt_Accepts(const QByteArray& bytes)
{
    return Qt_Error(bytes).isEmpty();
}

// Complaints of Qt's reader about documents that XML 1.0 (fifth edition) allows: names with the
// letters added in that edition (U+2D00, say), and names that start with a colon or hold more
// than one (Qt's reader applies the rules of XML namespaces even when told not to).
bool Qt_Is_Known_To_Refuse(const QString& error)
{
    return error.contains(QLatin1String("Invalid XML name")) || error.contains(QLatin1String("but got ':'")) ||
           error.contains(QLatin1String("Unexpected ':'"));
}

// Faults the check reports where Qt's reader is known to accept the document: what the check
// refuses on purpose; names: Qt's reader takes almost any character into a name ("a@b",
// control characters), where XML allows only letters, digits and a few marks; and a UTF-8
// sequence cut off by the end of the file, which Qt's reader lets pass.
bool Qt_Is_Known_To_Accept(const QByteArray& bytes, const Xml_Fault& fault)
{
    static const char* const kinds[] = {
        "document type declaration", "encoding", "UTF-16", "UTF-32", "byte order mark", "is no character of",
        "nested more than", "which XML does not allow", "not valid UTF-8",
        // names
        "has no \"=\" before its value", "in the tag <", "starts no element", "starts no end tag",
        "starts no processing instruction", "in the XML declaration", "does not match the start tag",
        "after the name of a processing instruction",
    };
    if (bytes.contains("DOCTYPE"))
        return true;
    for (const char* kind : kinds)
        if (fault.What.contains(QLatin1String(kind)))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray utf8;
    const std::optional<Xml_Fault> fault = Check_Xml_Document(bytes, &utf8);
    if (fault) {
        fuzz::Expect(fault->Line >= 1 && fault->Column >= 1 && !fault->What.isEmpty(), "a fault without its place");
        fuzz::Expect(!Qt_Accepts(bytes) || Qt_Is_Known_To_Accept(bytes, *fault),
                     "refused a document Qt's reader accepts", fault->What);
        return 0;
    }
    const QString qt_error = Qt_Error(utf8);
    fuzz::Expect(qt_error.isEmpty() || Qt_Is_Known_To_Refuse(qt_error), "accepted a document Qt's reader refuses",
                 qt_error);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.constData(), std::size_t(utf8.size()),
                        pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    fuzz::Expect(bool(parsed), "accepted a document pugixml refuses", QString::fromUtf8(parsed.description()));
    fuzz::Expect(bool(doc.document_element()), "accepted a document without a root element");
    return 0;
}
