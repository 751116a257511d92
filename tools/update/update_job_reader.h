#pragma once
// The updater's reading of the job file Ethernet_Update.xml: the device, its ports and the
// transfers. Liberal: elements are found by name in any order, numbers may be decimal or
// hexadecimal ("0x" or "$"), flags are on for "1" only, unknown elements are ignored.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace swx::updater {

struct Job_Operation {
    QString File;
    std::uint32_t Start_Address = 0;
    QString Start_Address_Text;
    QString IP_Address; // the job's device address unless the operation names its own
    std::uint16_t Port = 0;
    std::uint16_t Port_Sec = 0;
    bool Erase_Memory = false;
    bool Read_Back = false;
    bool Write_CSS = false;
    std::uint32_t Address_CSS = 0;
    std::uint8_t Command_CSS = 0;
    bool Write_Internal_Data = false;
    std::uint32_t WID_Address = 0;
    std::uint8_t WID_Command = 0;
    QByteArray WID_Data;
    bool GoToBoot_Before = false;
    bool GoToApp_Before = false;
    bool GoToApp_After = false;
};

struct Job {
    QString Title;
    QString IP_Address;
    std::uint16_t Application_Port = 0;
    std::uint16_t Boot_Port = 0;
    std::uint16_t Boot_Port_Sec = 0;
    std::vector<Job_Operation> Operations;
};

// Reads the job at `path`. False with a one-line reason when the file is missing, malformed,
// names no device or no operation, or holds a value that cannot be used.
bool Read_Job(const QString& path, Job& job, QString& error);

// "12", "0x0C", "$0C" (blanks around are ignored); false when the text is none of these or the
// value exceeds `max`.
bool Parse_Number(const QString& text, std::uint64_t max, std::uint64_t& value);

} // namespace swx::updater
