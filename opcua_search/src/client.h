// The search client: session, browse of the address space and batched reads.
#pragma once

#include "channel.h"
#include "codec.h"

#include <atomic>
#include <string>
#include <vector>

namespace opcua {

// How far a scan has come; written by the scan, read by any thread while it runs.
struct Scan_Progress {
    std::atomic<uint32_t> Variables_Found{0};
    std::atomic<uint32_t> Nodes_Browsed{0};
};

struct Scan_Options {
    std::string Url;
    int Authorization = 0;       // 0 anonymous, 1 user name and password, 2 certificate
    std::string User_Name;
    std::string Password;
    std::string User_Cert_Pem;
    std::string User_Key_Pem;
    int Security_Type = 0;       // 0 None, 1 Sign, 2 Sign and Encrypt
    int Security_Policy = 0;     // 0 .. 5
    std::string Pki_Dir;
    // A password may go out readable by anyone on the way (neither the channel nor the user
    // token policy encrypts it) only when this is set.
    bool Allow_Plain_Password = false;
    // Decides on a server certificate not trusted yet; null: refused.
    Trust_Hook Trust;
    int Connect_Timeout_Ms = 5000;
    // The deadline of one request, from sending it to the last chunk of its answer.
    int Request_Timeout_Ms = 10000;
    // The limit of the whole scan, connection included; 0: none.
    int Scan_Timeout_Ms = 0;
    // Set by another thread to stop the scan: it then throws Error("cancelled") after closing
    // the session and the channel.
    const std::atomic<bool>* Cancel = nullptr;
    // Where each channel's bytes go; empty: a TCP socket to the server (tests and fuzz targets
    // give a scripted stream).
    Transport_Factory Make_Transport;
    // Filled in while the scan runs, when given.
    Scan_Progress* Progress = nullptr;
    // References asked for per node and answer; the rest come through BrowseNext.
    uint32_t Max_References_Per_Node = 1000;
    // Security token lifetime asked for; servers often grant less (renewed).
    uint32_t Channel_Lifetime_Ms = 3600000;
    // Chunk buffer size offered to the server, both ways.
    uint32_t Buffer_Size = 1 << 20;
    // A server whose address space never ends (or a hostile one) cannot keep
    // the scan going: past these bounds it fails.
    size_t Max_Nodes = 1000000;
    uint32_t Max_Requests = 200000;
};

struct Variable {
    Node_Id Id;
    std::string Display_Name;
    int32_t Data_Type = -1;
    uint8_t Access = 0;
};

struct Scan_Statistics {
    uint32_t Requests = 0;           // every request sent, channel and session included
    uint32_t Browse_Requests = 0;    // Browse + BrowseNext
    uint32_t Read_Requests = 0;      // attribute reads, operation limits included
    uint32_t Max_Nodes_Per_Read = 0; // limits in use (after fall-backs)
    uint32_t Max_Nodes_Per_Browse = 0;
    uint32_t Nodes_Browsed = 0;      // nodes passed to Browse
    uint32_t Browse_Levels = 0;      // depth of the tree below the Objects folder, leaves included
    std::vector<uint32_t> Level_Sizes; // nodes browsed at each depth (index 0: the Objects folder)
    uint32_t Type_Levels = 0;        // rounds of climbing data type supertypes
    uint32_t Channel_Renewals = 0;   // security tokens renewed during the scan
    uint32_t Server_Nonce_Bytes = 0; // length of the secured channel's server nonce
};

// Fall-back batch sizes when the server announces no operation limit.
constexpr uint32_t Default_Nodes_Per_Read = 5000;
constexpr uint32_t Default_Nodes_Per_Browse = 1000;

// Runs a whole scan; throws Error with a readable reason on failure.
std::vector<Variable> Scan(const Scan_Options& options, Scan_Statistics* stats = nullptr);

// Data type code of a variable: built-in type id - 1, found by following the
// supertypes given in parents (data type -> its supertype).
int32_t Data_Type_Code(const Node_Id& data_type, const std::vector<std::pair<Node_Id, Node_Id>>& parents);

} // namespace opcua
