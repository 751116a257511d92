// The data-array map opened from the main window on a small project with a shared byte, a byte
// read but never written and a conflict with an OPC UA variable: the colours and marks, the hint
// over a byte, the click that lists a byte's entries and opens the editor at the row, the
// findings list, and the map drawn again after the editor's OK.
#include "analysis/data_array_map_window.h"
#include "app/application.h"
#include "canopen/pdo_window.h"
#include "shell/rule_grid.h"
#include "canopen/sdo_server_window.h"
#include "opcua/opcua_access_window.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace swx;
using Answer = Prompter::Answer;

namespace {

// SDO server: row 1 writes byte 20 (as the OPC UA variable does), row 2 bytes 10-11.
const char* Sdo_Server_File =
    "<SDO_Server_CANopen><SDO_Read/><SDO_Write>"
    "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"20\" Mnemonic=\"mode\"/>"
    "<row Index=\"0x2000\" SubIndex=\"2\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\" Mnemonic=\"speed\"/>"
    "</SDO_Write></SDO_Server_CANopen>";
// PDO: a receive PDO writing byte 11; the second transmit PDO reads byte 300, which nothing writes.
const char* Pdo_File =
    "<PDO_CANopen><Receive_PDO>"
    "<row COB-ID=\"0x201\" Dimension=\"1\" Address_B1=\"11\" Mnemonic=\"pump\"/>"
    "</Receive_PDO><Transmit_PDO>"
    "<row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"10\" Mnemonic=\"\"/>"
    "<row COB-ID=\"0x182\" Dimension=\"1\" Address_B1=\"300\" Mnemonic=\"level\"/>"
    "</Transmit_PDO></PDO_CANopen>";
// One server with one read variable, a byte put at position 20.
const char* Opc_File =
    "<OPC_UA_Client><OPC_UA_Server_List><OPC_UA_Server Enable=\"1\" ServerAddress=\"opc.tcp://127.0.0.1:4840\" "
    "Authorization=\"Anonymous\" UserName=\"\" Password=\"\" Certificate=\"\" PrivateKey=\"\" SecurityType=\"None\" "
    "SecurityPolicy=\"None\" Mnemonic=\"\"><OPC_UA_Variables><OPC_UA_Read_Var>"
    "<Variable Enable=\"1\" DisplayName=\"Mode\" NodeType=\"Numeric\" NodeID=\"1\" VarType=\"UInt8\" NameSpaceIndex=\"0\" "
    "VarArray=\"Variable\" Start=\"0\" Length=\"0\" Time=\"100\" Position=\"20\" StartBit=\"0\" Mnemonic=\"\"/>"
    "</OPC_UA_Read_Var><OPC_UA_Write_Var/></OPC_UA_Variables></OPC_UA_Server></OPC_UA_Server_List></OPC_UA_Client>";

class Map_Window_Test : public ::testing::Test {
protected:
    Map_Window_Test()
    {
        App = std::make_unique<Application>(Dir.path(), Ask);
        test::Open_Empty_Project(Ws(), Dir.path());
        test::Write_File(Ws().File_SDO_Server_CANopen, Sdo_Server_File);
        test::Write_File(Ws().File_PDO_CANopen, Pdo_File);
        test::Write_File(Ws().File_OPC_UA_Client, Opc_File);
        App->Main->show();
    }
    Workspace& Ws() { return App->Ws; }
    TFData_Array_Map& Map() { return *App->Data_Array_Map; }

    // Opens the map with the main window's button and runs `body` while it shows.
    void With_Map(const std::function<void()>& body)
    {
        test::Handle_Modal([&] { QTest::mouseClick(App->Main->Btn_Data_Map, Qt::LeftButton); },
                           [&](QWidget* shown) {
                               ASSERT_EQ(shown, App->Data_Array_Map.get());
                               body();
                           });
    }
    static QStringList Items(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    static void Click_Item(QListWidget* list, int row)
    {
        ASSERT_LT(row, list->count());
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    static int Row_Containing(const QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(text))
                return i;
        return -1;
    }
    // The current cell of the rule window's shown table as (tab, row from 1).
    static std::pair<int, int> Current_Row(const Rule_Window* w)
    {
        return {w->PageControl1->currentIndex(), w->Active_Grid()->currentIndex().row() + 1};
    }

    QTemporaryDir Dir;
    test::Scripted_Prompter Ask;
    std::unique_ptr<Application> App;
};

TEST_F(Map_Window_Test, ColoursMarksAndTheHintOfAByte)
{
    With_Map([&] {
        const TFData_Array_Map& m = Map();
        EXPECT_EQ(m.Map_Write->Marks[11], Byte_Grid::Mark::Conflict);
        EXPECT_EQ(m.Map_Write->Marks[20], Byte_Grid::Mark::Conflict);
        EXPECT_EQ(m.Map_Write->Marks[10], Byte_Grid::Mark::None);
        EXPECT_EQ(m.Map_Read->Marks[300], Byte_Grid::Mark::Unwritten);
        EXPECT_EQ(m.Map_Read->Marks[10], Byte_Grid::Mark::None);
        // One user per byte takes its file's colour; unused bytes stay white; the conflict is red.
        EXPECT_NE(m.Map_Write->Colour[10], m.Map_Write->Colour[11]);
        EXPECT_NE(m.Map_Write->Colour[10], QColor(Qt::white));
        EXPECT_NE(m.Map_Write->Colour[10], m.Map_Read->Colour[300]); // SDO server and PDO differ
        EXPECT_EQ(m.Map_Write->Colour[12], QColor(Qt::white));
        EXPECT_EQ(m.Map_Write->Colour[11], m.Map_Write->Colour[20]);

        // Hovering byte 11 of the written side names both writers.
        const QStringList expected = {
            QStringLiteral("Byte 11, written by:"),
            QStringLiteral("SDO_Server_CANopen.xml, SDO_Write, row 2, mnemonic \"speed\""),
            QStringLiteral("PDO_CANopen.xml, Receive_PDO, row 1, mnemonic \"pump\""),
        };
        EXPECT_EQ(m.Byte_Text(true, 11).split(QLatin1Char('\n')), expected);
        // The grid's hint is that text (the offscreen platform cannot show the hint window itself).
        ASSERT_TRUE(m.Map_Write->Describe);
        EXPECT_EQ(m.Map_Write->Describe(m.Map_Write->Byte_At(m.Map_Write->Byte_Centre(11))), m.Byte_Text(true, 11));
        EXPECT_EQ(m.Map_Read->Describe(300).split(QLatin1Char('\n')),
                  QStringList({QStringLiteral("Byte 300, read by:"),
                               QStringLiteral("PDO_CANopen.xml, Transmit_PDO, row 2, mnemonic \"level\"")}));
        EXPECT_EQ(m.Byte_Text(false, 12).split(QLatin1Char('\n')),
                  QStringList({QStringLiteral("Byte 12, read by:"), QStringLiteral("No entry uses this byte.")}));

        // Every control is named for assistive tools, the two maps included.
        EXPECT_EQ(test::Controls_Without_Accessible_Name(&Map()), QStringList());
        EXPECT_EQ(m.Map_Write->accessibleName(), QStringLiteral("Written into the data array"));
        EXPECT_FALSE(m.Map_Read->accessibleDescription().isEmpty());
    });
    EXPECT_TRUE(Ask.Messages.empty()) << Ask.Last().toStdString();
}

TEST_F(Map_Window_Test, ClickOnASharedByteLeadsToTheEditorRowAndTheMapFollowsItsOk)
{
    With_Map([&] {
        QTest::mouseClick(Map().Map_Write, Qt::LeftButton, {}, Map().Map_Write->Byte_Centre(11));
        EXPECT_EQ(Map().Map_Write->Current, 11);
        EXPECT_EQ(Items(Map().LB_Entries),
                  QStringList({QStringLiteral("Byte 11, written by:"),
                               QStringLiteral("SDO_Server_CANopen.xml, SDO_Write, row 2, mnemonic \"speed\""),
                               QStringLiteral("PDO_CANopen.xml, Receive_PDO, row 1, mnemonic \"pump\"")}));

        // The SDO server entry opens its window on the SDO_Write tab, row 2.
        test::Handle_Modal([&] { Click_Item(Map().LB_Entries, 1); }, [&](QWidget* editor) {
            ASSERT_EQ(editor, App->FSet_SDO_Server_Access.get());
            auto* w = App->FSet_SDO_Server_Access.get();
            EXPECT_EQ(Current_Row(w), std::make_pair(1, 2));
            // Move the rule's second byte from 11 to 12 and confirm: byte 20 stays shared with
            // the OPC UA variable, so the check asks, and the user saves anyway.
            w->Tables.B.Set_Cell(2, 5, QStringLiteral("12"));
            ASSERT_EQ(w->Tables.B.Column(5).Attribute, QByteArray("Address_B2"));
            Ask.Answers = {Answer::Yes};
            QTest::mouseClick(w->Btn_OK, Qt::LeftButton);
            EXPECT_FALSE(w->isVisible());
        });
        ASSERT_EQ(Ask.Messages.size(), 1u);
        EXPECT_EQ(Ask.Messages[0].Kind, QStringLiteral("list"));
        EXPECT_TRUE(Ask.Messages[0].Text.contains(QStringLiteral("byte 20"))) << Ask.Last().toStdString();
        EXPECT_FALSE(Ask.Messages[0].Text.contains(QStringLiteral("byte 11"))) << Ask.Last().toStdString();

        // Back on the map, drawn from the saved file: byte 11 has one writer, byte 12 a new one.
        QCoreApplication::processEvents();
        EXPECT_EQ(Map().Map_Write->Marks[11], Byte_Grid::Mark::None);
        EXPECT_EQ(Map().Map_Write->Marks[20], Byte_Grid::Mark::Conflict);
        EXPECT_EQ(Map().Byte_Text(true, 12).count(QLatin1Char('\n')), 1);
        EXPECT_EQ(Items(Map().LB_Entries).size(), 2); // byte 11 stays chosen, one writer left
    });
}

TEST_F(Map_Window_Test, FindingsOpenTheEditorOfTheirFirstEntry)
{
    With_Map([&] {
        QListWidget* findings = Map().LB_Findings;
        EXPECT_EQ(findings->count(), 3) << Items(findings).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Map().L_Findings->text(), QStringLiteral("Findings (errors: 2, warnings: 1)"));

        // The byte read but never written: the PDO window on the Transmit_PDO tab, row 2.
        const int unwritten = Row_Containing(findings, QStringLiteral("300"));
        ASSERT_GE(unwritten, 0);
        EXPECT_TRUE(findings->item(unwritten)->text().startsWith(QStringLiteral("Warning: ")));
        test::Handle_Modal([&] { Click_Item(findings, unwritten); }, [&](QWidget* editor) {
            ASSERT_EQ(editor, App->FSet_PDO_Access.get());
            EXPECT_EQ(Current_Row(App->FSet_PDO_Access.get()), std::make_pair(1, 2));
        });
        QCoreApplication::processEvents();
        // The finding's entries stay listed for the next choice.
        EXPECT_EQ(Items(Map().LB_Entries).mid(1),
                  QStringList({QStringLiteral("PDO_CANopen.xml, Transmit_PDO, row 2, mnemonic \"level\"")}));

        // Byte 20: its first entry is the OPC UA variable, which opens the access window (step 3)
        // with server 1 selected and row 1 of its read variables current.
        const int shared = Row_Containing(Map().LB_Findings, QStringLiteral("bytes 20"));
        const int at = shared >= 0 ? shared : Row_Containing(Map().LB_Findings, QStringLiteral("byte 20"));
        ASSERT_GE(at, 0) << Items(Map().LB_Findings).join(QLatin1Char('|')).toStdString();
        test::Handle_Modal([&] { Click_Item(Map().LB_Findings, at); }, [&](QWidget* editor) {
            TFOPC_UA_Client_Access* access = App->FOPC_UA_Client_Access.get();
            ASSERT_EQ(editor, access);
            EXPECT_EQ(access->Selected_Server(), 0);
            EXPECT_EQ(access->PageControl->currentIndex(), 0);
            EXPECT_EQ(access->ACG_OPC_UA_Var_R->currentIndex().row(), 0);
        });
        QCoreApplication::processEvents();

        std::vector<Entry_Ref> routed;
        App->Open_OPC_UA_Client_Entry = [&routed](const Entry_Ref& e) { routed.push_back(e); };
        Click_Item(Map().LB_Findings, at);
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0].Server, 1);
        EXPECT_EQ(routed[0].Table, 0);
        EXPECT_EQ(routed[0].Row, 1);
        QCoreApplication::processEvents();
    });
}

TEST_F(Map_Window_Test, NeedsAnActiveProject)
{
    Ws().Project_Dir.clear();
    QTest::mouseClick(App->Main->Btn_Data_Map, Qt::LeftButton);
    EXPECT_EQ(Ask.Last(), QStringLiteral("Error! Project not Valid"));
    EXPECT_FALSE(Map().isVisible());
    EXPECT_EQ(App->Main->Btn_Data_Map->text(), QStringLiteral("Data Array Map"));
}

} // namespace

namespace {

// The map reads again only what changed: a rewritten or deleted file, every file of another folder.
TEST(Loaded_Project_Update, ReadsAgainOnlyTheFilesThatChanged)
{
    QTemporaryDir dir;
    test::Write_File(dir.filePath(QStringLiteral("PDO_CANopen.xml")), Pdo_File);
    test::Write_File(dir.filePath(QStringLiteral("SDO_Server_CANopen.xml")), Sdo_Server_File);
    Loaded_Project p;
    p.Load(dir.path());
    EXPECT_FALSE(p.Update(dir.path()));
    ASSERT_EQ(p.Pdo.A.Used_Rows(), 1);

    p.Sdo_Server.B.Set_Cell(1, 1, QStringLiteral("0x3000")); // kept: its file does not change
    test::Write_File(dir.filePath(QStringLiteral("PDO_CANopen.xml")),
                     "<PDO_CANopen><Receive_PDO/><Transmit_PDO/></PDO_CANopen>\n<!-- rewritten -->");
    EXPECT_TRUE(p.Update(dir.path()));
    EXPECT_EQ(p.Pdo.A.Used_Rows(), 0);
    EXPECT_EQ(p.Sdo_Server.B.Cell(1, 1), QStringLiteral("0x3000"));

    QFile::remove(dir.filePath(QStringLiteral("SDO_Server_CANopen.xml")));
    EXPECT_TRUE(p.Update(dir.path()));
    EXPECT_EQ(p.Sdo_Server.B.Used_Rows(), 0);

    QTemporaryDir other;
    test::Write_File(other.filePath(QStringLiteral("PDO_CANopen.xml")), Pdo_File);
    EXPECT_TRUE(p.Update(other.path()));
    EXPECT_EQ(p.Pdo.A.Used_Rows(), 1);
}

// A reading made ahead on another thread stands in for the file's loading while the file is as it
// was; a file rewritten after it is read again; a wide NameSpaceIndex comes with it either way.
TEST(Loaded_Project_Update, PreloadedOpcUaFileIsTakenOnlyWhileUnchanged)
{
    QTemporaryDir dir;
    const QString opc = dir.filePath(QStringLiteral("OPC_UA_Client.xml"));
    QByteArray wide = Opc_File;
    wide.replace("NameSpaceIndex=\"0\"", "NameSpaceIndex=\"70000\"");
    ASSERT_NE(wide, QByteArray(Opc_File));
    test::Write_File(opc, wide);

    Loaded_Project p;
    p.Preload(dir.path());
    p.Load(dir.path());
    ASSERT_EQ(p.Servers.size(), 1u);
    ASSERT_EQ(p.Namespace_Texts.size(), 1u);
    EXPECT_EQ(p.Namespace_Texts[0].Text, QStringLiteral("70000"));
    EXPECT_EQ(p.Namespace_Texts[0].Row, 1);
    EXPECT_TRUE(p.Faults.empty());

    Loaded_Project q;
    q.Preload(dir.path());
    // Rewritten after the reading ahead (another size): the new content counts.
    test::Write_File(opc, "<OPC_UA_Client><OPC_UA_Server_List/></OPC_UA_Client>");
    q.Load(dir.path());
    EXPECT_TRUE(q.Servers.empty());
    EXPECT_TRUE(q.Namespace_Texts.empty());

    // A file that cannot be loaded is reported the same through the reading ahead.
    test::Write_File(opc, "<OPC_UA_Client><OPC_UA_Server_List>");
    Loaded_Project r;
    r.Preload(dir.path());
    r.Load(dir.path());
    ASSERT_EQ(r.Faults.size(), 1u);
    EXPECT_TRUE(r.Faults[0].Reason.contains(QStringLiteral("OPC_UA_Client.xml"))) << r.Faults[0].Reason.toStdString();
}

} // namespace
