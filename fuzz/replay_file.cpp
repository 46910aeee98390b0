// A saved replay file as it may be found on a player's disk or sent by someone else: any bytes are read
// as a replay or refused with a message that names the file, never a crash, a hang or a leak. Each input
// is read twice: as it is, and with its checksum made right, so that the fuzzer reaches the header and
// the body behind it. Whatever is accepted can be written again and reads back with the same controls.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "replay/ReplayFile.h"

namespace {

void Check(const std::string& bytes) {
    namespace RF = Brumo::ReplayFile;
    Brumo::SavedReplay replay;
    std::string error;
    if (!RF::Decode(bytes, "fuzz.rlreplay", replay, error)) {
        if (error.rfind("fuzz.rlreplay: ", 0) != 0 || error.size() <= 15 || !replay.racers.empty()) abort();
        return;
    }
    std::string again;
    if (!RF::Encode(replay, again, error)) abort();
    Brumo::SavedReplay back;
    if (!RF::Decode(again, "again", back, error) || back.racers.size() != replay.racers.size()) abort();
    for (size_t k = 0; k < replay.racers.size(); ++k) {
        const auto& a = replay.racers[k].controls;
        const auto& b = back.racers[k].controls;
        if (a.size() != b.size()) abort();
        for (size_t i = 0; i < a.size(); ++i)
            for (float VehicleControls::*f : {&VehicleControls::throttle, &VehicleControls::brake, &VehicleControls::handbrake,
                                              &VehicleControls::steering})
                if (std::bit_cast<uint32_t>(a[i].*f) != std::bit_cast<uint32_t>(b[i].*f) || a[i].nitro != b[i].nitro) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::SetQuiet(true);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Brumo::ReplayFile::Reseal(bytes);
    Check(bytes);
    return 0;
}
