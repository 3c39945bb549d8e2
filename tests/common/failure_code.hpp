// The code of a failed Result, for tests that expect a failure: compared with the code they
// expect, without reading an error that is not there when the call unexpectedly succeeded.
#pragma once

#include <string>

#include "util/result.hpp"

namespace brindlecote::test {

// The failure's code, or "<ok>" when `r` holds a value.
template <class T> std::string failure_code(const Result<T> &r) {
    return r ? std::string("<ok>") : r.error().code;
}

} // namespace brindlecote::test
