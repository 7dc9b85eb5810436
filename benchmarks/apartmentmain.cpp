// The main of a benchmark program whose work runs in a COM apartment on the
// main thread.
#include "com/apartment.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // a failure shows in the first creation
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
