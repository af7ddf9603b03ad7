// The result of one internal stage: a public result code and a message naming what is wrong.
#pragma once

#include <string>
#include <utility>

#include "wsq/wsq.h"

namespace wsq {

struct Status {
    int code = kOk;
    std::string message;

    bool ok() const { return code == kOk; }
};

inline Status failure(int code, std::string message) { return Status{code, std::move(message)}; }

}  // namespace wsq
