/*
 * Compiles a project folder's ParGen.xml and OPC_UA_Client.xml into two bank images with
 * Build_Image and writes them to the bin folder with Write_Bank_Files, checking the bytes against
 * hand-built expectations. No_File_Block gives bank 1 for a folder without ParGen.xml, and
 * Fallback_Block patches it for a file whose root is empty; after any patch Fix_Checksum
 * recomputes the trailing sum. Bank 2 is checked as 57344 bytes of fill records followed by the
 * OPC UA area. The parameterized cases write one ParGen.xml each and patch the fallback block.
 * Later tests cover the checksum, malformed files, how bank files are replaced or rolled back, and
 * the command-line build.
 */
#include "image/image_builder.h"
#include "image/parameter_block.h"
#include "params/communication_parameters.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using namespace swx;
using swx::test::Copy_Tree;
using swx::test::Fixtures_Dir;
using swx::test::Read_File;
using swx::test::Write_File;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts to unsigned bytes so the images compare against the hand-written vectors below.
Bytes To_Bytes(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// Writes the listed bytes from offset onward; at() throws std::out_of_range if a patch runs past
// the end, so a wrong offset fails the test instead of writing outside the block.
void Set(Bytes& b, std::size_t offset, std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t v : bytes)
        b.at(offset++) = v;
}

// Bank 1 of a project without ParGen.xml, written out from the layout table.
Bytes No_File_Block()
{
    // Bank 1 is 2048 bytes, and every byte not set below stays zero.
    Bytes b(2048, 0);
    Set(b, 0x000, {0x90, 0xD0, 0x03, 0x00}); // 250000 bit/s
    Set(b, 0x004, {0x90, 0xD0, 0x03, 0x00}); // 250000
    Set(b, 0x00C, {0x80, 0x25, 0x00, 0x00}); // 9600
    Set(b, 0x028, {0xC0, 0xA8, 0x02, 0xCD}); // 192.168.2.205
    Set(b, 0x02C, {0xFF, 0xFF, 0xFF, 0x00});
    Set(b, 0x030, {0xFF, 0xFF, 0xFF, 0xFF});
    Set(b, 0x034, {0x10, 0x27}); // 10000
    Set(b, 0x036, {0x11, 0x27}); // 10001
    Set(b, 0x038, {0x11, 0x27});
    Set(b, 0x0E0, {0x00, 0x00, 0x08, 0x00, 0x00, 0x40, 0x08, 0x00, 0x00, 0x80, 0x08, 0x00,   // 0x80000 0x84000 0x88000
                   0x00, 0xA0, 0x08, 0x00, 0x00, 0xC0, 0x08, 0x00, 0x00, 0xD0, 0x08, 0x00}); // 0x8A000 0x8C000 0x8D000
    Set(b, 0x1B4, {8, 8, 8, 8, 8, 8, 8, 8});
    Set(b, 0x624, {0x00, 0xE0, 0x08, 0x00}); // 0x8E000
    // 355 + 355 + 165 + 567 + 765 + 1020 + 55 + 56 + 56 + 800 + 64 + 232 = 4490 = 0x118A
    Set(b, 0x7FC, {0x8A, 0x11, 0x00, 0x00});
    return b;
}

// The block a file gives when its root holds no element at all: every fallback of the builder.
Bytes Fallback_Block()
{
    // Overwrites only the fields where an empty root differs from no file at all. The checksum at
    // 0x7FC is left as No_File_Block had it, so callers must run Fix_Checksum after their own
    // patches.
    Bytes b = No_File_Block();
    Set(b, 0x000, {0x40, 0x42, 0x0F, 0x00}); // index 8: 1000000 bit/s
    Set(b, 0x028, {192, 168, 0, 10});
    Set(b, 0x02C, {255, 255, 255, 255});
    Set(b, 0x09C, {1, 0, 0, 0});
    Set(b, 0x0A4, {0x10, 0x27, 0x00, 0x00}); // 10 s
    Set(b, 0x0A8, {0x10, 0x27, 0x00, 0x00}); // 10000
    // Eight bytes: the five characters, then zero padding.
    Set(b, 0x66C, {'1', '.', '0', '0', '0', 0, 0, 0});
    return b;
}

// Stores the sum of bytes 0x000..0x7FB at 0x7FC.
void Fix_Checksum(Bytes& b)
{
    // Unsigned 32-bit sum of 2044 bytes; at most 2044 * 255 = 521220, so it never wraps.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 0x7FC; ++i)
        sum += b[i];
    // Little-endian, low byte first: a sum of 0x118A is stored as 8A 11 00 00, as in
    // No_File_Block.
    Set(b, 0x7FC, {std::uint8_t(sum), std::uint8_t(sum >> 8), std::uint8_t(sum >> 16), std::uint8_t(sum >> 24)});
}

// A rule-table record that holds no rule.
Bytes Empty_Record()
{
    // Bytes 0..11 and 28..31 are zero, bytes 12..27 are 0xFF.
    Bytes r(32, 0);
    for (std::size_t i = 12; i < 28; ++i)
        r[i] = 0xFF;
    return r;
}

// The first 57344 bytes of bank 2 must be 57344 / 32 = 1792 copies of Empty_Record.
void Expect_Empty_Rule_Tables(const QByteArray& bank2)
{
    ASSERT_GE(bank2.size(), 57344);
    const Bytes record = Empty_Record();
    for (int i = 0; i < 57344 / 32; ++i) {
        const Bytes got = To_Bytes(bank2.mid(i * 32, 32));
        // Stops at the first mismatch, so a wrong table gives one failure instead of one per
        // record.
        if (got != record) {
            ADD_FAILURE() << "record " << i << " at offset " << i * 32 << " is not the fill pattern";
            return;
        }
    }
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void; on failure the test goes on with whatever Build_Image left in the banks, and the error
// text is printed.
Bank_Images Build(const QString& projectDir)
{
    Bank_Images banks;
    QString error;
    EXPECT_TRUE(Build_Image(Image_Files::In_Folder(projectDir), banks, &error)) << error.toStdString();
    return banks;
}

} // namespace

// The temporary folder is empty: neither ParGen.xml nor OPC_UA_Client.xml exists.
TEST(Image_Builder, ProjectWithoutFilesGivesTheCleanBanks)
{
    QTemporaryDir dir;
    const Bank_Images banks = Build(dir.path());
    EXPECT_EQ(To_Bytes(banks.Bank1), No_File_Block());

    // 57344 table bytes plus a 17-byte area: the 16-byte header and the single zero byte.
    ASSERT_EQ(banks.Bank2.size(), 57344 + 17);
    Expect_Empty_Rule_Tables(banks.Bank2);
    // Header: no servers, poll time 0, NTP name at the empty text 0x8E010, no server table; the zero byte.
    EXPECT_EQ(To_Bytes(banks.Bank2.mid(57344)),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xE0, 0x08, 0x00, 0, 0, 0, 0, 0}));
}

TEST(Image_Builder, WindowDefaultsCompileToTheirBytes)
{
    QTemporaryDir dir;
    // Saved through Save_Communication_Parameters, so the file has whatever defaults the type
    // holds, with only the NTP server name set.
    Communication_Parameters p; // as the window saves a new project
    p.NTP_Server_URL = "ntp1";
    ASSERT_TRUE(Save_Communication_Parameters(p, dir.filePath("ParGen.xml")));
    const Bank_Images banks = Build(dir.path());

    // Only these fields differ from a folder without the file.
    Bytes expected = No_File_Block();
    Set(expected, 0x028, {192, 168, 0, 5});
    Set(expected, 0x09C, {1, 0, 0, 0});
    Set(expected, 0x0A8, {0x10, 0x27, 0x00, 0x00});
    Set(expected, 0x66C, {0x31, 0x2E, 0x30, 0x30, 0x30, 0, 0, 0});
    // The patches changed bytes below 0x7FC, so the stored sum must be recomputed.
    Fix_Checksum(expected);
    EXPECT_EQ(To_Bytes(banks.Bank1), expected);

    // 16 header bytes, the zero byte, then "ntp1" and its terminator: 16 + 1 + 5 = 22.
    ASSERT_EQ(banks.Bank2.size(), 57344 + 22);
    Expect_Empty_Rule_Tables(banks.Bank2);
    // The poll time is 1000 (E8 03) and the name sits at 0x8E011, just after the zero byte at
    // 0x8E010.
    EXPECT_EQ(To_Bytes(banks.Bank2.mid(57344)), (Bytes{0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x11, 0xE0, 0x08, 0x00, 0, 0, 0, 0,
                                                       0, 'n', 't', 'p', '1', 0}));
}

// ---- Bank 1 fields, one file per case --------------------------------------------------

namespace {

// Bytes written over the expected block starting at Offset.
struct Patch {
    std::size_t Offset;
    Bytes Value;
};

// Name also becomes the test's suffix through the naming lambda of the instantiation.
struct Block_Case {
    const char* Name;
    const char* Elements; // children of Par_Gen
    std::vector<Patch> Patches; // on top of the fallback block
};

// gtest finds this overload by argument-dependent lookup and prints only the case name when it
// reports a parameter.
void PrintTo(const Block_Case& c, std::ostream* os)
{
    *os << c.Name;
}

class Image_Builder_Block : public ::testing::TestWithParam<Block_Case> {};

} // namespace

// Each case writes one ParGen.xml, builds, and expects Fallback_Block with its patches applied and
// the checksum recomputed.
TEST_P(Image_Builder_Block, FieldBytes)
{
    QTemporaryDir dir;
    // Every case file also ends with the same version comment after the root element.
    Write_File(dir.filePath("ParGen.xml"), QByteArray("<Par_Gen>") + GetParam().Elements + "</Par_Gen>\n<!--SW_VERSION = 1.000-->\n");
    const Bank_Images banks = Build(dir.path());

    Bytes expected = Fallback_Block();
    // Patches apply in list order, so a later patch of the same offset wins; at() rejects offsets
    // beyond the 2048 bytes.
    for (const Patch& p : GetParam().Patches)
        for (std::size_t i = 0; i < p.Value.size(); ++i)
            expected.at(p.Offset + i) = p.Value[i];
    Fix_Checksum(expected);
    EXPECT_EQ(To_Bytes(banks.Bank1), expected);
}

// Stringizes the element name, so E(A, "x") becomes "<A>x</A>"; adjacent literals concatenate,
// letting a case chain several elements.
#define E(name, text) "<" #name ">" text "</" #name ">"

// The last argument names each test after Case::Name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Image_Builder_Block,
    ::testing::Values(
        Block_Case{"every_fallback", "", {}},
        Block_Case{"junk_numbers_take_the_fallbacks",
                   E(OPC_UA_Client_IP1, "1 ") E(OPC_UA_Client_SM4, "x") E(CANopen_IDDev, "") E(CANopen_Delay, "ten")
                       E(CANopen_BAUDRATE, "5K"),
                   {}},
        Block_Case{"bit_rate_4", E(CANopen_BAUDRATE, "4"), {{0x000, {0x48, 0xE8, 0x01, 0x00}}}},
        Block_Case{"bit_rate_0", E(CANopen_BAUDRATE, "0"), {{0x000, {0x10, 0x27, 0x00, 0x00}}}},
        Block_Case{"bit_rate_5", E(CANopen_BAUDRATE, "5"), {{0x000, {0x90, 0xD0, 0x03, 0x00}}}},
        Block_Case{"bit_rate_7", E(CANopen_BAUDRATE, "7"), {{0x000, {0x00, 0x35, 0x0C, 0x00}}}},
        Block_Case{"bit_rate_9_empty_entry", E(CANopen_BAUDRATE, "9") E(CANopen_IDDev, "2"),
                   {{0x000, {0x40, 0x42, 0x0F, 0x00}}, {0x09C, {2, 0, 0, 0}}}},
        Block_Case{"bit_rate_minus_1", E(CANopen_BAUDRATE, "-1") E(CANopen_IDDev, "2"),
                   {{0x000, {0x40, 0x42, 0x0F, 0x00}}, {0x09C, {2, 0, 0, 0}}}},
        Block_Case{"gateway_enabled",
                   E(OPC_UA_Client_EN_GAT, "1") E(OPC_UA_Client_GAT1, "10") E(OPC_UA_Client_GAT2, "0")
                       E(OPC_UA_Client_GAT3, "0") E(OPC_UA_Client_GAT4, "254"),
                   {{0x030, {0x0A, 0x00, 0x00, 0xFE}}}},
        Block_Case{"gateway_enabled_without_bytes_takes_fallbacks", E(OPC_UA_Client_EN_GAT, "1"),
                   {{0x030, {192, 168, 0, 1}}}},
        Block_Case{"gateway_flag_true_is_not_enabled",
                   E(OPC_UA_Client_EN_GAT, "true") E(OPC_UA_Client_GAT1, "10") E(OPC_UA_Client_GAT4, "254"), {}},
        Block_Case{"address_bytes_keep_their_low_8_bits",
                   E(OPC_UA_Client_IP1, "256") E(OPC_UA_Client_IP2, "-1") E(OPC_UA_Client_IP3, "0x7F")
                       E(OPC_UA_Client_IP4, " 300") E(OPC_UA_Client_SM1, "$c0") E(OPC_UA_Client_SM2, "0")
                           E(OPC_UA_Client_SM3, "1") E(OPC_UA_Client_SM4, "2"),
                   {{0x028, {0x00, 0xFF, 0x7F, 0x2C}}, {0x02C, {0xC0, 0, 1, 2}}}},
        Block_Case{"dns_disabled_ignores_its_bytes",
                   E(Eth_Conn_Enable_DNS, "0") E(Eth_Conn_Primary_DNS1, "1") E(Eth_Conn_Primary_DNS2, "junk")
                       E(Eth_Conn_Secondary_DNS1, "7") E(Eth_Conn_Secondary_DNS4, "999"),
                   {}},
        Block_Case{"dns_enabled",
                   E(Eth_Conn_Enable_DNS, "1") E(Eth_Conn_Primary_DNS1, "1") E(Eth_Conn_Primary_DNS2, "2")
                       E(Eth_Conn_Primary_DNS3, "3") E(Eth_Conn_Primary_DNS4, "4") E(Eth_Conn_Secondary_DNS1, "5")
                           E(Eth_Conn_Secondary_DNS2, "6") E(Eth_Conn_Secondary_DNS3, "7")
                               E(Eth_Conn_Secondary_DNS4, "8"),
                   {{0x58C, {1, 2, 3, 4}}, {0x53C, {5, 6, 7, 8}}}},
        Block_Case{"dns_enabled_without_bytes_takes_fallbacks", E(Eth_Conn_Enable_DNS, "1"),
                   {{0x58C, {8, 8, 8, 8}}, {0x53C, {8, 8, 4, 4}}}},
        Block_Case{"host_name_of_40_characters_keeps_31",
                   E(Eth_Conn_Device_Name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"),
                   {{0x514, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                             'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '3', '4', 0}}}},
        Block_Case{"host_name_characters_are_low_bytes", E(Eth_Conn_Device_Name, "\xC3\xA9\xC5\x91&amp;"),
                   {{0x514, {0xE9, 0x51, '&'}}}},
        Block_Case{"dhcp_flags", E(Eth_Conn_DHCP_Cable, "1") E(Eth_Conn_DHCP_WiFi, "1"), {{0x4E8, {0x03}}}},
        Block_Case{"dhcp_wifi_only", E(Eth_Conn_DHCP_Cable, "yes") E(Eth_Conn_DHCP_WiFi, "1"), {{0x4E8, {0x02}}}},
        Block_Case{"start_up_flags", E(CANopen_Set_Operational, "1") E(CANopen_Network_Start, "1"),
                   {{0x0A0, {0x03, 0, 0, 0}}}},
        Block_Case{"network_start_only", E(CANopen_Set_Operational, "0") E(CANopen_Network_Start, "1"),
                   {{0x0A0, {0x02, 0, 0, 0}}}},
        Block_Case{"delay_255", E(CANopen_Delay, "255"), {{0x0A4, {0x18, 0xE4, 0x03, 0x00}}}},
        Block_Case{"delay_0", E(CANopen_Delay, "0"), {{0x0A4, {0, 0, 0, 0}}}},
        Block_Case{"delay_product_wraps_in_32_bits", E(CANopen_Delay, "4294968"), {{0x0A4, {0xC0, 0x02, 0x00, 0x00}}}},
        Block_Case{"node_id_and_sdo_timeout",
                   E(CANopen_IDDev, "0x7F") E(CANopen_SDO_TimeOut, "100000"),
                   {{0x09C, {0x7F, 0, 0, 0}}, {0x0A8, {0xA0, 0x86, 0x01, 0x00}}}},
        Block_Case{"negative_timeout_as_32_bits", E(CANopen_SDO_TimeOut, "-2"), {{0x0A8, {0xFE, 0xFF, 0xFF, 0xFF}}}}),
    [](const ::testing::TestParamInfo<Block_Case>& instance) { return std::string(instance.param.Name); });

#undef E

TEST(Image_Builder, NtpValuesGoToTheOpcUaArea)
{
    QTemporaryDir dir;
    // The poll time is written in hexadecimal, so the expected value is 16.
    Write_File(dir.filePath("ParGen.xml"),
               "<Par_Gen><NTP_Server_URL>ab</NTP_Server_URL><NTP_Poll_Time>0x10</NTP_Poll_Time></Par_Gen>");
    Bank_Images banks = Build(dir.path());
    // 20 bytes: header, zero byte, then "ab" and its terminator; the name address 0x8E011 follows
    // the zero byte.
    EXPECT_EQ(To_Bytes(banks.Bank2.mid(57344)),
              (Bytes{0, 0, 0, 0, 0x10, 0, 0, 0, 0x11, 0xE0, 0x08, 0x00, 0, 0, 0, 0, 0, 'a', 'b', 0}));

    // A file without the NTP elements: empty name at the zero byte, poll time 1000.
    Write_File(dir.filePath("ParGen.xml"), "<Par_Gen/>");
    // An element-less root gives poll 1000 and an empty name pointing at the zero byte 0x8E010.
    banks = Build(dir.path());
    EXPECT_EQ(To_Bytes(banks.Bank2.mid(57344)),
              (Bytes{0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x10, 0xE0, 0x08, 0x00, 0, 0, 0, 0, 0}));
}

TEST(Parameter_Block, ChecksumIsTheByteSumBeforeIt)
{
    Parameter_Block block;
    // Fills the whole 2048-byte block with zeros so each step below changes a known sum.
    block.Set_Bytes(0, QByteArray(2048, '\0'));
    block.Set(0x123, std::uint8_t{0x01});
    EXPECT_EQ(block.Compute_Checksum(), 1u);

    block.Set(0x7FB, std::uint8_t{0xFF}); // last byte inside the sum
    EXPECT_EQ(block.Compute_Checksum(), 0x100u);
    block.Set(0x7FB, std::uint8_t{0x0F}); // lowering a byte lowers the sum by the difference
    EXPECT_EQ(block.Compute_Checksum(), 0x10u);
    block.Set(0x7FC, std::uint32_t{0xFFFFFFFF}); // the checksum field itself is not summed
    EXPECT_EQ(block.Compute_Checksum(), 0x10u);

    // Bytes 0..0x7FB become 0xFF; the checksum field still holds 0xFFFFFFFF, which the sum skips.
    block.Set_Bytes(0, QByteArray(0x7FC, '\xFF'));
    EXPECT_EQ(block.Compute_Checksum(), 0x7FCu * 0xFFu);
    // Writes the computed sum into 0x7FC, little-endian.
    block.Store_Checksum();
    EXPECT_EQ(To_Bytes(block.Bytes().mid(0x7FC)), (Bytes{0x04, 0xF4, 0x07, 0x00})); // 2044 * 255 = 521220 = 0x7F404
}

// Builds project A and then an empty folder B; B's banks must match a folder without files, so
// nothing from the first build carries over.
TEST(Image_Builder, EveryBuildStartsClean)
{
    QTemporaryDir root;
    const QString a = root.filePath("A");
    const QString b = root.filePath("B");
    Copy_Tree(Fixtures_Dir() + "/project_a", a);
    QDir().mkpath(b);

    const Bank_Images first = Build(a);
    // Project A has servers and an NTP server: its area has a server table and the NTP name.
    EXPECT_EQ(To_Bytes(first.Bank2.mid(57344 + 12, 4)), (Bytes{0x10, 0xE0, 0x08, 0x00}));
    // The NTP name text from project A's fixture appears somewhere in bank 2.
    EXPECT_TRUE(first.Bank2.contains("time.a.example"));
    EXPECT_EQ(To_Bytes(first.Bank1.mid(0x028, 4)), (Bytes{10, 1, 2, 3}));

    // B is an empty folder, so its output must equal ProjectWithoutFilesGivesTheCleanBanks byte
    // for byte.
    const Bank_Images second = Build(b);
    EXPECT_EQ(To_Bytes(second.Bank1), No_File_Block());
    ASSERT_EQ(second.Bank2.size(), 57344 + 17);
    Expect_Empty_Rule_Tables(second.Bank2);
    EXPECT_EQ(To_Bytes(second.Bank2.mid(57344)),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xE0, 0x08, 0x00, 0, 0, 0, 0, 0}));
}

TEST(Image_Builder, MalformedFilesRefuseTheBuildNamingTheFile)
{
    // Each file name gets its own temporary folder, so only one malformed file exists per build.
    for (const char* name : {"ParGen.xml", "OPC_UA_Client.xml"}) {
        QTemporaryDir dir;
        Write_File(dir.filePath(name), "<Root><unclosed></Root>");
        Bank_Images banks;
        // Pre-filled so the check below shows that a failed build clears both banks instead of
        // leaving old content.
        banks.Bank1 = "stale";
        QString error;
        EXPECT_FALSE(Build_Image(Image_Files::In_Folder(dir.path()), banks, &error)) << name;
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_TRUE(banks.Bank1.isEmpty() && banks.Bank2.isEmpty()) << name;
    }
}

TEST(Write_Bank_Files, WritesBothBanksCreatingTheBinFolder)
{
    QTemporaryDir dir;
    // Bank 2 starts with a zero byte, so the length is given; the char-pointer constructor without
    // it would stop at the zero.
    Bank_Images banks{QByteArray("\x01\x02", 2), QByteArray("\x00\x03\x04", 3)};
    QString error;
    ASSERT_TRUE(Write_Bank_Files(dir.path(), banks, &error)) << error.toStdString();
    EXPECT_EQ(Read_File(dir.filePath("bin/bank1.bin")), banks.Bank1);
    EXPECT_EQ(Read_File(dir.filePath("bin/bank2.bin")), banks.Bank2);

    // Rewriting replaces the files whole (a shorter bank leaves no tail of the older one).
    banks = Bank_Images{QByteArray("\x09", 1), QByteArray("\x08", 1)};
    ASSERT_TRUE(Write_Bank_Files(dir.path(), banks, &error)) << error.toStdString();
    EXPECT_EQ(Read_File(dir.filePath("bin/bank1.bin")), QByteArray("\x09", 1));
    EXPECT_EQ(Read_File(dir.filePath("bin/bank2.bin")), QByteArray("\x08", 1));
}

TEST(Write_Bank_Files, UnwritableBinIsReported)
{
    QTemporaryDir dir;
    // A plain file named bin stands where the folder must be created.
    Write_File(dir.filePath("bin"), "a file where the folder should be");
    QString error;
    EXPECT_FALSE(Write_Bank_Files(dir.path(), Bank_Images{"1", "2"}, &error));
    EXPECT_TRUE(error.contains("bin")) << error.toStdString();
    // The failed write leaves that file untouched.
    EXPECT_EQ(Read_File(dir.filePath("bin")), QByteArray("a file where the folder should be"));

    error.clear();
    // An empty project path must fail with a non-empty error.
    EXPECT_FALSE(Write_Bank_Files(QString(), Bank_Images{"1", "2"}, &error)) << "no project, no bin folder anywhere";
    EXPECT_FALSE(error.isEmpty());
}

// ---- swx9k41-cli build ----------------------------------------------------------------------

TEST(Build_Command, WritesBothBanks)
{
    QTemporaryDir dir;
    // Runs the command-line tool with these arguments; Cli_Run carries its exit code and error
    // output.
    const swx::test::Cli_Run r = swx::test::Run_Cli({"build", dir.path()});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(To_Bytes(Read_File(dir.filePath("bin/bank1.bin"))), No_File_Block());
    const QByteArray bank2 = Read_File(dir.filePath("bin/bank2.bin"));
    ASSERT_EQ(bank2.size(), 57344 + 17);
    Expect_Empty_Rule_Tables(bank2);
}

TEST(Build_Command, BuildErrorPrintsOneLineAndWritesNothing)
{
    QTemporaryDir dir;
    // A truncated file, so parsing fails.
    Write_File(dir.filePath("ParGen.xml"), "<Par_Gen><CANopen_IDDev>");
    const swx::test::Cli_Run r = swx::test::Run_Cli({"build", dir.path()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.startsWith("error: ")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("ParGen.xml")) << r.Err.toStdString();
    // Exactly one line of error output.
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    // A failed build creates no bin folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bin")));

    // Without a project folder the exit code is 2; a folder that does not exist gives 1 and is not
    // created.
    EXPECT_EQ(swx::test::Run_Cli({"build"}).Exit, 2);
    EXPECT_EQ(swx::test::Run_Cli({"build", dir.filePath("missing")}).Exit, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(Write_Bank_Files, ABank2ThatCannotReplaceItsFileBringsTheEarlierBank1Back)
{
    // Both banks are written to temporary files; bank 1 replaces its file, then bank 2 finds a
    // folder in its place (a failure root meets too) and bank 1 goes back to what it was.
    for (const bool hadBank1 : {true, false}) {
        QTemporaryDir dir;
        if (hadBank1)
            Write_File(dir.filePath("bin/bank1.bin"), "old bank 1");
        // A folder with a subfolder sits at bank 2's path, so bank 2 cannot replace it.
        QDir().mkpath(dir.filePath("bin/bank2.bin/inside"));
        QString error;
        EXPECT_FALSE(Write_Bank_Files(dir.path(), Bank_Images{"new 1", "new 2"}, &error));
        // The error names both bank 2, which failed, and bank 1, which was restored.
        EXPECT_TRUE(error.contains("bank2.bin") && error.contains("bank1.bin")) << error.toStdString();
        if (hadBank1) {
            EXPECT_EQ(Read_File(dir.filePath("bin/bank1.bin")), QByteArray("old bank 1"));
        }
        // entryList with QDir::Files skips the bank2.bin folder: only the old bank 1 may remain,
        // or nothing when there was none.
        EXPECT_EQ(QDir(dir.filePath("bin")).entryList(QDir::Files),
                  hadBank1 ? QStringList{"bank1.bin"} : QStringList{})
            << "no temporary file left, no new bank 1 beside the old bank 2";
        // The obstructing folder itself is left in place.
        EXPECT_TRUE(QFileInfo(dir.filePath("bin/bank2.bin/inside")).isDir());
    }
}

// The blocked temporary file of bank 2 must stop the build before bank 1's file is replaced.
TEST(Write_Bank_Files, ABankThatCannotBeWrittenReplacesNothing)
{
    QTemporaryDir dir;
    Write_File(dir.filePath("bin/bank1.bin"), "old bank 1");
    Write_File(dir.filePath("bin/bank2.bin"), "old bank 2");
    QDir().mkpath(dir.filePath("bin/bank2.bin.new")); // in the way of bank 2's temporary file
    QString error;
    EXPECT_FALSE(Write_Bank_Files(dir.path(), Bank_Images{"new 1", "new 2"}, &error));
    EXPECT_TRUE(error.contains("bank2.bin")) << error.toStdString();
    EXPECT_EQ(Read_File(dir.filePath("bin/bank1.bin")), QByteArray("old bank 1"));
    EXPECT_EQ(Read_File(dir.filePath("bin/bank2.bin")), QByteArray("old bank 2"));
    // Only the two old banks remain; no temporary file is left in bin.
    EXPECT_EQ(QDir(dir.filePath("bin")).entryList(QDir::Files), (QStringList{"bank1.bin", "bank2.bin"}));
}
