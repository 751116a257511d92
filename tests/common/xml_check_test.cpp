// The well-formedness check: what it accepts and how it converts it, and the faults the corpus
// of tests/fixtures/malformed (see tests/hostile) does not show.
#include "common/xml_check.h"

#include <gtest/gtest.h>

using namespace swx;

namespace {

// `ascii` in UTF-16, with or without a byte order mark.
QByteArray Utf16(const QByteArray& ascii, bool little, bool bom)
{
    // The byte order mark comes first, and only when asked for: FF FE for little endian, FE FF for
    // big endian.
    QByteArray out = bom ? (little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
    // Each input byte becomes one UTF-16 code unit with a zero high byte, so "a" becomes 'a',0 in
    // little endian and 0,'a' in big endian; this holds only for ASCII input.
    for (const char c : ascii)
        out.append(little ? c : '\0').append(little ? '\0' : c);
    return out;
}

std::string Check(const QByteArray& bytes, QByteArray* utf8 = nullptr)
{
    const std::optional<Xml_Fault> f = Check_Xml_Document(bytes, utf8);
    if (!f)
        return "OK";
    return QStringLiteral("%1:%2: %3").arg(f->Line).arg(f->Column).arg(f->What).toStdString();
}

} // namespace

TEST(Xml_Check, AcceptsWellFormedDocumentsAndGivesThemAsUtf8)
{
    struct Case {
        const char* Name;
        QByteArray In;
        // Left as {} (a null array), this means the reader gets the input bytes unchanged.
        QByteArray Utf8; // what the reader gets
    };
    // With a UTF-8 byte order mark, the expected output drops the mark. The ISO-8859-1 and
    // windows-1252 cases keep their declaration word for word, and only the bytes of the text are
    // re-encoded.
    const Case cases[] = {
        {"everything XML allows without a DTD",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<!--c--><?pi data?>\n"
         "<r a='1' b=\"'&quot;&lt;&gt;&amp;&apos;\">t&#65;&#x42;<![CDATA[<&]]>\xE2\x82\xAC<?pi?><e/>]]</r>\n<!--x-->\n",
         {}},
        {"names beyond ASCII", "<\xC3\xA4-x.1 a\xE2\x80\xBF=\"v\"/>", {}},
        {"XML 1.1 read as 1.0", "<?xml version='1.1'?><r/>", {}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<r>\xC3\xA9</r>", "<r>\xC3\xA9</r>"},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xC3\xA9</r>"},
        {"windows-1252", "<?xml version='1.0' encoding='Windows-1252'?><r>\x80\x9F</r>",
         "<?xml version='1.0' encoding='Windows-1252'?><r>\xE2\x82\xAC\xC5\xB8</r>"},
        {"US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?><r>a</r>", {}},
        {"UTF-16LE with a surrogate pair", QByteArray("\xFF\xFE<\0r\0>\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 20),
         "<r>\xF0\x9F\x98\x80</r>"},
        {"UTF-16BE declared without byte order mark", Utf16("<?xml version='1.0' encoding='UTF-16'?><r/>", false, false),
         "<?xml version='1.0' encoding='UTF-16'?><r/>"},
    };
    for (const Case& c : cases) {
        QByteArray utf8;
        EXPECT_EQ(Check(c.In, &utf8), "OK") << c.Name;
        // isNull rather than isEmpty: only a case that gave {} leaves Utf8 null and expects the
        // input itself.
        EXPECT_EQ(utf8, c.Utf8.isNull() ? c.In : c.Utf8) << c.Name;
    }
}

TEST(Xml_Check, RefusesWithThePlaceOfTheFirstFault)
{
    struct Case {
        // Cases holding a NUL are built with an explicit length, because a plain C string would
        // end at the NUL.
        QByteArray In;
        // The expected result in Check's "line:column: what" form.
        const char* Fault;
    };
    const Case cases[] = {
        // The first fault in document order, whichever check finds it.
        {"<r>\n&x;\xFF</r>", "2:1: the entity \"&x;\" is not defined (XML defines only &lt; &gt; &amp; &apos; &quot;)"},
        {"<r>\xFF&x;</r>", "1:4: bytes that are not valid UTF-8 (0xFF)"},
        {QByteArray("<r a=\"x\0\"/>", 11), "1:8: a NUL character (U+0000), which XML does not allow"},
        {QByteArray("<r><!-- \0 --></r>", 17), "1:9: a NUL character (U+0000), which XML does not allow"},
        {"<r>\xF4\x90\x80\x80</r>", "1:4: bytes that are not valid UTF-8 (0xF4 0x90 0x80 0x80)"},
        {"<r>\r\n\r\n\rx</r>\n&", "5:1: text after the end of the root element <r>"},
        // Faults the corpus does not show.
        {"", "1:1: the file is empty"},
        {" \n<!--c-->\n", "3:1: the file has no root element"},
        {"<r/></r>", "1:5: an end tag after the root element <r> is closed"},
        {"<r><!x></r>", "1:4: \"<!\" that starts neither a comment nor a CDATA section"},
        {"<r><?xml version='1.0'?></r>", "1:4: an XML declaration that is not at the very start of the file"},
        {"<r><? x?></r>", "1:6: \"<?\" followed by a blank starts no processing instruction"},
        {"<r><?pi x</r>", "1:4: the processing instruction is not closed by \"?>\""},
        {"<r a='1' b/>", "1:11: the attribute \"b\" has no \"=\" before its value"},
        {"<r a='1'", "1:1: the tag <r> is not closed by \">\""},
        {"<r></r x>", "1:8: the end tag </r> is not closed by \">\""},
        {"<r></ r>", "1:6: \"</\" followed by a blank starts no end tag"},
        {"<r>&#;</r>", "1:4: the character reference \"&#;\" is malformed (write \"&#65;\" or \"&#x41;\")"},
        {"<r>&#x1F;</r>", "1:4: the character reference \"&#x1F;\" names a character that XML does not allow"},
        {"<r>&amp</r>", "1:4: a bare \"&\" (write it as \"&amp;\")"},
        {"<r><!-- a ---></r>", "1:11: \"--\" inside a comment (a comment ends at \"-->\" and may not hold \"--\")"},
        {"<?xml version='1.0'?><?xml version='1.0'?><r/>", "1:22: an XML declaration that is not at the very start of the file"},
        {"<?xml encoding='UTF-8'?><r/>", "1:6: the XML declaration does not start with version=\"1.0\""},
        {"<?xml version='1.0' standalone='yes' encoding='UTF-8'?><r/>",
         "1:38: \"e\" in the XML declaration where \"?>\" or the next of version, encoding and standalone belongs"},
        {"<?xml version='1.0' standalone='maybe'?><r/>", "1:33: standalone must be \"yes\" or \"no\""},
        {"<?xml version='1.0' encoding='8bit'?><r/>", "1:31: the encoding name \"8bit\" is malformed"},
        {"<?xml version='1.0' encoding='US-ASCII'?>\n<r>\xE9</r>",
         "2:4: the byte 0xE9 is no character of US-ASCII, the encoding the declaration names"},
        {"<?xml version='1.0' encoding='cp1252'?>\n<r>\x8D</r>",
         "2:4: the byte 0x8D is no character of cp1252, the encoding the declaration names"},
        {QByteArray("\xFF\xFE<\0r\0/\0>", 9), "1:4: the UTF-16 text ends in the middle of a character"},
        {QByteArray("\xFF\xFE\0\0<\0\0\0", 8), "1:1: the file is in UTF-32, which is not read (save it as UTF-8)"},
        {Utf16("<?xml version='1.0' encoding='UTF-16BE'?><r/>", true, true),
         "1:31: the byte order mark says UTF-16 (little endian) but the declaration says \"UTF-16BE\""},
        {Utf16("<?xml version='1.0' encoding='UTF-16LE'?><r/>", false, false),
         "1:31: the file's bytes are UTF-16 (big endian) but the declaration says \"UTF-16LE\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.In), c.Fault) << c.In.toStdString();
}

TEST(Xml_Check, NestingIsBoundedWithoutRecursion)
{
    QByteArray deep;
    // Exactly Xml_Max_Depth levels is accepted, so the limit counts open elements inclusively.
    for (int i = 0; i < Xml_Max_Depth; ++i)
        deep += "<a>";
    for (int i = 0; i < Xml_Max_Depth; ++i)
        deep += "</a>";
    EXPECT_EQ(Check(deep), "OK");
    // One more level fails. With the limit at 10000, as the expected text says, "<b>" takes
    // columns 1–3 and each "<a>" takes three more. The last "<a>" therefore begins at 3 + 9 999 ×
    // 3 + 1 = 30001, and that column is reported.
    EXPECT_EQ(Check("<b>" + deep + "</b>"), "1:30001: elements nested more than 10000 deep");
}

TEST(Xml_Check, ReasonNamesTheFile)
{
    // Xml_Fault_Text puts the file name first, spells out "line L, column C" and closes the
    // sentence with a period.
    EXPECT_EQ(Xml_Fault_Text(QStringLiteral("ParGen.xml"), Xml_Fault{3, 14, QStringLiteral("a bare \"&\"")}),
              QStringLiteral("ParGen.xml: line 3, column 14: a bare \"&\"."));
}
