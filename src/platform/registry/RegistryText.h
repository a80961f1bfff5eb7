#pragma once

#include "platform/registry/RegistryTree.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::registry {

// The registry's text export format, as regedit writes it, in UTF-8:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Orvenk\Quarnel]
//   "LastPath"="C:\\Daten"
//   "Count"=dword:0000000a
//   "Raw"=hex:01,ff
//
// Lines end with CR LF, each key is followed by an empty line. A name or text
// escapes only \ and " (as \\ and \"). A REG_SZ is written quoted without its
// terminating NUL when its data is text + one NUL with no line break inside;
// any other data of any type is written as hex(type):bytes.
std::string formatRegistryText(const RegistryTree& tree);

// Reads what formatRegistryText writes, and what regedit writes in this format
// (UTF-8 byte order mark, LF or CR LF, ; comments, @ for the default value,
// hex lists continued over lines with a trailing \). Nothing for any other text,
// including deletions ([-key], "name"=-), which a store never holds.
std::optional<RegistryTree> parseRegistryText(std::string_view text);

} // namespace quarnel::registry
