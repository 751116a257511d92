/*
 * Checks the XML helpers built on pugixml. They load a file while telling a missing file from a
 * malformed one, list an element's children and attributes in document order, and read element
 * text. They also save a document without a declaration, replacing the target file whole. Each
 * test works on its own temporary folder or in-memory document, so no test depends on another.
 */
#include "common/xml_util.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

TEST(Xml_Util, TellsMissingFromMalformed)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    // A path that does not exist is Missing. A file that exists but is broken, or empty, is
    // Malformed, and its error names the file.
    EXPECT_EQ(Load_Xml_File(dir.filePath("none.xml"), doc).Status, Xml_Load_Status::Missing);
    test::Write_File(dir.filePath("bad.xml"), "<root><a></root>");
    const Xml_Load_Result bad = Load_Xml_File(dir.filePath("bad.xml"), doc);
    EXPECT_EQ(bad.Status, Xml_Load_Status::Malformed);
    EXPECT_TRUE(bad.Error.contains("bad.xml"));
    test::Write_File(dir.filePath("empty.xml"), "");
    EXPECT_EQ(Load_Xml_File(dir.filePath("empty.xml"), doc).Status, Xml_Load_Status::Malformed);
}

TEST(Xml_Util, ChildrenAndAttributesInDocumentOrder)
{
    pugi::xml_document doc;
    // Comments are parsed into the tree here, yet Children returns three nodes with "b" first, so
    // it lists elements only.
    ASSERT_TRUE(doc.load_string("<r><!--c--><b z='1' a='2'/><a>t&amp;x</a><b/></r>", pugi::parse_default | pugi::parse_comments));
    const pugi::xml_node r = First_Node(doc);
    const auto kids = Children(r);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_STREQ(kids[0].name(), "b");
    EXPECT_STREQ(kids[1].name(), "a");
    // The text comes back with the "&amp;" reference already resolved.
    EXPECT_EQ(Element_Text(kids[1]), QStringLiteral("t&x"));
    const auto attrs = Attributes(kids[0]);
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].first, QStringLiteral("z"));
    EXPECT_EQ(attrs[1].second, QStringLiteral("2"));
    // present starts true so the check shows that Child_Text clears it when no such child exists.
    bool present = true;
    EXPECT_TRUE(Child_Text(r, "missing", &present).isEmpty());
    EXPECT_FALSE(present);
}

TEST(Xml_Util, SavesWithoutDeclarationAndReplacesTheFileWhole)
{
    QTemporaryDir dir;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Root");
    // The comment is appended to the document after the root, and the expected output shows it
    // after "</Root>".
    Add_Comment(doc, QStringLiteral("SW_VERSION = 1.000"));
    Add_Text_Element(root, "E", QStringLiteral("ä<"));
    const QString path = dir.filePath("f.xml");
    // The target first holds 10000 bytes. The exact expected bytes after saving prove no tail of
    // 'x' survives, so the save replaces the file instead of writing over its start.
    test::Write_File(path, QByteArray(10000, 'x'));
    QString error;
    ASSERT_TRUE(Save_Xml_File(doc, path, &error)) << error.toStdString();
    // Expected: no declaration, two-space indent, "<" escaped, and non-ASCII text written as raw
    // UTF-8 bytes.
    EXPECT_EQ(test::Read_File(path), QByteArray("<Root>\n  <E>\xC3\xA4&lt;</E>\n</Root>\n<!--SW_VERSION = 1.000-->\n"));
    // Saving into a folder that does not exist fails, and the error names the file.
    EXPECT_FALSE(Save_Xml_File(doc, dir.filePath("no/such/folder/f.xml"), &error));
    EXPECT_TRUE(error.contains("f.xml"));
}

TEST(Xml_Util, KeepsElementTextMadeOfBlanks)
{
    QTemporaryDir dir;
    test::Write_File(dir.filePath("b.xml"), "<r>\n  <Host> </Host>\n  <Empty></Empty>\n</r>");
    pugi::xml_document doc;
    ASSERT_TRUE(Load_Xml_File(dir.filePath("b.xml"), doc).ok());
    // Default pugixml parsing drops text made only of blanks; the loader must keep it, so a single
    // space survives.
    EXPECT_EQ(Child_Text(First_Node(doc), "Host"), QStringLiteral(" "));
    EXPECT_EQ(Child_Text(First_Node(doc), "Empty"), QString());
    // The blank-only text between elements adds no children; only the two elements count.
    EXPECT_EQ(Children(First_Node(doc)).size(), 2u);
}
