/*
 * Loads XML from a file or from bytes, then parses it with pugixml and keeps comments.
 * Check_Xml_Document first rejects ill-formed input with a readable fault and hands back the text
 * to parse. A refused load leaves the document empty and sets the status to Malformed. The small
 * helpers convert between pugixml's UTF-8 char strings and QString. Xml_Fault_Reader keeps only
 * the first fault it is given. Saving builds the whole text in memory through a pugixml writer,
 * then hands it to Write_File_Atomic.
 */
#include "common/xml_util.h"

#include "common/atomic_file.h"
#include "common/file_read.h"
#include "common/xml_check.h"

#include <QFileInfo>

namespace swx {

Xml_Load_Result Load_Xml_Bytes(const QByteArray& data, const QString& fileName, pugi::xml_document& doc)
{
    // Resetting first means every early return below leaves an empty document rather than whatever
    // an earlier load put there.
    doc.reset();
    Xml_Load_Result result;
    // The result starts as Malformed, so the two failure returns need only set Error; only the
    // path past a successful parse sets Ok.
    result.Status = Xml_Load_Status::Malformed;
    QByteArray text;
    // Only text that passes the check reaches pugixml, and the check's own fault message is the
    // one reported.
    if (const std::optional<Xml_Fault> fault = Check_Xml_Document(data, &text)) {
        result.Error = Xml_Fault_Text(fileName, *fault);
        return result;
    }
    // The check has converted the text to UTF-8, whatever its declaration says.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.constData(), size_t(text.size()),
                        pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        // The reset keeps nothing from a refused parse in doc, so a Malformed result never comes
        // with content.
        doc.reset();
        result.Error = QStringLiteral("%1: the XML reader refused the file (%2 at byte %3).")
                           .arg(fileName, QString::fromUtf8(parsed.description()))
                           .arg(qlonglong(parsed.offset));
        return result;
    }
    result.Status = Xml_Load_Status::Ok;
    return result;
}

Xml_Load_Result Load_Xml_File(const QString& path, pugi::xml_document& doc)
{
    doc.reset();
    Xml_Load_Result result;
    QByteArray data;
    // The reader writes its own reason into result.Error. A read failure maps to Malformed, so
    // callers see a single "cannot use" status besides Missing.
    switch (Read_File_Whole(path, data, &result.Error)) {
    case File_Read_Status::Missing:
        result.Status = Xml_Load_Status::Missing;
        return result;
    case File_Read_Status::Failed:
        result.Status = Xml_Load_Status::Malformed;
        return result;
    case File_Read_Status::Ok:
        break;
    }
    // Reasons name only the file's name, not its folder.
    return Load_Xml_Bytes(data, QFileInfo(path).fileName(), doc);
}

pugi::xml_node First_Node(const pugi::xml_document& doc)
{
    return doc.document_element();
}

pugi::xml_node Child(pugi::xml_node node, const char* name)
{
    return node.child(name);
}

std::vector<pugi::xml_node> Children(pugi::xml_node node)
{
    std::vector<pugi::xml_node> out;
    // Text, comment and other non-element nodes are skipped.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            out.push_back(c);
    return out;
}

QString Element_Text(pugi::xml_node node)
{
    return QString::fromUtf8(node.text().get());
}

QString Child_Text(pugi::xml_node node, const char* name, bool* present)
{
    const pugi::xml_node c = node.child(name);
    // Element_Text of a missing child is empty, so present is the only way to tell a missing child
    // from an empty one.
    if (present)
        *present = bool(c);
    return Element_Text(c);
}

void Set_Element_Text(pugi::xml_node node, const QString& text)
{
    // The temporary UTF-8 array lives until the end of this statement, which covers the set call.
    node.text().set(text.toUtf8().constData());
}

pugi::xml_node Add_Text_Element(pugi::xml_node parent, const char* name, const QString& text)
{
    pugi::xml_node e = parent.append_child(name);
    // With an empty text the element gets no text child and saves as an empty element.
    if (!text.isEmpty())
        Set_Element_Text(e, text);
    return e;
}

QString Attribute(pugi::xml_node node, const char* name, bool* present)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (present)
        *present = bool(a);
    return QString::fromUtf8(a.value());
}

void Set_Attribute(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    // An existing attribute is reused, so setting the same name twice never adds a second
    // attribute.
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

std::vector<std::pair<QString, QString>> Attributes(pugi::xml_node node)
{
    std::vector<std::pair<QString, QString>> out;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        out.emplace_back(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    return out;
}

pugi::xml_node Add_Comment(pugi::xml_node parent, const QString& text)
{
    pugi::xml_node c = parent.append_child(pugi::node_comment);
    c.set_value(text.toUtf8().constData());
    return c;
}

Xml_Fault_Reader::Xml_Fault_Reader(const QString& path, const QString& verb)
    : File(QFileInfo(path).fileName())
    , Verb(verb)
{
}

bool Xml_Fault_Reader::Fail(const QString& what)
{
    // The first fault wins, and later calls leave the recorded message as it is.
    if (Error.isEmpty())
        Error = QStringLiteral("The file %1 cannot be %2: %3.").arg(File, Verb, what);
    // Returning false lets callers write "return Fail(...)" from any check.
    return false;
}

bool Xml_Fault_Reader::Need_Child(pugi::xml_node parent, const char* name, const QString& where, pugi::xml_node& out)
{
    out = Child(parent, name);
    // When the child is missing, out is left as an empty node.
    if (!out)
        return Fail(QStringLiteral("%1 has no element %2").arg(where, QString::fromLatin1(name)));
    return true;
}

namespace {
// Collects the document's text straight into the bytes handed back, with no copy between.
struct Byte_Writer : pugi::xml_writer {
    QByteArray Out;
    // pugixml calls write once for each chunk it produces while saving, and each chunk is
    // appended.
    void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), qsizetype(size)); }
};
} // namespace

QByteArray Xml_To_Bytes(const pugi::xml_document& doc, bool declaration)
{
    Byte_Writer out;
    // format_indent together with the two-blank indent string passed below gives two blanks per
    // nesting level.
    unsigned flags = pugi::format_indent;
    if (!declaration)
        flags |= pugi::format_no_declaration;
    doc.save(out, "  ", flags, pugi::encoding_utf8);
    return std::move(out.Out);
}

bool Save_Xml_File(const pugi::xml_document& doc, const QString& path, QString* error, bool declaration,
                   File_Access access)
{
    // The text is fully built before the atomic write starts, and Write_File_Atomic reports its
    // own failure through error.
    return Write_File_Atomic(path, Xml_To_Bytes(doc, declaration), error, access);
}

} // namespace swx
