// The libFuzzer entry point of one fuzz target; QUARNEL_FUZZ_TARGET names the
// function of FuzzTargets.h that it runs.

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QUARNEL_FUZZ_TARGET(quarnel::fuzz::Input(data, size));
    return 0;
}
