// Arbitrary bytes as an ANSI/NIST-ITL transaction. Whatever the reader accepts must write back,
// and what it writes must read again and write the same bytes (the writer recomputes LEN and
// CNT, so the first rewrite may normalise; the second may not change anything). The dump and
// the image views run over every accepted transaction.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "interchange/an2k_dump.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_reader.h"
#include "interchange/an2k_writer.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace interchange;
    An2kTransaction t;
    const An2kReadResult r = read_transaction(std::span(data, size), t);
    require(r.ok() == (r.code == kOk));
    if (!r.ok()) {
        require(t.records.empty() && !r.message.empty());
        return 0;
    }
    std::vector<std::uint8_t> once;
    require(write_transaction(t, once).ok());
    An2kTransaction again;
    require(read_transaction(once, again).ok());
    std::vector<std::uint8_t> twice;
    require(write_transaction(again, twice).ok());
    require(twice == once);
    for (const An2kImageInfo& image : image_records(t)) require(image.data.size() <= size);
    require(!dump_transaction(t).empty());
    return 0;
}
