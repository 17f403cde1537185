// Random identifiers: UUID texts for socket names and the 32-hex-digit ids of report events.
#pragma once

#include <string>

namespace mervane::crash {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" (version 4).
std::string random_uuid();
// The same 128 bits as 32 lower-case hexadecimal digits without dashes.
std::string random_event_id();

}  // namespace mervane::crash
