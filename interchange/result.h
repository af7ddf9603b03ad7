// Result codes and the small result struct that every reader and writer of this folder returns.
// Nothing in interchange/ throws across its boundary: a bad file or a bad argument comes back
// as a code with a message that names what is wrong.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace interchange {

inline constexpr int kOk = 0;
inline constexpr int kMalformed = 1;     // the bytes cannot be framed or are cut short
inline constexpr int kInvalidValue = 2;  // framed, but a value is missing or of the wrong form
inline constexpr int kUnsupportedVersion = 3;  // a record version these rules do not describe
inline constexpr int kBadArgument = 4;         // a writer was given something it cannot write

struct Result {
    int code = kOk;
    std::string message;

    bool ok() const { return code == kOk; }
};

inline Result failure(int code, std::string message) {
    return Result{code, std::move(message)};
}

// What the binary record readers return: the first error (code and message) and every warning;
// a record with warnings is still read.
struct ReadResult {
    int code = kOk;
    std::string message;
    std::vector<std::string> warnings;

    bool ok() const { return code == kOk; }
};

}  // namespace interchange
