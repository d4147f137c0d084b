#pragma once

#include <cstdint>
#include <string>

namespace marovel {

// The system's own text for a Win32 error code or an HRESULT, without its line break, followed
// by the code in hexadecimal so that an unknown one still says something.
std::string systemErrorText(std::uint32_t code);
// The same for GetLastError() as it stands.
std::string lastSystemErrorText();

}  // namespace marovel
