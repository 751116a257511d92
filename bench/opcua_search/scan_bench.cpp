// Scanning 10000 variables of a node-opcua server: opcua_search against
// node-opcua's own client doing the same browse and reads, in one run.
//
// Prints both medians, their ratio, the requests that one scan sent against
// the least that the server's operation limits allow, and the peak memory of
// a process that runs one scan.
#include "client.h"
#include "node_server.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Variables = 10000;
constexpr int Rounds = 5;             // node-opcua rounds and opcua_search rounds alternate
constexpr int Scans_Per_Round = 5;

std::unique_ptr<test_support::Node_Server> Server;
std::string Pki;
std::vector<double> Our_Ms;
std::vector<double> Node_Ms;
size_t Our_Count = 0;
size_t Node_Count = 0;
opcua::Scan_Statistics Stats;

opcua::Scan_Options Options()
{
    opcua::Scan_Options o;
    o.Url = Server->Url();
    o.Pki_Dir = Pki;
    return o;
}

// Both clients are timed in alternating rounds before the benchmarks run
// (the machine's load changes over time and must hit both alike); the
// benchmarks report those times.
size_t Our_Next = 0;
size_t Node_Next = 0;

void BM_OpcuaSearchScan(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(Our_Next < Our_Ms.size() ? Our_Ms[Our_Next] / 1000.0 : 0.0);
        ++Our_Next;
    }
    state.counters["variables"] = double(Our_Count);
}

void BM_NodeOpcuaClientScan(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(Node_Next < Node_Ms.size() ? Node_Ms[Node_Next] / 1000.0 : 0.0);
        ++Node_Next;
    }
    state.counters["variables"] = double(Node_Count);
}

void Time_Our_Scans(int count)
{
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::vector<opcua::Variable> vars = opcua::Scan(Options(), &Stats);
        Our_Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        Our_Count = vars.size();
    }
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs node_client_scan.js with node-opcua's client (two warm-up scans, then
// count timed ones); adds to Node_Ms and sets Node_Count.
bool Run_Node_Client(int count)
{
    std::string cmd = std::string(NODE_EXECUTABLE) + " " + BENCH_DIR + "/node_client_scan.js " + OPCUA_TEST_SERVER_DIR +
                      "/node_modules " + Server->Url() + " " + std::to_string(count) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "COUNT") l >> Node_Count;
        if (tag == "TIMES")
            for (double t; l >> t;) Node_Ms.push_back(t);
    }
    if (rc != 0 || Node_Ms.empty()) {
        std::fprintf(stderr, "node-opcua client failed:\n%s\n", out.c_str());
        return false;
    }
    return true;
}

// Requests of one scan against the least that the limits allow. Browse: at
// least one request per level of the tree (a node is known only once its
// parent was browsed) and at least all browsed nodes over MaxNodesPerBrowse,
// plus one per level of data types. Reads: all operations over MaxNodesPerRead.
void Print_Requests(const char* what, const opcua::Scan_Statistics& s, size_t variables)
{
    uint32_t levels = uint32_t(s.Level_Sizes.size());
    uint32_t by_size = (s.Nodes_Browsed + s.Max_Nodes_Per_Browse - 1) / s.Max_Nodes_Per_Browse;
    uint32_t least_browse = std::max(levels, by_size) + s.Type_Levels;
    uint32_t least_reads = uint32_t((variables * 3 + s.Max_Nodes_Per_Read - 1) / s.Max_Nodes_Per_Read);
    std::printf("requests of one scan (%s): %u in all = %u browse (least allowed %u; tree levels:", what, s.Requests,
                s.Browse_Requests, least_browse);
    for (uint32_t n : s.Level_Sizes) std::printf(" %u", n);
    std::printf(" nodes) + %u attribute reads (least allowed %u) + 1 limits read + %u for channel and session\n",
                s.Read_Requests - 1, least_reads, s.Requests - s.Browse_Requests - s.Read_Requests);
}

// Peak resident memory of a child process that runs one scan, in MiB.
double Peak_Memory_Of_One_Scan()
{
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            opcua::Scan(Options());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    Server = std::make_unique<test_support::Node_Server>(
        std::vector<std::string>{"--bench", std::to_string(Variables)});
    if (!Server->Failure().empty()) {
        std::fprintf(stderr, "%s\n", Server->Failure().c_str());
        return 1;
    }
    Pki = test_support::Make_Temp_Dir("bench_pki");
    opcua::Scan(Options());   // warm-up, as node-opcua's client gets one
    for (int round = 0; round < Rounds; ++round) {
        if (!Run_Node_Client(Scans_Per_Round)) {
            Server.reset();
            std::filesystem::remove_all(Pki);
            return 1;
        }
        Time_Our_Scans(Scans_Per_Round);
    }

    benchmark::RegisterBenchmark("BM_OpcuaSearchScan", BM_OpcuaSearchScan)
        ->UseManualTime()->Iterations(1)->Repetitions(int(Our_Ms.size()))->Unit(benchmark::kMillisecond)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_NodeOpcuaClientScan", BM_NodeOpcuaClientScan)
        ->UseManualTime()->Iterations(1)->Repetitions(int(Node_Ms.size()))->Unit(benchmark::kMillisecond)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double ours = Median(Our_Ms), theirs = Median(Node_Ms);
    double peak = Peak_Memory_Of_One_Scan();
    std::printf("\nvariables found: opcua_search %zu, node-opcua client %zu\n", Our_Count, Node_Count);
    std::printf("median scan time: opcua_search %.1f ms, node-opcua client %.1f ms, ratio %.2fx faster\n", ours, theirs,
                ours > 0 ? theirs / ours : 0.0);
    Print_Requests("default limits", Stats, Our_Count);
    std::printf("peak memory of a process running one scan: %.1f MiB\n", peak);
    Server.reset();

    // The same address space behind tighter limits, as many servers set them.
    Server = std::make_unique<test_support::Node_Server>(std::vector<std::string>{
        "--bench", std::to_string(Variables), "--max-read", "1000", "--max-browse", "500"});
    if (Server->Failure().empty()) {
        opcua::Scan_Statistics tight;
        size_t found = opcua::Scan(Options(), &tight).size();
        Print_Requests("MaxNodesPerRead 1000, MaxNodesPerBrowse 500", tight, found);
    }
    Server.reset();
    std::error_code ec;
    std::filesystem::remove_all(Pki, ec);
    return 0;
}
