// Every reader of the project's files and of the settings file, fed files a careless or hostile
// user could leave behind: the malformed corpus of tests/fixtures/malformed, a valid file cut at
// every element boundary, 100 000 rows, a 10 MB attribute, UTF-16 with and without a byte order
// mark, a folder, an unreadable file and a file over 64 MiB. Each one gives a clear reason or
// a correct load, never a crash, and leaves every file exactly as it was.
#include "app/application.h"
#include "canopen/eds_writer.h"
#include "canopen/rule_sets.h"
#include "canopen/sdo_server_window.h"
#include "common/xml_util.h"
#include "image/image_builder.h"
#include "opcua/opcua_client_file.h"
#include "params/communication_parameters.h"
#include "params/par_gen_window.h"
#include "project/workspace.h"
#include "shell/main_window.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace swx;
using swx::test::Read_File;
using swx::test::Write_File;

namespace {

// Converts to std::string so gtest prints readable text when a comparison fails.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Fixture paths are relative to the test fixtures folder, as in "malformed/empty.xml".
QString Fixture(const QString& rel)
{
    return swx::test::Fixtures_Dir() + QLatin1Char('/') + rel;
}

// The malformed corpus and the reason each file gets, after "<file name>: ". Lines and columns
// were counted by hand on the files.
struct Malformed_File {
    const char* File;
    const char* Reason;
};
// Every reader and the command-line tests share this corpus. Each reader puts its own file name
// before the reason, so one fault yields the same text whatever file it is read as.
const Malformed_File Corpus[] = {
    {"raw_ampersand.xml", "line 15, column 26: a bare \"&\" (write it as \"&amp;\")."},
    {"undefined_entity.xml",
     "line 6, column 45: the entity \"&foo;\" is not defined (XML defines only &lt; &gt; &amp; &apos; &quot;)."},
    {"second_root.xml", "line 10, column 1: a second root element <SDO_Server_CANopen> after the root element "
                        "<SDO_Server_CANopen> (a file has exactly one)."},
    {"text_after_root.xml", "line 10, column 1: text after the end of the root element <PDO_CANopen>."},
    {"duplicate_attribute.xml", "line 3, column 24: the attribute \"Device_ID\" appears twice in the tag <row>."},
    {"lt_in_attribute.xml",
     "line 3, column 121: a \"<\" in the value of the attribute \"Mnemonic\" (write it as \"&lt;\")."},
    {"invalid_utf8.xml", "line 33, column 19: bytes that are not valid UTF-8 (0xFF)."},
    {"nul_character.xml", "line 3, column 203: a NUL character (U+0000), which XML does not allow."},
    {"control_character.xml", "line 15, column 25: the character U+001B, which XML does not allow."},
    {"bad_character_reference.xml",
     "line 3, column 187: the character reference \"&#0;\" names a character that XML does not allow."},
    {"malformed_character_reference.xml",
     "line 3, column 120: the character reference \"&#x12G\" is malformed (write \"&#65;\" or \"&#x41;\")."},
    {"bad_element_name.xml",
     "line 3, column 5: \"<\" followed by \"1\" starts no element (write \"&lt;\" for the character \"<\")."},
    {"bad_attribute_name.xml",
     "line 3, column 10: \"5\" in the tag <row> where a blank, an attribute, \">\" or \"/>\" belongs."},
    {"unquoted_attribute.xml", "line 3, column 34: the value of the attribute \"SubIndex\" is not in quotes."},
    {"unterminated_comment.xml", "line 9, column 1: the comment is not closed by \"-->\"."},
    {"double_hyphen_in_comment.xml",
     "line 9, column 16: \"--\" inside a comment (a comment ends at \"-->\" and may not hold \"--\")."},
    {"unterminated_cdata.xml", "line 34, column 18: the CDATA section is not closed by \"]]>\"."},
    {"cdata_end_in_text.xml", "line 27, column 18: the sequence \"]]>\" in text (write it as \"]]&gt;\")."},
    {"unsupported_encoding.xml", "line 1, column 31: the encoding \"EBCDIC-CP-US\" is not read (use UTF-8; UTF-16, "
                                 "ISO-8859-1, US-ASCII and windows-1252 are read too)."},
    {"bom_contradicts_declaration.xml",
     "line 1, column 31: the byte order mark says UTF-8 but the declaration says \"UTF-16\"."},
    {"declared_utf16_but_8bit.xml", "line 1, column 31: the declaration says \"UTF-16\" but the file is not in UTF-16 "
                                    "(it has no UTF-16 byte order mark and starts with 8-bit characters)."},
    {"utf16_without_bom.xml", "line 1, column 1: the file looks like UTF-16 text but has neither a byte order mark "
                              "nor an encoding declaration (save it as UTF-8, or as UTF-16 with a byte order mark)."},
    {"utf16_lone_surrogate.xml", "line 15, column 25: a UTF-16 surrogate U+D800 without its pair."},
    {"mismatched_tag.xml",
     "line 4, column 3: the end tag </SDO_Write> does not match the start tag <SDO_Read> at line 2, column 3."},
    {"unclosed_element.xml", "line 33, column 3: the file ends before the element <OPC_UA_Server_List> opened at "
                             "line 2, column 3 is closed."},
    {"empty.xml", "line 1, column 1: the file is empty."},
    {"document_type_declaration.xml",
     "line 1, column 1: a document type declaration (<!DOCTYPE ...>), which this file may not hold."},
    {"declaration_not_first.xml", "line 2, column 1: an XML declaration that is not at the very start of the file."},
    {"unsupported_version.xml", "line 1, column 16: the XML version \"2.0\" is not read (XML 1.0 is)."},
};

// What a reader made of the file in a folder: whether it used it, why not (as the user is told),
// and a fingerprint of what it took from it.
struct Outcome {
    // Whether the reader accepted the folder; for the editors and the image readers, a missing
    // file can still count as used.
    bool Used = false;
    QString Reason;
    // The fingerprint compared with Defaults() when a file is refused, or with From_Valid() when
    // it is accepted.
    QByteArray Taken;
};

struct Reader {
    const char* Name;
    const char* File;    // the file it reads from the folder
    const char* Fixture; // a valid file of that kind, under tests/fixtures
    // Editors and the settings fall back to their defaults when a file is refused; the image
    // builder and the EDS writer refuse to produce anything.
    bool Falls_Back;
    // Takes the folder, not the file, so the same function can run on the test folder, on a fresh
    // empty folder for the defaults, or on a folder holding only the valid fixture.
    Outcome (*Read)(const QString& dir);
};

// Only Malformed counts as refused, so a missing file is used. Taken is the parameters written
// back to XML, which shows whatever values the load left in p.
Outcome Read_ParGen(const QString& dir)
{
    Communication_Parameters p;
    const Xml_Load_Result r = Load_Communication_Parameters(dir + QStringLiteral("/ParGen.xml"), p);
    return {r.Status != Xml_Load_Status::Malformed, r.Error, Communication_Parameters_To_Xml(p)};
}

// Taken is whatever list the load produced, rebuilt into XML and turned into bytes.
Outcome Read_OPC_UA_Client(const QString& dir)
{
    OPC_UA_Server_List list;
    const OPC_UA_Load_Result r = Load_OPC_UA_Client(dir + QStringLiteral("/OPC_UA_Client.xml"), list);
    pugi::xml_document doc;
    Build_OPC_UA_Client_Xml(list, doc);
    return {r.ok(), r.Error, Xml_To_Bytes(doc)};
}

// Parametrised by the function that returns the rule set, so one body serves the SDO server, SDO
// client and PDO rules; the file name also comes from that definition.
template <const Rule_Set_Def& (*Def)()>
Outcome Read_Rules(const QString& dir)
{
    Rule_Tables tables(Def());
    const Rule_File_Result r = Load_Rule_File(dir + QLatin1Char('/') + QLatin1String(Def().File_Name), tables);
    return {r.Status != Rule_File_Status::Malformed, r.Error, Rule_File_Bytes(tables)};
}

// The seven settings fields are joined with "|", so a change in any one of them changes the
// fingerprint.
Outcome Read_Settings(const QString& dir)
{
    Workspace ws(dir);
    ws.Read_Settings();
    const QStringList taken = {ws.Project_Name,
                               ws.Last_IP_Address,
                               ws.Language,
                               QString::number(ws.Enable_Internet),
                               QString::number(ws.Enable_Update),
                               QString::number(ws.Enable_Jump_Field_Tables),
                               QString::number(ws.Double_Click_Auto_Size)};
    return {ws.Settings_Error.isEmpty(), ws.Settings_Error, taken.join(QLatin1Char('|')).toUtf8()};
}

// Every image builder row shares this function, and each row writes only its own file into the
// folder. A refused build must leave both banks empty, so Bank1 followed by Bank2 is empty too.
Outcome Build_Banks(const QString& dir)
{
    Bank_Images banks;
    QString error;
    const bool ok = Build_Image(Image_Files::In_Folder(dir), banks, &error);
    return {ok, error, banks.Bank1 + banks.Bank2};
}

// Reads both the PDO and the SDO server file, whichever one the row writes. The fixed time makes
// the lines comparable byte for byte from run to run.
Outcome Write_Eds(const QString& dir)
{
    QStringList lines;
    QString error;
    const bool ok = Build_EDS_Lines(dir + QStringLiteral("/PDO_CANopen.xml"), dir + QStringLiteral("/SDO_Server_CANopen.xml"),
                                    QDateTime(QDate(2024, 5, 6), QTime(14, 30)), lines, &error);
    return {ok, error, lines.join(QLatin1Char('\n')).toUtf8()};
}

// The Falls_Back flag decides what a refused file must leave in Taken: the reader's defaults for
// the editors and settings, nothing for the image builder and the EDS writer.
const Reader Readers[] = {
    {"ParGen_Editor", "ParGen.xml", "opcua_rich/ParGen.xml", true, Read_ParGen},
    {"OPC_UA_Client_Editor", "OPC_UA_Client.xml", "opcua_rich/OPC_UA_Client.xml", true, Read_OPC_UA_Client},
    {"SDO_Server_Editor", "SDO_Server_CANopen.xml", "opcua_rich/SDO_Server_CANopen.xml", true, Read_Rules<Sdo_Server_Rules>},
    {"SDO_Client_Editor", "SDO_Client_CANopen.xml", "opcua_rich/SDO_Client_CANopen.xml", true, Read_Rules<Sdo_Client_Rules>},
    {"PDO_Editor", "PDO_CANopen.xml", "opcua_rich/PDO_CANopen.xml", true, Read_Rules<Pdo_Rules>},
    {"Settings", "Orvale.xml", "settings/Orvale.xml", true, Read_Settings},
    {"Image_Builder_ParGen", "ParGen.xml", "opcua_rich/ParGen.xml", false, Build_Banks},
    {"Image_Builder_OPC_UA_Client", "OPC_UA_Client.xml", "opcua_rich/OPC_UA_Client.xml", false, Build_Banks},
    {"Image_Builder_SDO_Server", "SDO_Server_CANopen.xml", "opcua_rich/SDO_Server_CANopen.xml", false, Build_Banks},
    {"Image_Builder_SDO_Client", "SDO_Client_CANopen.xml", "opcua_rich/SDO_Client_CANopen.xml", false, Build_Banks},
    {"Image_Builder_PDO", "PDO_CANopen.xml", "opcua_rich/PDO_CANopen.xml", false, Build_Banks},
    {"EDS_Writer_PDO", "PDO_CANopen.xml", "opcua_rich/PDO_CANopen.xml", false, Write_Eds},
    {"EDS_Writer_SDO_Server", "SDO_Server_CANopen.xml", "opcua_rich/SDO_Server_CANopen.xml", false, Write_Eds},
};

// Everything under `dir`: each entry's kind, permissions, time and content, so that any file
// written, replaced, touched or created shows.
QMap<QString, QByteArray> Snapshot(const QString& dir)
{
    // Each entry maps its path, relative to `dir`, to "permissions mtime content". The content is
    // a SHA-256 hex digest, "dir" for a folder, or the size alone. Comparing two snapshots
    // therefore catches a chmod or touch as well as a rewrite.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray state = QByteArray::number(int(info.permissions())) + ' ' +
                           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ';
        if (info.isDir()) {
            state += "dir";
        } else if (info.size() > 16 * 1024 * 1024) {
            state += "size " + QByteArray::number(info.size()); // the sparse file over 64 MiB
        } else {
            QFile f(info.filePath());
            // A file this process cannot open, such as one with no permissions, is recorded by its
            // size, so the snapshot itself never fails.
            if (f.open(QIODevice::ReadOnly))
                state += QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
            else
                state += "unreadable " + QByteArray::number(info.size());
        }
        out.insert(QDir(dir).relativeFilePath(info.filePath()), state);
    }
    return out;
}

// The fixture's text with any XML declaration removed.
QByteArray Without_Declaration(QByteArray text)
{
    // Text up to and including "?>" is dropped, the rest trimmed, and one newline appended; text
    // without a leading declaration is returned as it is. A declaration naming another encoding
    // would otherwise contradict the UTF-16 bytes it is re-encoded into.
    if (text.startsWith("<?xml"))
        text = text.mid(text.indexOf("?>") + 2).trimmed() + '\n';
    return text;
}

// Each QChar is one UTF-16 code unit, so a character beyond U+FFFF comes out as its surrogate
// pair. Little endian writes the low byte first: 'A' becomes 41 00, big endian 00 41.
QByteArray To_Utf16(const QByteArray& utf8, bool little, bool bom)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    if (bom)
        out += little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

// The first line of the fixture that holds one whole child element (a row, a variable or a
// value), and the fixture with that line repeated or changed.
qsizetype Row_Line(const QByteArray& text, qsizetype& end)
{
    // Walks the text line by line. The first element line is only marked as root_seen. The next
    // line that starts an element and either self-closes or holds an end tag is returned as its
    // start offset, with `end` set to its newline or to the text's size. For "<r>\n  <row
    // a=\"1\"/>\n</r>" it returns 4 with end 18; it returns -1 when no such line exists.
    qsizetype at = 0;
    bool root_seen = false;
    while (at < text.size()) {
        end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(at, end - at).trimmed();
        // End tags, declarations, processing instructions and "<!" lines (comments, DOCTYPE) are
        // not element starts.
        const bool element = line.startsWith('<') && !line.startsWith("</") && !line.startsWith("<?") && !line.startsWith("<!");
        if (element && root_seen && (line.endsWith("/>") || line.contains("</")))
            return at;
        root_seen = root_seen || element;
        at = end + 1;
    }
    return -1;
}

// The row is taken with its newline and written `count` times in place of the original line, so
// the result holds `count` rows where the fixture had one.
QByteArray With_Rows(const QByteArray& text, int count)
{
    qsizetype end = 0;
    const qsizetype at = Row_Line(text, end);
    const QByteArray row = text.mid(at, end - at + 1);
    QByteArray out = text.left(at);
    // Reserving the final size up front avoids repeated reallocation over 100 000 appends.
    out.reserve(text.size() + row.size() * count);
    for (int i = 0; i < count; ++i)
        out += row;
    return out + text.mid(end + 1);
}

// The row's last quoted value is replaced. In `<v a="1"/>` the quotes sit at 5 and 7, giving `<v
// a="` + the 'A's + `"/>`. A row without quotes gets a Big attribute before its first ">", as in
// `<v>x</v>` becoming `<v Big="AAA…">x</v>`.
QByteArray With_Big_Attribute(const QByteArray& text, qsizetype bytes)
{
    qsizetype end = 0;
    const qsizetype at = Row_Line(text, end);
    const QByteArray line = text.mid(at, end - at);
    const qsizetype last_quote = line.lastIndexOf('"');
    QByteArray changed;
    if (last_quote > 0) { // the row's last attribute gets the big value
        const qsizetype open = line.lastIndexOf('"', last_quote - 1);
        changed = line.left(open + 1) + QByteArray(bytes, 'A') + line.mid(last_quote);
    } else { // an element without attributes gets one
        const qsizetype name_end = line.indexOf('>');
        changed = line.left(name_end) + " Big=\"" + QByteArray(bytes, 'A') + "\"" + line.mid(name_end);
    }
    // text.mid(end) starts at the row's newline, so the line break is kept.
    return text.left(at) + changed + text.mid(end);
}

// Offsets of `text` just before each "<" and just after each ">": the element boundaries.
std::vector<qsizetype> Element_Boundaries(const QByteArray& text)
{
    // For "<a>x</a>" the cuts are 0, 3, 4 and 8. Cut 0 gives an empty file, and the last cut
    // equals the size, which keeps the whole file. A ">" inside text or an attribute value also
    // yields a cut.
    std::vector<qsizetype> cuts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '<')
            cuts.push_back(i);
        if (text[i] == '>')
            cuts.push_back(i + 1);
    }
    return cuts;
}

// The offset just after the root element's end tag.
qsizetype Root_End(const QByteArray& text)
{
    // pugixml is used here only to learn the root's name. The offset returned is just past the
    // last "</name>", so what follows it is trailing whitespace, comments or processing
    // instructions.
    pugi::xml_document doc;
    doc.load_buffer(text.constData(), size_t(text.size()));
    const QByteArray close = QByteArray("</") + doc.document_element().name() + '>';
    return text.lastIndexOf(close) + close.size();
}

class Hostile_Files : public ::testing::TestWithParam<Reader> {
protected:
    // Members initialise in declaration order, and Dir uses Root while Path uses Dir, so this
    // order must be kept.
    QTemporaryDir Root;
    // The reader's folder is a subfolder, so the snapshot of Root also shows anything created
    // beside it.
    QString Dir = Root.filePath(QStringLiteral("P"));
    QString Path = Dir + QLatin1Char('/') + QLatin1String(GetParam().File);
    QByteArray Valid = Read_File(Fixture(QLatin1String(GetParam().Fixture)));

    void SetUp() override
    {
        // An empty Valid means the fixture was not found, and every test in the suite builds on
        // it.
        ASSERT_FALSE(Valid.isEmpty());
        QDir().mkpath(Dir);
    }

    Outcome Read() { return GetParam().Read(Dir); }

    // Reads the folder with `content` in the reader's file; checks that nothing under the
    // temporary folder changed and that a refused file gave what the reader gives in its place.
    Outcome Read_With(const QByteArray& content, const std::string& label)
    {
        // Starts from no file at Path, whatever an earlier step left there, before writing the new
        // content.
        QFile::remove(Path);
        Write_File(Path, content);
        return Read_Unchanged(label);
    }

    Outcome Read_Unchanged(const std::string& label)
    {
        // The snapshot is taken after the content is written, so only the read itself is checked
        // for changes.
        const auto before = Snapshot(Root.path());
        const Outcome o = Read();
        EXPECT_EQ(Snapshot(Root.path()), before) << label << ": a file was written, changed or touched";
        // A refused file must come with a reason. A falling-back reader must take exactly what it
        // takes with no file at all; any other reader must produce nothing.
        if (!o.Used) {
            EXPECT_FALSE(o.Reason.isEmpty()) << label;
            if (GetParam().Falls_Back)
                EXPECT_EQ(o.Taken, Defaults()) << label << ": the defaults are not what was taken";
            else
                EXPECT_TRUE(o.Taken.isEmpty()) << label << ": something was produced from a refused file";
        }
        return o;
    }

    // What the reader takes when its file is missing.
    QByteArray Defaults()
    {
        // A fresh empty folder is the missing-file case, which is what the reader falls back to.
        QTemporaryDir empty;
        return GetParam().Read(empty.path()).Taken;
    }

    QByteArray From_Valid()
    {
        // The valid fixture alone in its own folder; an accepted file is compared with what this
        // gives.
        QTemporaryDir dir;
        Write_File(dir.filePath(QLatin1String(GetParam().File)), Valid);
        const Outcome o = GetParam().Read(dir.path());
        EXPECT_TRUE(o.Used) << S(o.Reason);
        return o.Taken;
    }
};

TEST_P(Hostile_Files, EveryMalformedFileIsRefusedWithItsPlace)
{
    const QString file = QLatin1String(GetParam().File);
    for (const Malformed_File& m : Corpus) {
        const Outcome o = Read_With(Read_File(Fixture(QStringLiteral("malformed/") + QLatin1String(m.File))), m.File);
        EXPECT_FALSE(o.Used) << m.File;
        EXPECT_EQ(S(o.Reason), S(file + QStringLiteral(": ") + QLatin1String(m.Reason))) << m.File;
    }
}

TEST_P(Hostile_Files, AFileCutAtAnElementBoundaryIsRefusedUnlessTheRootIsComplete)
{
    const QByteArray whole = From_Valid();
    const qsizetype root_end = Root_End(Valid);
    // Every cut is tried, including 0 (an empty file) and the full length (the whole file).
    for (const qsizetype cut : Element_Boundaries(Valid)) {
        const std::string label = "cut at byte " + std::to_string(cut);
        const Outcome o = Read_With(Valid.left(cut), label);
        // A cut past the root's end tag loses only trailing material, so the reader must take
        // exactly what the whole file gives.
        if (cut >= root_end) {
            EXPECT_TRUE(o.Used) << label << ": " << S(o.Reason);
            EXPECT_EQ(o.Taken, whole) << label;
            continue;
        }
        EXPECT_FALSE(o.Used) << label;
        const QString head = QLatin1String(GetParam().File) + QStringLiteral(": line ");
        EXPECT_TRUE(o.Reason.startsWith(head)) << label << ": " << S(o.Reason);
        // A cut before the root starts gives an empty file or no root element; a cut inside it
        // leaves an element unclosed. Cuts fall only between tags, so no other reason may appear.
        EXPECT_TRUE(o.Reason.contains(QLatin1String("the file ends before the element")) ||
                    o.Reason.contains(QLatin1String("the file is empty")) ||
                    o.Reason.contains(QLatin1String("the file has no root element")))
            << label << ": " << S(o.Reason);
    }
}

TEST_P(Hostile_Files, UTF16IsReadWithAByteOrderMarkOrADeclarationAndRefusedWithNeither)
{
    const QByteArray whole = From_Valid();
    const QByteArray plain = Without_Declaration(Valid);
    // Both byte orders with a byte order mark must load the same values as the UTF-8 fixture.
    for (const bool little : {true, false}) {
        const Outcome o = Read_With(To_Utf16(plain, little, true), little ? "UTF-16LE with BOM" : "UTF-16BE with BOM");
        EXPECT_TRUE(o.Used) << S(o.Reason);
        EXPECT_EQ(o.Taken, whole);
    }
    // Little endian without a mark, but with a declaration naming UTF-16, is also read.
    const Outcome declared =
        Read_With(To_Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + plain, true, false), "declared UTF-16");
    EXPECT_TRUE(declared.Used) << S(declared.Reason);
    EXPECT_EQ(declared.Taken, whole);

    const Outcome bare = Read_With(To_Utf16(plain, true, false), "UTF-16 without BOM");
    EXPECT_FALSE(bare.Used);
    EXPECT_EQ(S(bare.Reason), S(QLatin1String(GetParam().File) +
                                 QStringLiteral(": line 1, column 1: the file looks like UTF-16 text but has neither "
                                                "a byte order mark nor an encoding declaration (save it as UTF-8, or "
                                                "as UTF-16 with a byte order mark).")));
}

TEST_P(Hostile_Files, HugeContentIsReadOrRefusedWithoutHarm)
{
    // 100 000 rows (values or variables) and an attribute of 10 MB: the file is well-formed, so
    // the reader reads it; it may refuse what it holds, but with a reason.
    const Outcome rows = Read_With(With_Rows(Valid, 100000), "100 000 rows");
    // A crash or a silent refusal fails here; either outcome is allowed only with a reason.
    EXPECT_TRUE(rows.Used || !rows.Reason.isEmpty());
    const Outcome big = Read_With(With_Big_Attribute(Valid, 10 * 1024 * 1024), "10 MB attribute");
    EXPECT_TRUE(big.Used || !big.Reason.isEmpty());
}

TEST_P(Hostile_Files, WhatIsNoReadableFileIsRefusedByName)
{
    const QString file = QLatin1String(GetParam().File);
    // A folder in place of the file; it is removed afterwards so the next steps can create a file
    // at the same path.
    QDir().mkpath(Path);
    Outcome o = Read_Unchanged("folder");
    EXPECT_FALSE(o.Used);
    EXPECT_EQ(S(o.Reason), S(file + QStringLiteral(": this is a folder, not a file.")));
    QDir(Path).removeRecursively();

    // Over 64 MiB: refused by its size before it is read (the file is sparse, so cheap to make).
    {
        QFile big(Path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit, which is why the reason quotes 67108865 = 64 × 1024 × 1024 + 1.
        ASSERT_TRUE(big.resize(64 * 1024 * 1024 + 1));
    }
    o = Read_Unchanged("over 64 MiB");
    EXPECT_FALSE(o.Used);
    EXPECT_EQ(S(o.Reason),
              S(file + QStringLiteral(": the file is 67108865 bytes long; files larger than 64 MiB (67108864 bytes) are not read.")));
    QFile::remove(Path);

    Write_File(Path, Valid);
    // An empty permission set takes every right away, including the owner's.
    QFile::setPermissions(Path, QFileDevice::Permissions());
    if (geteuid() == 0) {
        // Root reads whatever the permissions say; the command-line test below runs the tool as
        // another user to see the refusal.
        o = Read_Unchanged("no read permission, as root");
        EXPECT_TRUE(o.Used) << S(o.Reason);
    } else {
        o = Read_Unchanged("no read permission");
        EXPECT_FALSE(o.Used);
        EXPECT_TRUE(o.Reason.startsWith(file + QStringLiteral(": the file cannot be read ("))) << S(o.Reason);
    }
    // Gives the owner back read and write rights.
    QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Test names come from Reader::Name, which gtest requires to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Reader, Hostile_Files, ::testing::ValuesIn(Readers),
                         [](const ::testing::TestParamInfo<Reader>& p) { return std::string(p.param.Name); });

// ----- The command-line tool ------------------------------------------------------------

const char* const Project_Files[] = {"ParGen.xml", "OPC_UA_Client.xml", "SDO_Server_CANopen.xml",
                                     "SDO_Client_CANopen.xml", "PDO_CANopen.xml"};

TEST(Hostile_Files_Cli, ValidatePrintsTheLoadErrorOfEachFileAndBuildWritesNothing)
{
    // All five project files get the same bad content. validate must report one line per file in
    // Project_Files order and exit with 1.
    for (const Malformed_File& m : Corpus) {
        QTemporaryDir dir;
        const QByteArray bad = Read_File(Fixture(QStringLiteral("malformed/") + QLatin1String(m.File)));
        for (const char* f : Project_Files)
            Write_File(dir.filePath(QLatin1String(f)), bad);
        const auto before = Snapshot(dir.path());

        const swx::test::Cli_Run validate = swx::test::Run_Cli({QStringLiteral("validate"), dir.path()});
        EXPECT_EQ(validate.Exit, 1) << m.File;
        QStringList expected;
        for (const char* f : Project_Files)
            expected << QStringLiteral("%1: LOAD ERROR: %1: %2").arg(QLatin1String(f), QLatin1String(m.Reason));
        EXPECT_EQ(S(validate.Lines().join(QLatin1Char('\n'))), S(expected.join(QLatin1Char('\n'))));

        const swx::test::Cli_Run build = swx::test::Run_Cli({QStringLiteral("build"), dir.path()});
        EXPECT_EQ(build.Exit, 1) << m.File;
        // The expected error of build names only ParGen.xml, the first of the files, and the
        // snapshot check confirms it writes nothing.
        EXPECT_EQ(S(build.Errors()), S(QStringLiteral("error: ParGen.xml: %1\n").arg(QLatin1String(m.Reason))));
        EXPECT_EQ(Snapshot(dir.path()), before) << m.File;
    }
}

TEST(Hostile_Files_Cli, AnUnreadableFileIsALoadError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    Write_File(path, Read_File(Fixture(QStringLiteral("opcua_rich/ParGen.xml"))));
    QFile::setPermissions(path, QFileDevice::Permissions());
    QStringList args = {QStringLiteral("validate"), dir.path()};
    QString program;
    // Run as root, the tool is started through setpriv under another user and group; without
    // setpriv the test is skipped, since the file would stay readable.
    if (geteuid() == 0) {
        // Root ignores permissions: run the tool as the unprivileged user "nobody" instead.
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (program.isEmpty())
            GTEST_SKIP() << "running as root without setpriv: an unreadable file cannot be made";
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7555));
    }
    swx::test::Cli_Run run;
    if (program.isEmpty()) {
        run = swx::test::Run_Cli(args);
    } else {
        QProcess p;
        p.start(program, QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), QStringLiteral(SWX_BIN_DIR "/swx9k41-cli")} +
                             args);
        // Waits up to 60 s. A crash maps to exit code -1, so the exit check fails rather than
        // reading a stale code.
        ASSERT_TRUE(p.waitForFinished(60000));
        run.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.Out = p.readAllStandardOutput();
        run.Err = p.readAllStandardError();
    }
    // Asserting non-empty output keeps first() valid below; on failure, the tool's stderr is
    // printed.
    ASSERT_FALSE(run.Lines().isEmpty()) << run.Err.toStdString();
    EXPECT_EQ(S(run.Lines().first()),
              "ParGen.xml: LOAD ERROR: ParGen.xml: the file cannot be read (Permission denied).");
    EXPECT_EQ(run.Exit, 1);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ----- The windows ----------------------------------------------------------------------

class Hostile_Windows : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Collects what the application says; the tests read it back through Messages and Last.
    swx::test::Scripted_Prompter Ask;
    QString Settings = Dir.filePath(QStringLiteral("Orvale.xml"));
};

TEST_F(Hostile_Windows, AMalformedSettingsFileIsSaidOnceAndReplacedOnlyAtTheNextSave)
{
    const QByteArray bad = Read_File(Fixture(QStringLiteral("malformed/duplicate_attribute.xml")));
    Write_File(Settings, bad);
    auto app = std::make_unique<Application>(Dir.path(), Ask);
    // Showing the main window must raise exactly one error, while the defaults are used and the
    // bad file stays byte for byte.
    app->Main->show();
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Messages[0].Kind), "error");
    EXPECT_EQ(S(Ask.Messages[0].Text),
              "Orvale.xml: line 3, column 24: the attribute \"Device_ID\" appears twice in the tag <row>. The default "
              "settings are used instead; the file is replaced the next time the settings are saved.");
    EXPECT_EQ(S(app->Ws.Language), "English");
    EXPECT_EQ(S(app->Ws.Last_IP_Address), "192.168.2.205");
    EXPECT_EQ(Read_File(Settings), bad);

    // Closing saves the settings without a second message. A fresh Workspace then reads the file
    // without error, so the file was replaced only at that save.
    app->Main->close(); // the regular save
    EXPECT_EQ(Ask.Messages.size(), 1u);
    Workspace again(Dir.path());
    again.Read_Settings();
    EXPECT_TRUE(again.Settings_Error.isEmpty()) << S(again.Settings_Error);
    EXPECT_EQ(S(again.Last_IP_Address), "192.168.2.205");
}

TEST_F(Hostile_Windows, EditorsShowTheReasonAndOpenWithTheirDefaults)
{
    const QString project = Dir.filePath(QStringLiteral("PROJECTS/P"));
    QDir().mkpath(project);
    const QByteArray amp = Read_File(Fixture(QStringLiteral("malformed/raw_ampersand.xml")));
    const QByteArray dup = Read_File(Fixture(QStringLiteral("malformed/duplicate_attribute.xml")));
    Write_File(project + QStringLiteral("/ParGen.xml"), amp);
    Write_File(project + QStringLiteral("/SDO_Server_CANopen.xml"), dup);
    Application app(Dir.path(), Ask);
    app.Ws.Open_Project(QStringLiteral("P"));
    // The snapshot is taken after the project is opened, so only the editors' display steps are
    // checked.
    const auto before = Snapshot(project);

    // Opening the editor reports the fault once and fills its fields from a default-constructed
    // Communication_Parameters.
    app.ParGen->FormShow();
    ASSERT_EQ(Ask.Messages.size(), 1u);
    EXPECT_EQ(S(Ask.Last()), "ParGen.xml: line 15, column 26: a bare \"&\" (write it as \"&amp;\"). The default values "
                             "are shown instead; the file is replaced only when you confirm them with OK.");
    const QLineEdit* name = app.ParGen->findChild<QLineEdit*>(QStringLiteral("E_EthConn_Device_Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(S(name->text()), S(Communication_Parameters{}.Eth_Conn_Device_Name));

    // The second editor adds its own message, so the count rises to two.
    app.FSet_SDO_Server_Access->FormShow();
    ASSERT_EQ(Ask.Messages.size(), 2u);
    EXPECT_EQ(S(Ask.Last()), "SDO_Server_CANopen.xml: line 3, column 24: the attribute \"Device_ID\" appears twice in "
                             "the tag <row>. The tables open empty; the file is replaced only when you confirm with OK.");
    // Opening the two editors with refused files changes nothing in the project folder.
    EXPECT_EQ(Snapshot(project), before);
}

} // namespace
