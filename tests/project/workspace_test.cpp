/*
 * Start_Up creates the MASTER, PROJECTS and LANGUAGE folders and reads the settings file, where
 * each group falls back to its default on its own. Save_Setting writes the current values back,
 * and a later Start_Up reads them again. Create_Project, Open_Project and Set_Files build the
 * project folder and the seventeen per-project file paths, and they reject names that would lead
 * out of PROJECTS. Language names from the settings file are checked only when Load_Language runs,
 * which falls back to English when a name is not a plain file name.
 */
#include "project/workspace.h"
#include "texts/text_table.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace swx;

namespace {

// Every group is set, and all four flags are "1", so each field differs from its fallback.
const QByteArray Full_Settings =
    "<Conf_Settings><lastproj><projectname>P1</projectname></lastproj>"
    "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
    "<lastlang><language>Deutsch</language></lastlang>"
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
    "</lastinternet></Conf_Settings>";

} // namespace

TEST(Workspace, FirstStartUsesEveryFallbackAndSavesThem)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ws.Start_Up();
    EXPECT_TRUE(QFileInfo(dir.filePath("MASTER")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("PROJECTS")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("LANGUAGE")).isDir());
    EXPECT_FALSE(ws.Project_Active());
    EXPECT_EQ(ws.Last_IP_Address, QStringLiteral("192.168.2.205"));
    EXPECT_EQ(ws.Language, QStringLiteral("English"));
    EXPECT_FALSE(ws.Enable_Internet || ws.Enable_Update || ws.Enable_Jump_Field_Tables || ws.Double_Click_Auto_Size);
    ASSERT_TRUE(ws.Save_Setting());

    Workspace again(dir.path());
    again.Start_Up();
    EXPECT_TRUE(again.Project_Name.isEmpty());
    EXPECT_EQ(again.Last_IP_Address, QStringLiteral("192.168.2.205"));
    EXPECT_EQ(again.Language, QStringLiteral("English"));
    const QByteArray saved = test::Read_File(dir.filePath("Orvale.xml"));
    EXPECT_TRUE(saved.contains("<projectname />") || saved.contains("<projectname/>") || saved.contains("<projectname></projectname>"));
    EXPECT_TRUE(saved.contains("<enable_internet>0</enable_internet>"));
    EXPECT_TRUE(saved.contains("<Double_Click_Auto_Size>0</Double_Click_Auto_Size>"));
}

TEST(Workspace, SettingsGroupsFallBackOneByOne)
{
    struct Case {
        const char* Name;
        QByteArray File;
        QString Project, Ip, Language;
        bool Internet, Update, Jump, Auto;
    };
    // Only an exact "1" makes a flag true: "true", "01" and " 1" read as false. An empty ipaddress
    // element stays empty, while a missing child falls back. The root element's name is not
    // checked, and an unparsable file acts as if it were absent.
    const Case cases[] = {
        {"full", Full_Settings, "P1", "10.0.0.7", "Deutsch", true, true, true, true},
        {"only language", "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>", "",
         "192.168.2.205", "Italiano", false, false, false, false},
        {"flags true and 01 are false",
         "<Conf_Settings><lastinternet><enable_internet>true</enable_internet><enable_update>01</enable_update>"
         "<enable_jump_field_tables> 1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
         "</lastinternet></Conf_Settings>",
         "", "192.168.2.205", "English", false, false, false, true},
        {"empty ip stays empty", "<Conf_Settings><lastipadd><ipaddress></ipaddress></lastipadd></Conf_Settings>", "", "",
         "English", false, false, false, false},
        {"other root name is read", "<Other><lastproj><projectname>X</projectname></lastproj></Other>", "X",
         "192.168.2.205", "English", false, false, false, false},
        {"unparsable is absent", "<Conf_Settings><lastproj>", "", "192.168.2.205", "English", false, false, false, false},
        {"missing group children", "<Conf_Settings><lastproj/><lastipadd/><lastinternet/></Conf_Settings>", "",
         "192.168.2.205", "English", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        test::Write_File(dir.filePath("Orvale.xml"), c.File);
        Workspace ws(dir.path());
        ws.Start_Up();
        EXPECT_EQ(ws.Project_Name, c.Project);
        EXPECT_EQ(ws.Last_IP_Address, c.Ip);
        EXPECT_EQ(ws.Language, c.Language);
        EXPECT_EQ(ws.Enable_Internet, c.Internet);
        EXPECT_EQ(ws.Enable_Update, c.Update);
        EXPECT_EQ(ws.Enable_Jump_Field_Tables, c.Jump);
        EXPECT_EQ(ws.Double_Click_Auto_Size, c.Auto);
    }
}

// A stored project whose folder is missing is not active, but its name is kept and saved back.
// Once PROJECTS/P1 exists, a fresh start-up activates it and builds the file paths under it.
TEST(Workspace, StoredProjectWithoutFolderIsInactiveButKept)
{
    QTemporaryDir dir;
    test::Write_File(dir.filePath("Orvale.xml"), Full_Settings);
    Workspace ws(dir.path());
    ws.Start_Up();
    EXPECT_EQ(ws.Project_Name, QStringLiteral("P1"));
    EXPECT_FALSE(ws.Project_Active());
    ASSERT_TRUE(ws.Save_Setting());
    EXPECT_TRUE(test::Read_File(dir.filePath("Orvale.xml")).contains("<projectname>P1</projectname>"));

    QDir(dir.path()).mkpath("PROJECTS/P1");
    Workspace active(dir.path());
    active.Start_Up();
    EXPECT_EQ(active.Project_Dir, dir.path() + "/PROJECTS/P1");
    EXPECT_EQ(active.File_ParGen, dir.path() + "/PROJECTS/P1/ParGen.xml");
    EXPECT_EQ(active.File_PDO_CANopen, dir.path() + "/PROJECTS/P1/PDO_CANopen.xml");
}

// Before any project is open, Project_Dir is empty, so Files[0] is just "/ParGen.xml".
// Open_Project("A") rebuilds the list under the new Project_Dir, and indexes 5 and 6 match the SDO
// server and client fields.
TEST(Workspace, SetFilesDerivesSeventeenPathsInOrder)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ws.Set_Files();
    ASSERT_EQ(ws.Files.size(), 17);
    EXPECT_EQ(ws.Files[0], QStringLiteral("/ParGen.xml"));
    ws.Open_Project(QStringLiteral("A"));
    EXPECT_EQ(ws.Files[1], ws.Project_Dir + "/OPC_UA_Client.xml");
    EXPECT_EQ(ws.Files[5], ws.File_SDO_Server_CANopen);
    EXPECT_EQ(ws.Files[6], ws.File_SDO_Client_CANopen);
    EXPECT_EQ(ws.Files[16], ws.Project_Dir + "/NMEA_0183_Set_Access.xml");
}

TEST(Workspace, CreateProjectChecksTheName)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ws.Start_Up();
    struct Case {
        QString Name;
        int Result;
    };
    // The codes are 107 for an empty name and 106 for a duplicate (the second "P1"). Code 105
    // covers "." and "..", a name with a slash, and backslash forms. A trailing space is accepted
    // and gives 0.
    const Case cases[] = {
        {"", 107},      {"P1", 0},          {"P1", 106},   {"a/b", 105},    {"..", 105}, {".", 105},
        {"../x", 105},  {"x\\..\\..\\y", 105}, {"with space ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(ws.Create_Project(c.Name), c.Result);
    }
    // A new project holds only an empty bin folder, and the rejected names created nothing beside
    // PROJECTS.
    EXPECT_TRUE(QFileInfo(dir.filePath("PROJECTS/P1/bin")).isDir());
    EXPECT_TRUE(QDir(dir.filePath("PROJECTS/P1/bin")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(QDir(dir.filePath("PROJECTS/P1")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bin"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("y")));
    // The last success is the active project.
    EXPECT_EQ(ws.Project_Name, QStringLiteral("with space "));
}

// Only visible folders under PROJECTS are listed: the plain file and ".hidden" are skipped.
// Search_Open_Conf returns the index of a match that ignores ASCII case, or -1.
TEST(Workspace, ListsFoldersOnlyAndFindsIgnoringCase)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ws.Start_Up();
    EXPECT_TRUE(ws.Load_Existing_Configuration().isEmpty());
    test::Write_File(dir.filePath("PROJECTS/file.txt"), "x");
    EXPECT_TRUE(ws.Load_Existing_Configuration().isEmpty());
    QDir(dir.path()).mkpath("PROJECTS/Alpha");
    QDir(dir.path()).mkpath("PROJECTS/.hidden");
    QDir(dir.path()).mkpath("PROJECTS/TEST");
    QStringList list = ws.Load_Existing_Configuration();
    list.sort();
    EXPECT_EQ(list, (QStringList{"Alpha", "TEST"}));
    EXPECT_EQ(Workspace::Search_Open_Conf("test", {"Alpha", "TEST"}), 1);
    EXPECT_EQ(Workspace::Search_Open_Conf("test", {"Alpha"}), -1);
    EXPECT_EQ(Workspace::Search_Open_Conf(QString::fromUtf8("\xC3\xA4"), {QString::fromUtf8("\xC3\x84")}), -1);
}

// Each stored name points out of PROJECTS by a parent step, "." or a backslash form. None
// activates a project, even though the target folder exists.
TEST(Workspace, StoredNameLeadingOutOfProjectsOpensNothing)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("PROJECTS/Good");
    QDir(dir.path()).mkpath("Elsewhere");
    for (const char* stored : {"../Elsewhere", "..", ".", "Good/../../Elsewhere", "..\\Elsewhere"}) {
        SCOPED_TRACE(stored);
        test::Write_File(dir.filePath("Orvale.xml"), QByteArray("<Conf_Settings><lastproj><projectname>") + stored
                                                         + "</projectname></lastproj></Conf_Settings>");
        Workspace ws(dir.path());
        ws.Start_Up();
        EXPECT_FALSE(ws.Project_Active());
        EXPECT_EQ(ws.Project_Name, QString::fromUtf8(stored)); // written back as it was
    }
}

// Start_Up keeps the stored language name as written. Load_Language then rejects any name that is
// not a plain file name inside LANGUAGE and falls back to English, whose entry 0 is "Begin", so
// none of the Evil files is read.
TEST(Workspace, LanguageIsAPlainFileNameInsideLanguage)
{
    QTemporaryDir root;
    const QString program = root.filePath("prog");
    QDir().mkpath(program + "/LANGUAGE/sub");
    // Files a hand-edited settings file could point at, each setting entry 0.
    test::Write_File(root.filePath("outside/Evil.lng"), "STR0 = Evil");
    test::Write_File(program + "/Evil.lng", "STR0 = Evil");
    test::Write_File(program + "/LANGUAGE/sub/Evil.lng", "STR0 = Evil");
    test::Write_File(program + "/LANGUAGE/Deutsch.lng", "STR0 = Anfang");
    const char* const names[] = {"../../outside/Evil", "../Evil", "sub/Evil", "..\\Evil", "C:Evil",
                                 "/LANGUAGE/../../outside/Evil", "..", "."};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        test::Write_File(program + "/Orvale.xml",
                         QByteArray("<Conf_Settings><lastlang><language>") + name + "</language></lastlang></Conf_Settings>");
        Workspace ws(program);
        ws.Start_Up();
        EXPECT_EQ(ws.Language, QString::fromUtf8(name));
        Text_Table t;
        ws.Load_Language(t);
        EXPECT_EQ(ws.Language, QStringLiteral("English"));
        EXPECT_EQ(t.Text(0), QStringLiteral("Begin"));
    }
    // A name holding a NUL character is rejected, while non-ASCII letters, spaces and parentheses
    // are allowed.
    EXPECT_FALSE(Workspace::Is_Language_Name(QString(QChar(0)) + "Deutsch"));
    EXPECT_TRUE(Workspace::Is_Language_Name(QString::fromUtf8("Fran\xC3\xA7" "ais (Canada)")));

    // Setting Language directly without Start_Up is enough: Load_Language reads
    // LANGUAGE/Deutsch.lng, and entry 0 becomes "Anfang".
    Workspace ws(program);
    ws.Language = "Deutsch";
    Text_Table t;
    ws.Load_Language(t);
    EXPECT_EQ(t.Text(0), QStringLiteral("Anfang"));
}
