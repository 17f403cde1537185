// The bytes of every PDF file the page has looked at, keyed by the exact path text the page uses
// (for a protected file: its unprotected copy). Lives for the whole run; one lock guards it, and a
// holder that failed inside leaves it unusable rather than half-changed.
#pragma once

#include "common/guarded_lock.hpp"
#include "pdf/cache_map.hpp"

namespace mervane::lib {

struct PdfCache : common::GuardedLock<pdf::CacheMap> {
  PdfCache() : GuardedLock(pdf::CacheMap{}) {}
};

}  // namespace mervane::lib
