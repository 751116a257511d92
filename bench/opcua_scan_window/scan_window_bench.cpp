// The scan window with many variables:
//   - filling the table with 10 000 and 100 000 scanned variables (the library's records fetched
//     on the scan thread, the table model filled, the window painted), from a scripted library;
//   - peak memory of the whole program (every window created) with 100 000 variables listed,
//     measured in a child process of its own;
//   - one keystroke in the filter box over 10 000 rows, the table repainted;
//   - a scan of a node-opcua server with 10 000 variables through the window against the same
//     scan through `swx9k41-cli scan`.
#include "bench_support.h"
#include "node_server.h"

#include "app/application.h"
#include "common/prompter.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_search_library.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A library that "finds" N variables at once, named as on the benchmark server.
struct Scripted_Library {
    static inline std::vector<opcua_structure> Records;
    static inline std::vector<std::string> Ids, Names;

    static void Make(int n)
    {
        Records.assign(size_t(n), opcua_structure{});
        Ids.resize(size_t(n));
        Names.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const std::string number = std::to_string(i);
            Ids[size_t(i)] = std::string("Bench.V").append(number);
            Names[size_t(i)] = std::string("V").append(number);
        }
        for (int i = 0; i < n; ++i) {
            opcua_structure& r = Records[size_t(i)];
            r.nameSpaceIndex = 1;
            r.identifierType = 3;
            r.stringname = Ids[size_t(i)].c_str();
            r.stringLength = int32_t(Ids[size_t(i)].size());
            r.displayName = Names[size_t(i)].c_str();
            r.displayNameLength = int32_t(Names[size_t(i)].size());
            r.dataType = 10;
            r.accessLevel = uint8_t(1 + i % 3);
        }
    }
    static int32_t OPCUA_SEARCH_CALL Begin(opcua_server_to_discover) { return int32_t(Records.size()); }
    static void OPCUA_SEARCH_CALL Get(opcua_structure* buffer, int32_t index) { *buffer = Records[size_t(index)]; }
    static const char* OPCUA_SEARCH_CALL Error() { return ""; }
    static void OPCUA_SEARCH_CALL Progress(int32_t* found, int32_t* browsed)
    {
        *found = int32_t(Records.size());
        *browsed = 0;
    }
    static void OPCUA_SEARCH_CALL Cancel() {}
    static const swx::Search_Library& Table()
    {
        // No certificate and no password questions in the benchmark: no hook, no consent.
        static const swx::Search_Library table{Begin, Get, Error, Progress, Cancel, nullptr, nullptr};
        return table;
    }
};

using Context = swx::bench::Bench_Context;

swx::TOPC_UA_Server Server_At(const QString& address)
{
    swx::TOPC_UA_Server s;
    s.ServerAddress = address;
    s.Authorization = QStringLiteral("Anonymous");
    s.SecurityType = QStringLiteral("None");
    s.SecurityPolicy = QStringLiteral("None");
    return s;
}

// Opens the window for a scan and returns once the table is filled and painted.
void Scan_And_Paint(swx::TFOPC_UA_Scan_Server& window)
{
    window.FormShow();
    window.show();
    // Sleeps until an event comes (the scan's end, the progress timer), as the window's own
    // event loop does.
    while (window.Scanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    window.ACG_OPC_UA_Scan_Var->viewport()->repaint();
}

void BM_Fill_Scan_Table(benchmark::State& state)
{
    const int n = int(state.range(0));
    Scripted_Library::Make(n);
    Context c;
    swx::TFOPC_UA_Scan_Server window(c.Ctx, Scripted_Library::Table());
    window.Set_Server(Server_At(QStringLiteral("opc.tcp://bench:4840")));
    for (auto _ : state) {
        Scan_And_Paint(window);
        if (window.Model.Total_Count() != n) state.SkipWithError("not every variable listed");
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["variables"] = n;
}
BENCHMARK(BM_Fill_Scan_Table)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

// One keystroke: the first character of a filter over all 10 000 rows (every row looked at),
// then the backspace that shows them all again; each with the table repainted.
void BM_Filter_Keystroke_10000(benchmark::State& state)
{
    Scripted_Library::Make(10000);
    Context c;
    swx::TFOPC_UA_Scan_Server window(c.Ctx, Scripted_Library::Table());
    window.Set_Server(Server_At(QStringLiteral("opc.tcp://bench:4840")));
    Scan_And_Paint(window);
    QLineEdit* filter = window.E_Filter;
    filter->setFocus();
    int shown = 0;
    double type_ms = 0, erase_ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(filter, Qt::Key_7);
        window.ACG_OPC_UA_Scan_Var->viewport()->repaint();
        const qint64 type = t.nsecsElapsed();
        shown = window.Model.Shown_Count();
        t.restart();
        QTest::keyClick(filter, Qt::Key_Backspace);
        window.ACG_OPC_UA_Scan_Var->viewport()->repaint();
        const qint64 erase = t.nsecsElapsed();
        // The slower of the two counts.
        state.SetIterationTime(double(std::max(type, erase)) / 1e9);
        type_ms += double(type) / 1e6;
        erase_ms += double(erase) / 1e6;
    }
    state.counters["rows_after_key"] = shown;
    state.counters["key_ms"] = benchmark::Counter(type_ms, benchmark::Counter::kAvgIterations);
    state.counters["backspace_ms"] = benchmark::Counter(erase_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Filter_Keystroke_10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A scan of the node-opcua server through the window and through the command-line tool, in
// alternating rounds after one warm-up each.
void Compare_With_Cli()
{
    test_support::Node_Server server({"--bench", "10000"});
    if (!server.Failure().empty()) {
        std::fprintf(stderr, "%s\n", server.Failure().c_str());
        return;
    }
    const std::string pki = test_support::Make_Temp_Dir("bench_window_pki");
    opcua_set_pki_folder(pki.c_str());
    Context c;
    swx::TFOPC_UA_Scan_Server window(c.Ctx, swx::Real_Search_Library());
    window.Set_Server(Server_At(QString::fromStdString(server.Url())));
    const QStringList cli_args = {QStringLiteral("scan"), QString::fromStdString(server.Url()), QStringLiteral("--pki"),
                                  QString::fromStdString(pki)};
    int window_count = 0, cli_count = 0;
    const auto run_window = [&] {
        QElapsedTimer t;
        t.start();
        Scan_And_Paint(window);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        window_count = window.Model.Total_Count();
        window.hide();
        QCoreApplication::processEvents();
        return ms;
    };
    const auto run_cli = [&] {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(CLI_PATH), cli_args);
        p.waitForFinished(120000);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        cli_count = int(p.readAllStandardOutput().count('\n'));
        return ms;
    };
    run_window();
    run_cli();
    std::vector<double> w, l;
    for (int round = 0; round < 5; ++round) {
        w.push_back(run_window());
        l.push_back(run_cli());
    }
    std::printf("\nscan of 10000 variables (node-opcua server, 5 alternating runs after a warm-up):\n");
    std::printf("  through the window: median %.1f ms (%d variables listed; runs", Median(w), window_count);
    for (double x : w) std::printf(" %.0f", x);
    std::printf(")\n  through swx9k41-cli scan: median %.1f ms (%d lines; runs", Median(l), cli_count);
    for (double x : l) std::printf(" %.0f", x);
    std::printf(")\n  window / cli: %.2f\n", Median(l) > 0 ? Median(w) / Median(l) : 0.0);
    opcua_set_pki_folder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(pki, ec);
}

// The whole program (every window created) with 100 000 variables listed in the scan window; prints
// the time to fill and paint the table and the process's peak resident memory.
int Whole_Program_Child(int n)
{
    Scripted_Library::Make(n);
    QTemporaryDir dir;
    swx::bench::Silent_Prompter ask;
    swx::Application app(dir.path(), ask, Scripted_Library::Table());
    swx::TFOPC_UA_Scan_Server& window = *app.FOPC_UA_Scan_Server;
    window.Set_Server(Server_At(QStringLiteral("opc.tcp://bench:4840")));
    QElapsedTimer t;
    t.start();
    Scan_And_Paint(window);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Scroll to the end and back, as a user looking through the list would.
    window.ACG_OPC_UA_Scan_Var->scrollToBottom();
    window.ACG_OPC_UA_Scan_Var->viewport()->repaint();
    window.ACG_OPC_UA_Scan_Var->scrollToTop();
    window.ACG_OPC_UA_Scan_Var->viewport()->repaint();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("LISTED %d FILL_MS %.1f PEAK_MB %.1f\n", window.Model.Total_Count(), ms, double(usage.ru_maxrss) / 1024.0);
    return window.Model.Total_Count() == n ? 0 : 1;
}

void Whole_Program_Peak(const char* self)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--whole-program"), QStringLiteral("100000")});
    p.waitForFinished(300000);
    std::printf("\nwhole program (all windows) with 100000 variables listed: %s",
                p.readAllStandardOutput().constData());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--whole-program")
        return Whole_Program_Child(std::stoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Whole_Program_Peak(argv[0]);
    Compare_With_Cli();
    return 0;
}
