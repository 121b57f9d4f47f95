// libFuzzer target: the range rules and the descriptor reading with
// arbitrary bytes. Built only with -DKELVO_BUILD_FUZZ=ON under clang; run by
// hand, for example
//   build-fuzz/tests/update/update_descriptor_fuzz -max_len=100000 -timeout=2 -max_total_time=300
#include "platform/TextCodec.h"
#include "update/UpdateDecision.h"
#include "update/UpdateDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile() {
    char pattern[] = "/tmp/kelvo-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

const std::string Descriptor = ScratchFile();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = plat::Utf8ToWide(bytes);
    IsVersionInRange(text, 1000);
    IsVersionInRange(text, 0);
    VersionNumber(text);

    if (FILE* file = std::fopen(Descriptor.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const std::wstring path = plat::Utf8ToWide(Descriptor);
    const UpdateFacts facts = ReadUpdateFacts(path, path);
    UpdateApplies(facts, 1000);
    UpdatePromptText(facts.CurrentVersion);
    return 0;
}
