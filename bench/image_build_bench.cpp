// Time to compile a project into its two banks, and to load and validate ParGen.xml.
#include "image/image_builder.h"
#include "params/communication_parameters.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Project gives each benchmark a temporary folder holding only ParGen.xml, written from parameters
// with the OPC UA client gateway flag and DNS enabled and a device name set; the folder goes away
// with the Project.
struct Project {
    QTemporaryDir Dir;
    Project()
    {
        swx::Communication_Parameters p;
        p.OPC_UA_Client_EN_GAT = true;
        p.Eth_Conn_Enable_DNS = true;
        p.Eth_Conn_Device_Name = "converter-01";
        swx::Save_Communication_Parameters(p, Dir.filePath("ParGen.xml"));
    }
};

void BM_Build_Image(benchmark::State& state)
{
    Project project;
    // The file set is resolved once, outside the loop, so only the build is timed.
    const swx::Image_Files files = swx::Image_Files::In_Folder(project.Dir.path());
    for (auto _ : state) {
        // A fresh Bank_Images each iteration keeps one build's output from carrying into the next;
        // DoNotOptimize on the result and on Bank2's data keeps the build from being dropped.
        swx::Bank_Images banks;
        const bool ok = swx::Build_Image(files, banks);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(banks.Bank2.data());
    }
}
BENCHMARK(BM_Build_Image);

void BM_Build_And_Write_Banks(benchmark::State& state)
{
    Project project;
    const swx::Image_Files files = swx::Image_Files::In_Folder(project.Dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(swx::Build_And_Write_Banks(files, project.Dir.path()));
}
BENCHMARK(BM_Build_And_Write_Banks);

void BM_Load_And_Validate_ParGen(benchmark::State& state)
{
    Project project;
    const QString path = project.Dir.filePath("ParGen.xml");
    for (auto _ : state) {
        // A fresh parameter set each iteration, so no value from the previous load remains when
        // the fault check runs.
        swx::Communication_Parameters p;
        swx::Load_Communication_Parameters(path, p);
        benchmark::DoNotOptimize(swx::Communication_Parameters_Fault(p));
    }
}
BENCHMARK(BM_Load_And_Validate_ParGen);

} // namespace

BENCHMARK_MAIN();
